// JpegCe, the outside JPEG encoder library that the code reader library links
// by name (build/lib/libJpegCe.so, module "JpegCe.dll"): one function that
// encodes a 24-bit picture held bottom-up as a baseline JPEG and writes it
// through an open file handle of the platform.
#pragma once
#include <stdint.h>

#include "ce/handle.h"

// Results of JPGEncodeToFile.
enum {
  JPG_RESULT_OK = 3005,             // the file was written
  JPG_RESULT_BAD_PARAMETER = 3006,  // a pointer, size, quality or record value is wrong
  JPG_RESULT_FILE_ERROR = 3007,     // a write through the handle failed
};

// Values of the encoding record.
enum {
  JPG_COMPONENTS_24BIT = 3,         // three bytes per pixel
  JPG_PIXELS_BGR_BOTTOM_UP = 3001,  // blue, green, red; the last row of the picture first; no row padding
  JPG_OUTPUT_YCBCR = 3003,          // a three-component JFIF file (YCbCr)
};

// The encoding record: eight 32-bit words. The source buffer holds `width` x
// `height` pixels; the file holds the top-left `encode_width` x
// `encode_height` of the picture (each at least 1 and at most the source's).
typedef struct JpegEncodeRecord {
  uint32_t width;
  uint32_t height;
  uint32_t encode_width;
  uint32_t encode_height;
  uint32_t components;    // JPG_COMPONENTS_24BIT
  uint32_t pixel_layout;  // JPG_PIXELS_BGR_BOTTOM_UP
  uint32_t quality;       // 1..100
  uint32_t output;        // JPG_OUTPUT_YCBCR
} JpegEncodeRecord;

// Pictures wider or taller than this are refused (JPEG's own limit).
enum { JPG_MAX_SIDE = 65500 };

extern "C" __attribute__((visibility("default"))) int JPGEncodeToFile(ce::HANDLE file, const uint8_t* pixels,
                                                                     const JpegEncodeRecord* record);
