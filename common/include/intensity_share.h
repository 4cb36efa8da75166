/* IntensityShare: the 16-byte record in the named file mapping "IMGIntensity"
 * that carries the illumination and aimer intensities from the code reader
 * library to the imager hardware layers, and the kind of imager that a layer
 * writes when it starts. Four little-endian 32-bit words; whoever comes first
 * (the library or a layer) creates the mapping, the others open it. No lock
 * guards it: writers read their words back, readers read twice. Usable from C
 * and C++. */
#pragma once
#include <stdint.h>

#define INTENSITY_SHARE_NAME u"IMGIntensity"
#define INTENSITY_SHARE_BYTES 16

typedef struct IntensityShare {
  uint32_t Illumination; /* percent 0..100 */
  uint32_t Aimer;        /* percent 0..100 */
  uint32_t Reserved;     /* 0 */
  uint32_t ImagerKind;   /* IMAGER_KIND_..., written by the hardware layer at its start */
} IntensityShare;

enum {
  IMAGER_KIND_NONE = 0,     /* no layer has written it yet */
  IMAGER_KIND_ICMEDIA = 7,  /* the IC Media layer */
  IMAGER_KIND_MT9V022 = 10  /* the MT9V022 layer */
};

#ifdef __cplusplus
static_assert(sizeof(IntensityShare) == INTENSITY_SHARE_BYTES, "IntensityShare is 16 bytes");
#endif
