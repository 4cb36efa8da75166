/*
 * Runs one kit call that reports each code to MultiCodeResult, which drops repeats, stores new
 * codes and extends the joined text in the reader state. The series counter is both the number of
 * accepted codes and the index of the next free entry. MultiCodeRead resets that state before the
 * call and copies it to the caller afterwards.
 */
#include "multi_code_read.h"

#include <algorithm>
#include <cstring>

#include "caller_memory.h"
#include "code_id_map.h"
#include "decoder_kit.h"
#include "message_text.h"
#include "reader_state.h"

namespace kx {

namespace {

constexpr int kMoreCodes = 1;
constexpr int kEnough = 0;

// Stored lengths are capped, so an overlong code differs in length and memcmp never runs past the
// stored message.
bool SameCode(const CollectedCode& c, const KitCodeRecord& code) {
  return c.length == code.length && c.code_letter == code.code_letter && c.modifier == code.aim_modifier &&
         std::memcmp(c.message, code.message, code.length) == 0;
}

int MoreWanted() {
  const ReaderState& s = State();
  return s.series_counter < s.decode_mode.ReadTimes ? kMoreCodes : kEnough;
}

// The kit's per-code function: the kit gives it no context, so it works on
// this process's state.
int MultiCodeResult(const KitCodeRecord* code) {
  ReaderState& s = State();
  MultiCodeStore& m = s.multi;
  const int collected = std::min<int>(s.series_counter, kStoreEntries);
  if (collected >= kStoreEntries) return kEnough;
  if (collected > 0) {
    // An empty code counts as a repeat once something is collected; as the first code it is
    // accepted.
    const bool repeat = code->length == 0 || std::any_of(m.codes.begin(), m.codes.begin() + collected,
                                                         [&](const CollectedCode& c) { return SameCode(c, *code); });
    if (repeat) return MoreWanted();
  }
  const std::uint16_t bytes = std::min<std::uint16_t>(code->length, kMaxMessageBytes);
  char16_t* text = m.scratch;
  const std::size_t chars = WidenMessage(code->message, bytes, text, kMaxMessageBytes + 1);

  CollectedCode& entry = m.codes[collected];
  std::memcpy(entry.message, code->message, bytes);
  entry.length = bytes;
  entry.code_letter = code->code_letter;
  entry.modifier = code->aim_modifier;

  const char16_t separator = s.decode_mode.Separator[0];
  // The separator is counted even for the first code, which gets none: 5 joined, 3 new and a
  // separator make 9.
  const std::size_t needed = m.joined_length + chars + (separator ? 1 : 0);
  // The entry filled above stays outside the series because the counter has not moved.
  if (needed >= static_cast<std::size_t>(kMaxMessageBytes)) return kEnough;  // no room: stop, not counted
  if (collected > 0 && separator) m.joined[m.joined_length++] = separator;
  std::copy_n(text, chars, m.joined + m.joined_length);
  m.joined_length = static_cast<std::uint16_t>(m.joined_length + chars);
  m.joined[m.joined_length] = 0;
  m.code_letter = entry.code_letter;
  m.aim_letter = static_cast<unsigned char>(KitLetterToAim(static_cast<char>(code->code_letter)));
  m.modifier = entry.modifier;
  ++s.series_counter;
  return MoreWanted();
}

}  // namespace

int MultiCodeRead(std::uint32_t time_limit, char16_t* message, char16_t* code_id, char16_t* aim_id,
                  char16_t* aim_modifier, std::uint16_t* length, KXKeepGoingFn keep_going,
                  const IndicatorWishes& wishes) {
  ReaderState& s = State();
  MultiCodeStore& m = s.multi;
  s.series_counter = 0;
  m.joined_length = 0;
  m.joined[0] = 0;
  int result = Kit().WaitForMultipleDecodes(time_limit, &MultiCodeResult, keep_going);
  // Collected codes are handed over before the kit's result is judged, so a timeout still delivers
  // a partial text. A failed copy outranks the kit's own code.
  if (s.series_counter > 0) {
    const bool handed = CopyToCaller(message, m.joined, (m.joined_length + 1) * sizeof(char16_t)) &&
                        PutToCaller(code_id, m.code_letter) && PutToCaller(aim_id, m.aim_letter) &&
                        PutToCaller(aim_modifier, m.modifier) && PutToCaller(length, m.joined_length);
    if (!handed) return KX_NO_MEMORY;
  }
  if (result != KX_SUCCESS) return result;
  if (s.series_counter < s.decode_mode.ReadTimes) return KX_NO_DECODE;
  IndicateGoodRead(wishes);
  return KX_SUCCESS;
}

}  // namespace kx
