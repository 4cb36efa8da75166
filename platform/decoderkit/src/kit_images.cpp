// Images: capture, the live image stream and the intelligent image around
// the last decoded symbol.
#include <cmath>
#include <cstring>

#include "ce/scene.h"
#include "kit_exports.h"
#include "kit_state.h"

namespace ce::decoderkit {

namespace {

// Tests left < right and top < bottom first of all, so once this returned true the callers can
// subtract the unsigned edges without wrapping. Callers must keep it ahead of their own size
// tests.
bool RegionAllowed(u32 left, u32 top, u32 right, u32 bottom) {
  return left < right && top < bottom && right <= kFrameWidth && bottom <= kFrameHeight;
}

// Records the size that KitGetLastImageSize reports. It takes image_lock itself, so call it
// without holding that lock.
void NoteImage(const GrayImage& image) {
  Kit& kit = Kit::Get();
  std::lock_guard g(kit.image_lock);
  kit.last_image = {true, static_cast<u16>(image.width), static_cast<u16>(image.height)};
}

}  // namespace

extern "C" {

int KitAimerOn(u32 on) { return Kit::Get().Aimer(on != 0); }
int KitLightsOn(u32 on) { return Kit::Get().Lights(on != 0); }

// Gives the caller no pixels: the frame is local, and only its size is noted. A failed capture
// leaves the size noted before.
int KitAcquireImage(u32 illumination) {
  if (illumination > 1) return kResultBadParameter;
  GrayImage frame;
  if (int r = Kit::Get().CaptureFrame(illumination != 0, &frame)) return r;
  NoteImage(frame);
  return kResultSuccess;
}

int KitGetImage(u8* buffer, u32* size, u32 left, u32 top, u16 right, u16 bottom, u16 subsample, u16 bits,
                u32 illumination, u16, u16, u16, u32, u32) {
  // `size` is only written, never read as a capacity, so the buffer must already have room for the
  // whole subsampled region at one byte per pixel.
  if (!buffer || !size || subsample < 1 || subsample > 8 || illumination > 1) return kResultBadParameter;
  if (bits != 8) return kResultNotSupported;
  // The region must span at least one subsampling step each way: with subsample 8, a region from 0
  // to 5 is refused, since 5 < 8.
  if (!RegionAllowed(left, top, right, bottom) || (right - left) < subsample || (bottom - top) < subsample)
    return kResultBadRegion;
  GrayImage frame;
  if (int r = Kit::Get().CaptureFrame(illumination != 0, &frame)) return r;
  const GrayImage image = Subsample(frame, static_cast<int>(left), static_cast<int>(top), right, bottom, subsample);
  std::memcpy(buffer, image.pixels.data(), image.pixels.size());
  *size = static_cast<u32>(image.pixels.size());
  NoteImage(image);
  return kResultSuccess;
}

int KitGetImageData(u32 buffer_bytes, u8* buffer, u32* size) {
  if (!size) return kResultBadParameter;
  Kit& kit = Kit::Get();
  // Held until the copy is done, so KitStartIntellImgXfer cannot replace the image halfway
  // through.
  std::lock_guard g(kit.image_lock);
  if (!kit.intell_valid) return kResultNoImage;
  *size = static_cast<u32>(kit.intell_image.pixels.size());
  // The needed size is already stored by now, so a caller may pass a null buffer to learn it. That
  // call still returns kResultBadParameter.
  if (!buffer || buffer_bytes < *size) return kResultBadParameter;
  std::memcpy(buffer, kit.intell_image.pixels.data(), *size);
  return kResultSuccess;
}

// The values are constants; the engine is not asked, though a connection is required.
int KitGetImagerInfo(u16* width, u16* height, u16* bits) {
  if (!width || !height || !bits) return kResultBadParameter;
  if (!Kit::Get().Connected()) return kResultNotConnected;
  *width = kFrameWidth;
  *height = kFrameHeight;
  *bits = 8;
  return kResultSuccess;
}

int KitGetLastImageSize(u16* width, u16* height, u32* bytes) {
  if (!width || !height || !bytes) return kResultBadParameter;
  Kit& kit = Kit::Get();
  std::lock_guard g(kit.image_lock);
  // Valid once some image call has noted a size. A noted image of 320 x 240 gives 76800 bytes, one
  // per pixel.
  if (!kit.last_image.valid) return kResultNoImage;
  *width = kit.last_image.width;
  *height = kit.last_image.height;
  *bytes = static_cast<u32>(kit.last_image.width) * kit.last_image.height;
  return kResultSuccess;
}

int KitImageStreamInit(u32 subsample, const KitImageRegion* region, u32 flags) {
  if (subsample < 1 || subsample > 8) return kResultBadParameter;
  const KitImageRegion whole{0, 0, kFrameWidth, kFrameHeight};
  const KitImageRegion r = region ? *region : whole;
  if (!RegionAllowed(r.left, r.top, r.right, r.bottom) || r.right - r.left < subsample ||
      r.bottom - r.top < subsample)
    return kResultBadRegion;
  Kit& kit = Kit::Get();
  if (!kit.Connected()) return kResultNotConnected;
  std::lock_guard g(kit.stream_lock);
  // The engine is told to stop before the state is replaced, because the new state is marked as
  // not running and a later Stop would then leave the engine alone. Start is needed again after
  // each Init.
  if (kit.stream.running) kit.Streaming(false);
  kit.stream = Kit::Stream{true, false, subsample, r, 0};
  return kResultSuccess;
}

int KitImageStreamStart() {
  Kit& kit = Kit::Get();
  std::lock_guard g(kit.stream_lock);
  if (!kit.Connected()) return kResultNotConnected;
  if (!kit.stream.initialised) return kResultNotSupported;
  if (int r = kit.Streaming(true)) return r;
  // Set only after the engine accepted the switch, so a failed Start leaves Read refusing.
  kit.stream.running = true;
  return kResultSuccess;
}

int KitImageStreamRead(u8* buffer, u32* size) {
  if (!buffer || !size) return kResultBadParameter;
  Kit& kit = Kit::Get();
  std::lock_guard g(kit.stream_lock);
  if (!kit.Connected()) return kResultNotConnected;
  if (!kit.stream.running) return kResultNotSupported;
  // Frames come at the engine's frame rate.
  const std::uint64_t due = kit.stream.last_frame_ms + kit.FramePeriodMs();
  const std::uint64_t now = NowMs();
  // With the last frame at 1000 ms and a period of 66 ms, a call at 1040 sleeps 26 ms. A last time
  // of 0 marks the first read after Init, which does not wait. stream_lock stays held during the
  // sleep, so KitImageStreamStop waits for it too.
  if (kit.stream.last_frame_ms && due > now) SleepMs(due - now);
  // Taken before the capture, so the capture's own duration counts toward the next period.
  kit.stream.last_frame_ms = NowMs();
  GrayImage frame;
  if (int r = kit.CaptureFrame(true, &frame)) return r;
  const auto& rg = kit.stream.region;
  const GrayImage image = Subsample(frame, static_cast<int>(rg.left), static_cast<int>(rg.top),
                                    static_cast<int>(rg.right), static_cast<int>(rg.bottom),
                                    static_cast<int>(kit.stream.subsample));
  std::memcpy(buffer, image.pixels.data(), image.pixels.size());
  *size = static_cast<u32>(image.pixels.size());
  NoteImage(image);
  return kResultSuccess;
}

int KitImageStreamStop() {
  Kit& kit = Kit::Get();
  std::lock_guard g(kit.stream_lock);
  if (!kit.Connected()) return kResultNotConnected;
  const bool was_running = kit.stream.running;
  // Cleared before the engine is asked, so reads are refused even if switching off fails.
  // `initialised` stays set, and Start works again without a new Init.
  kit.stream.running = false;
  return was_running ? kit.Streaming(false) : kResultSuccess;
}

int KitStartIntellImgXfer(const KitIntellImageParams* params) {
  if (!params) return kResultBadParameter;
  const KitIntellImageParams& p = *params;
  // The cast on the first factor makes the whole product 64 bits wide: 100 x 50 units at
  // resolution 4 give 80000 bytes. The size limit is tested before the connection, so an oversized
  // request gets its own result either way.
  const std::uint64_t bytes = static_cast<std::uint64_t>(p.width) * p.height * p.resolution * p.resolution;
  if (bytes > kMaxIntellImageBytes) return kResultIntellImageTooLarge;
  Kit& kit = Kit::Get();
  if (!kit.Connected()) return kResultNotConnected;
  if (p.unit_divisor == 0 || bytes == 0 || p.format != 1) return kResultIntellImage;
  auto last = kit.LastRead();
  if (!last) return kResultIntellImage;
  const KitRead& r = last->read;
  // One unit is the symbol's height divided by unit_divisor. A symbol from row 200 to 240 with
  // divisor 20 gives 2 pixels per unit; a width of 100 then covers 200 frame pixels, and
  // resolution 3 makes the output 300 pixels wide. The minimum height of 1 keeps the unit above
  // zero for a flat box.
  const double unit = std::max(1, r.bottom - r.top) / static_cast<double>(p.unit_divisor);
  // The offsets are read as signed, so 0xFFFFFFFF means -1. A positive y_offset moves the region
  // up, as rows count downward; hence the minus in the next line.
  const double cx = (r.left + r.right) / 2.0 + static_cast<std::int32_t>(p.x_offset) * unit;
  const double cy = (r.top + r.bottom) / 2.0 - static_cast<std::int32_t>(p.y_offset) * unit;
  const double half_w = p.width * unit / 2.0;
  const double half_h = p.height * unit / 2.0;
  const GrayImage& frame = last->frame;
  // Refuses only a region wholly outside the frame; one that overlaps it in part goes on to be
  // resampled.
  if (cx + half_w <= 0 || cy + half_h <= 0 || cx - half_w >= frame.width || cy - half_h >= frame.height)
    return kResultBadRegion;
  GrayImage image = ResampleRegion(frame, cx - half_w, cy - half_h, cx + half_w, cy + half_h,
                                   static_cast<int>(p.width * p.resolution), static_cast<int>(p.height * p.resolution),
                                   kPaperGray);
  // Has to come before the move below, which takes the pixels away, and before image_lock is taken
  // here.
  NoteImage(image);
  std::lock_guard g(kit.image_lock);
  kit.intell_image = std::move(image);
  kit.intell_valid = true;
  return kResultSuccess;
}

int KitGetSetupImager(u32 flag, u32 values[6]) {
  if (!values || flag > 1) return kResultBadParameter;
  Kit& kit = Kit::Get();
  if (!kit.Connected()) return kResultNotConnected;
  // Even the defaults need a connection, because of the test above.
  const KitSettings s = flag == 1 ? kit.Settings() : DefaultSettings();
  values[0] = kFrameWidth;
  values[1] = kFrameHeight;
  values[2] = 8;
  values[3] = s.exposure.values[kExposureFrameRate];
  values[4] = s.exposure_mode;
  values[5] = s.print_weight;
  return kResultSuccess;
}

}  // extern "C"

}  // namespace ce::decoderkit
