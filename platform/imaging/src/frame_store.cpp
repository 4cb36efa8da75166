/*
 * Keeps one frame and the engine's state in a shared region, so that the driver can publish while
 * other processes read. Publish overwrites the previous frame and raises the sequence; Read
 * accepts whatever frame is stored if its sequence is high enough, so a slow reader skips frames.
 * Each access holds the region's guard, which keeps pixels, size and sequence consistent.
 */
#include <cstring>

#include "ce/scan_engine.h"
#include "ce/scene.h"
#include "ce/shared_region.h"

namespace ce::scan {

// Processes share these bytes directly, so the fields must stay plain data with the same order and
// sizes in each of them.
struct FrameStore::Layout {
  std::uint64_t sequence;  // 0 until a frame is stored
  std::uint32_t width;
  std::uint32_t height;
  ScanEngineState state;
  std::uint8_t pixels[kFrameBytes];
};

namespace {
std::filesystem::path StoreFile(const std::filesystem::path& run_dir) { return run_dir / "scn1-frames"; }
}  // namespace

std::unique_ptr<FrameStore> FrameStore::Open(const std::filesystem::path& run_dir) {
  auto region = SharedRegion::Open(StoreFile(run_dir), sizeof(Layout));
  if (!region) return nullptr;
  return std::unique_ptr<FrameStore>(new FrameStore(std::move(region)));
}

FrameStore::FrameStore(std::unique_ptr<SharedRegion> region) : region_(std::move(region)) {}
FrameStore::~FrameStore() = default;

FrameStore::Layout* FrameStore::layout() { return static_cast<Layout*>(region_->Payload()); }

std::uint64_t FrameStore::Publish(const GrayImage& frame) {
  SharedRegion::Guard guard(*region_);
  Layout* l = layout();
  const std::size_t n = std::min(frame.pixels.size(), kFrameBytes);
  std::memcpy(l->pixels, frame.pixels.data(), n);
  l->width = static_cast<std::uint32_t>(frame.width);
  // Rows follow from the bytes copied: a 640 x 600 image is cut to 307200 bytes and stored as 480
  // rows. The max avoids dividing by zero.
  l->height = static_cast<std::uint32_t>(n / std::max(frame.width, 1));
  ++l->sequence;
  ++l->state.frames;
  region_->Broadcast();
  return l->sequence;
}

void FrameStore::WriteState(const ScanEngineState& state) {
  SharedRegion::Guard guard(*region_);
  const std::uint64_t frames = layout()->state.frames;
  layout()->state = state;
  layout()->state.frames = frames;  // counted by Publish alone
}

bool FrameStore::Read(std::uint64_t sequence, GrayImage* frame, std::uint64_t* got) {
  SharedRegion::Guard guard(*region_);
  const Layout* l = layout();
  // The stored size is checked before it is used, so the copy cannot run past the pixel array. A
  // request for sequence 0 takes any stored frame.
  if (l->sequence == 0 || l->sequence < sequence || l->width == 0 || l->height == 0 ||
      static_cast<std::size_t>(l->width) * l->height > kFrameBytes)
    return false;
  frame->width = static_cast<int>(l->width);
  frame->height = static_cast<int>(l->height);
  frame->pixels.assign(l->pixels, l->pixels + static_cast<std::size_t>(l->width) * l->height);
  if (got) *got = l->sequence;
  return true;
}

ScanEngineState FrameStore::ReadState() {
  SharedRegion::Guard guard(*region_);
  return layout()->state;
}

std::optional<ScanEngineState> ReadScanEngineState(const std::filesystem::path& run_dir) {
  std::error_code ec;
  // Without a store file the answer is nullopt, and Open is not called.
  if (!std::filesystem::exists(StoreFile(run_dir), ec)) return std::nullopt;
  auto store = FrameStore::Open(run_dir);
  if (!store) return std::nullopt;
  return store->ReadState();
}

}  // namespace ce::scan
