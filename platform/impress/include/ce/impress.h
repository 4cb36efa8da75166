// impress, the outside image-processing library that the code reader library
// links by name (build/lib/libimpress.so, module "impress.dll"). Its one step
// used here stretches a picture's histogram: the darkest levels become black,
// the brightest white, and those between spread evenly over the whole range.
#pragma once
#include <stdint.h>

// The picture the step works on, in place: 24-bit pixels, no row padding.
typedef struct ImpImageRecord {
  uint32_t width;
  uint32_t height;
  uint32_t reserved0;       // 0
  uint32_t bits_per_pixel;  // 24
  uint8_t* pixels;          // width * height * 3 bytes
  uint32_t reserved1;       // 0
} ImpImageRecord;

// Pictures above this many pixels are refused.
enum { IMP_MAX_PIXELS = 16 * 1024 * 1024 };

// Stretches the histogram of the picture's bytes: the levels below the
// darkest 1% and above the brightest 1% of the samples are cut off, and the
// range between becomes 0..255 (every channel through the same mapping, so
// gray stays gray). A picture of one level is left as it is. Non-zero for
// success; 0 for a missing or bad record (no pixels, a side of 0, not 24 bits,
// too large), the pixels then unchanged.
extern "C" __attribute__((visibility("default"))) int IMPDrawOutHistogram(const ImpImageRecord* record);
