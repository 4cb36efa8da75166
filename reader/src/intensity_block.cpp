#include "intensity_block.h"

#include <atomic>

#include "ce/sync.h"
#include "reader_state.h"

namespace kx {

namespace {

// The block's words change under other processes: each access is one load or
// store of the whole word.
std::uint32_t Load(std::uint32_t& word) { return std::atomic_ref<std::uint32_t>(word).load(); }
void Store(std::uint32_t& word, std::uint32_t value) { std::atomic_ref<std::uint32_t>(word).store(value); }

}  // namespace

bool OpenIntensityShare() {
  ReaderState& s = State();
  if (s.intensity_view) return true;
  ce::HANDLE mapping = ce::CreateFileMapping(INTENSITY_SHARE_BYTES, INTENSITY_SHARE_NAME);
  if (!mapping) return false;
  // A block of another size, or one that others can reach, is not used.
  if (ce::FileMappingSize(mapping) != INTENSITY_SHARE_BYTES || !ce::FileMappingIsPrivate(mapping)) {
    ce::CloseHandle(mapping);
    return false;
  }
  void* view = ce::MapViewOfFile(mapping);
  if (!view) {
    ce::CloseHandle(mapping);
    return false;
  }
  s.intensity_mapping = mapping;
  s.intensity_view = static_cast<IntensityShare*>(view);
  return true;
}

void CloseIntensityShare() {
  ReaderState& s = State();
  if (s.intensity_view) ce::UnmapViewOfFile(s.intensity_view);
  s.intensity_view = nullptr;
  if (s.intensity_mapping) ce::CloseHandle(s.intensity_mapping);
  s.intensity_mapping = nullptr;
}

bool WriteIntensityPair() {
  ReaderState& s = State();
  IntensityShare* block = s.intensity_view;
  if (!block) return false;
  Store(block->Illumination, s.illumination);
  Store(block->Aimer, s.aimer);
  return Load(block->Illumination) == s.illumination && Load(block->Aimer) == s.aimer;
}

bool ReadIntensityPair() {
  ReaderState& s = State();
  IntensityShare* block = s.intensity_view;
  if (!block) return false;
  s.illumination = Load(block->Illumination);
  s.aimer = Load(block->Aimer);
  return Load(block->Illumination) == s.illumination && Load(block->Aimer) == s.aimer;
}

std::uint32_t ReadImagerKind() {
  IntensityShare* block = State().intensity_view;
  return block ? Load(block->ImagerKind) : 0;
}

}  // namespace kx
