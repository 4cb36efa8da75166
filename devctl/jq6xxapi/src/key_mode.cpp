// Key modes and the keypad switches in the keyboard driver's KbdmouseInfo
// record. Requests that the driver must take (key mode, lock state, enable
// bits) are handshakes: under a named mutex shared by every process, the
// request goes into the record, the request event is set and the driver's
// return event is awaited.
#include "ce/sync.h"
#include "exports.h"
#include "library_state.h"

namespace jq6xx {

namespace {

// The record is shared with another process: every field is read and written
// whole, as one aligned word.
Word Load(const std::uint32_t& field) { return __atomic_load_n(&field, __ATOMIC_SEQ_CST); }
void Store(std::uint32_t& field, Word value) { __atomic_store_n(&field, value, __ATOMIC_SEQ_CST); }

enum class Answer { kAnswered, kNoMutex, kNoAnswer };

// One handshake: `fill` writes the request into the record; `read_reply` runs
// with the driver's answer, before the mutex is released. The return event is
// cleared before the request is made, so that a late answer to an earlier,
// abandoned request cannot pass for this one; the wait for the answer is
// bounded so that a driver that does not answer holds no other process up.
template <class Fill, class ReadReply>
Answer Request(const Handshake& hs, Fill fill, ReadReply read_reply) {
  ce::DWORD got = ce::WaitForSingleObject(hs.mutex, ce::INFINITE);
  if (got != ce::WAIT_OBJECT_0 && got != ce::WAIT_ABANDONED) return Answer::kNoMutex;
  ce::ResetEvent(hs.return_event);
  fill();
  ce::SetEvent(hs.request_event);
  Answer answer = Answer::kNoAnswer;
  if (ce::WaitForSingleObject(hs.return_event, kHandshakeWaitMs) == ce::WAIT_OBJECT_0) {
    answer = Answer::kAnswered;
    read_reply();
  }
  ce::ReleaseMutex(hs.mutex);
  return answer;
}


}  // namespace

Int SetKeyMode(Word mode) {
  LibraryState& s = State();
  Word reply = 0;
  Answer a = Request(
      s.key_mode, [&] { Store(s.info->request, mode); }, [&] { reply = Load(s.info->request); });
  return (a == Answer::kAnswered && reply == mode) ? 1 : 0;
}

Int SetKeyModeLockState(Word state) {
  LibraryState& s = State();
  Answer a = Request(
      s.key_mode,
      [&] {
        Store(s.info->request, Load(s.info->key_mode));
        Store(s.info->lock_state, state);
      },
      [] {});
  return a == Answer::kAnswered ? 1 : 0;
}

Int SetKeyModeEnableBitState(Word bits) {
  LibraryState& s = State();
  Answer a = Request(
      s.enable_bits, [&] { Store(s.info->requested_bits, bits); }, [] {});
  return a == Answer::kAnswered ? 1 : 0;
}

Int SetModeKeyEnableState(Word state) {
  Store(State().info->mode_key_state, state);
  return 1;
}

Int SetFnKeyEnableState(Word state) {
  Store(State().info->fn_key_state, state);
  return 1;
}

Int SetTriggerKeyInterruptState(Word state) {
  Store(State().info->trigger_key_state, state);
  return 1;
}

Int GetKeyMode() { return static_cast<Int>(Load(State().info->key_mode)); }
Int GetKeyModeLockState() { return static_cast<Int>(Load(State().info->lock_state)); }
Int GetModeKeyEnableState() { return static_cast<Int>(Load(State().info->mode_key_state)); }
Int GetFnKeyEnableState() { return static_cast<Int>(Load(State().info->fn_key_state)); }
Int GetKeyModeEnableBitState() { return static_cast<Int>(Load(State().info->enable_bits)); }
Int GetTriggerKeyInterruptState() { return static_cast<Int>(Load(State().info->trigger_key_state)); }

}  // namespace jq6xx
