/*
 * Keeps one mapping of the shared block in the reader state and copies the intensity pair between
 * that state and the block. Opening must come first: without a view, reads and writes fail and the
 * imager kind is 0. Each word is atomic but the pair is not, so a second look detects a change
 * made in between.
 */
#include "intensity_block.h"

#include <atomic>

#include "ce/sync.h"
#include "intensity_share_open.h"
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
  return intensity::OpenIntensityShare(&s.intensity_mapping, &s.intensity_view);
}

// Both pointers are cleared, so a repeated call does nothing and a later open maps the block
// again.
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

// The state takes the first reading even when the second differs and the result is false.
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
