// Image capture and transfer: each function is one decoder kit operation,
// its result unchanged.
#include "decoder_kit.h"
#include "kxdecodece.h"

using namespace kx;

// KXStartIntellImgXfer passes the library's structure to the kit by casting its pointer, so both
// must have the same layout. This stops the build when the sizes differ; it does not notice fields
// swapped or retyped within the same size, so a change to one structure must be made in the other
// too.
static_assert(sizeof(IntellImageParams) == sizeof(KitIntellImageParams));
// Guards the cast in KXImageStreamInit: the kit's region must fill the caller's four 32-bit words,
// 16 bytes, exactly.
static_assert(sizeof(KitImageRegion) == 4 * sizeof(uint32_t));

int KXAcquireImage(uint32_t illumination) { return Kit().AcquireImage(illumination); }

// The widths are mixed: left and top are 32-bit, right and bottom 16-bit, as in the kit's own
// type. The order is the kit's as well, and since integers convert silently, two swapped arguments
// would still compile.
int KXGetImage(uint8_t* buffer, uint32_t* size, uint32_t left, uint32_t top, uint16_t right, uint16_t bottom,
               uint16_t subsample, uint16_t bits, uint32_t illumination, uint16_t r1, uint16_t r2, uint16_t r3,
               uint32_t r4, uint32_t r5) {
  return Kit().GetImage(buffer, size, left, top, right, bottom, subsample, bits, illumination, r1, r2, r3, r4, r5);
}

// The buffer's capacity comes first and by value; size is a separate pointer, handed on for the
// kit's use.
int KXGetImageData(uint32_t bufferBytes, uint8_t* buffer, uint32_t* size) {
  return Kit().GetImageData(bufferBytes, buffer, size);
}

// With no kit bound the three outputs stay untouched, so they mean something only after the result
// is checked.
int KXGetLastImageSize(uint16_t* width, uint16_t* height, uint32_t* bytes) {
  return Kit().GetLastImageSize(width, height, bytes);
}

// The region, when given, is four words: left, top, end column, end row.
int KXImageStreamInit(uint32_t subsample, uint32_t* region, uint32_t flags) {
  // A null region stays null through the cast and goes to the kit as such. Otherwise the caller's
  // array is used in place and must hold at least four words.
  return Kit().ImageStreamInit(subsample, reinterpret_cast<const KitImageRegion*>(region), flags);
}

// The stream functions keep no state here: whether a stream is set up or running is not tested,
// and a call out of order gets whatever the kit answers.
int KXImageStreamStart(void) { return Kit().ImageStreamStart(); }
int KXImageStreamRead(uint8_t* buffer, uint32_t* size) { return Kit().ImageStreamRead(buffer, size); }
int KXImageStreamStop(void) { return Kit().ImageStreamStop(); }

// The caller's structure is passed by address without a copy or a null test.
int KXStartIntellImgXfer(const IntellImageParams* params) {
  return Kit().StartIntellImgXfer(reinterpret_cast<const KitIntellImageParams*>(params));
}
