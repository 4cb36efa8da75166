/*
 * Reads single codes through the kit and builds series of different codes on top. MultiStepRead
 * calls ReadOnce until the result matches nothing in the store, then records it and raises the
 * shared series counter. Failure, a stop or running out of time goes through EndSeries, so the
 * next call starts from nothing.
 */
#include "kit_read.h"

#include <algorithm>
#include <cstring>

#include "ce/clock.h"
#include "decoder_kit.h"

namespace kx {

namespace {

// Length is compared first, so memcmp runs only over bytes that both messages have.
bool IsRepeat(const StoredRead& stored, const KitRead& read) {
  return stored.length == read.length && stored.code_letter == read.code_letter &&
         stored.modifier == read.modifier && std::memcmp(stored.message, read.message, read.length) == 0;
}

bool SeenInSeries(const MultiStepStore& store, const KitRead& read) {
  return std::any_of(store.reads.begin(), store.reads.begin() + store.count,
                     [&](const StoredRead& stored) { return IsRepeat(stored, read); });
}

}  // namespace

int ReadOnce(KitRead& read, std::uint32_t time_limit, KXKeepGoingFn keep_going) {
  read.message[0] = 0;
  read.code_letter = read.aim_letter = read.modifier = 0;
  read.length = 0;
  const int result = Kit().WaitForDecode(time_limit, read.message, &read.code_letter, &read.aim_letter,
                                         &read.modifier, &read.length, keep_going);
  // The kit's length is capped because later compares and copies trust it.
  if (result == KX_SUCCESS) read.length = std::min<std::uint16_t>(read.length, kMaxMessageBytes);
  return result;
}

void EndSeries() {
  ReaderState& s = State();
  s.series_counter = 0;
  s.steps.count = 0;
  s.raw_steps.count = 0;
  s.multi.joined_length = 0;
  s.multi.joined[0] = 0;
}

int MultiStepRead(MultiStepStore& store, KitRead& read, std::uint32_t time_limit, KXKeepGoingFn keep_going) {
  // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 gives 32 ms.
  const ce::DWORD start = ce::GetTickCount();
  std::uint32_t left = time_limit;
  for (;;) {
    const int result = ReadOnce(read, left, keep_going);
    if (result != KX_SUCCESS) {
      EndSeries();
      return result;
    }
    if (!SeenInSeries(store, read)) break;
    // The same code again: look on, within what is left of the time.
    const std::uint32_t spent = ce::GetTickCount() - start;
    if (keep_going && !keep_going()) {
      EndSeries();
      return KX_STOPPED;
    }
    if (spent >= time_limit) {
      EndSeries();
      return KX_NO_DECODE;
    }
    // Spent counts from the first attempt: with a limit of 1000 and 300 gone, the next attempt
    // gets 700.
    left = time_limit - spent;
  }
  // A store that is full (Read Times lowered during a series) starts again.
  if (store.count >= kStoreEntries) store.count = 0;
  StoredRead& entry = store.reads[store.count++];
  std::memcpy(entry.message, read.message, read.length);
  entry.length = read.length;
  entry.code_letter = read.code_letter;
  entry.modifier = read.modifier;
  ++State().series_counter;
  return KX_SUCCESS;
}

}  // namespace kx
