// Writing an 8-bit gray image as a file: the 24-bit bottom-up working image
// that the JPEG encoder and the image step take, and the palettised BMP.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ce/handle.h"

namespace kx {

// The largest working image made (3 bytes per pixel): beyond it a request
// is answered as memory running out.
inline constexpr std::size_t kMaxWorkingImageBytes = std::size_t{64} << 20;

// BMP layout: file header, info header and the 256-entry gray palette.
inline constexpr std::size_t kBmpHeaderBytes = 14 + 40 + 1024;

// Row padding of an 8-bit BMP row of `width` pixels (rows are multiples of 4).
inline std::size_t BmpRowPadding(std::size_t width) { return (4 - width % 4) % 4; }

// The BMP file's bytes of a working image (the first byte of each pixel
// triple, bottom row first). False when memory runs out.
bool BuildGrayBmp(const std::vector<std::uint8_t>& working, std::uint16_t width, std::uint16_t height,
                  std::vector<std::uint8_t>& file);

}  // namespace kx
