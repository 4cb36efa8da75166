// Stand-in of the terminal's keyboard driver (device KBD1:). It owns the
// shared record KbdmouseInfo (the key mode now in force and the keypad's
// switches) and answers the key-mode and enable-bits requests that arrive
// through its named events. How it answers can be scripted: take the request,
// answer that another mode is in force, or never answer. Whenever the key mode
// changes (the mode key, a request), it tells the key-mode tray icon's
// windows.
#include <atomic>
#include <string>
#include <thread>

#include "ce/sync.h"
#include "jq6xx_devices.h"
#include "key_mode_announcer.h"
#include "standin_driver.h"

namespace {

using namespace ce;

// The glyph the key mode shows on the terminal's status line.
const char* ModeGlyph(DWORD mode) {
  static const char* const kGlyphs[] = {"L", "1", "F", "A", "a", "hiragana a", "katakana a", "P", "N"};
  return mode <= kMaxKeyMode ? kGlyphs[mode] : "?";
}

DWORD Load(const std::uint32_t& f) { return __atomic_load_n(&f, __ATOMIC_SEQ_CST); }
void Store(std::uint32_t& f, DWORD v) { __atomic_store_n(&f, v, __ATOMIC_SEQ_CST); }

class KeyboardDevice : public standin::StandInDevice {
 public:
  explicit KeyboardDevice(std::u16string) {
    mapping_ = CreateFileMapping(sizeof(KbdmouseInfo), kKbdmouseInfoName);
    const bool fresh = GetLastError() != ERROR_ALREADY_EXISTS;
    if (IsValidHandle(mapping_)) info_ = static_cast<KbdmouseInfo*>(MapViewOfFile(mapping_));
    if (info_ && fresh) {
      // The keypad starts in numeric mode with the mode key enabled.
      Store(info_->key_mode, 1);
      Store(info_->mode_key_state, 1);
    }
    key_mode_request_ = CreateEvent(0, 0, kSetKeyModeEventName);
    key_mode_return_ = CreateEvent(0, 0, kSetKeyModeReturnEventName);
    bits_request_ = CreateEvent(0, 0, kSetEnableBitsEventName);
    bits_return_ = CreateEvent(0, 0, kSetEnableBitsReturnEventName);
    stop_ = CreateEvent(1, 0, u"");
    if (info_) watcher_ = std::thread([this] { Watch(); });
  }

  ~KeyboardDevice() override {
    SetEvent(stop_);
    if (watcher_.joinable()) watcher_.join();
    for (HANDLE h : {key_mode_request_, key_mode_return_, bits_request_, bits_return_, stop_}) {
      if (IsValidHandle(h)) CloseHandle(h);
    }
    if (info_) UnmapViewOfFile(info_);
    if (IsValidHandle(mapping_)) CloseHandle(mapping_);
  }

 protected:
  BOOL Control(DWORD code, BYTE* in, DWORD in_size, BYTE*, DWORD, DWORD*) override {
    if (!info_) {
      SetLastError(ERROR_NOT_READY);
      return 0;
    }
    switch (code) {
      case KBD_CODE_SCRIPT: {
        DWORD words[2] = {0, 0};
        if (!InRecord(in, in_size, &words)) return 0;
        if (words[0] > KBD_NEVER || (words[0] == KBD_ANSWER_AS && words[1] > kMaxKeyMode)) return Refuse();
        std::lock_guard g(lock_);
        behaviour_ = words[0];
        answer_as_ = words[1];
        Record("script " + BehaviourText());
        return 1;
      }
      case KBD_CODE_ANSWER_PENDING: {
        std::lock_guard g(lock_);
        if (pending_ == Pending::kNone) return Refuse();
        Pending p = pending_;
        pending_ = Pending::kNone;
        Answer(p, KBD_ANSWER);
        return 1;
      }
      case KBD_CODE_PRESS_MODE_KEY: {
        DWORD mode = 0;
        if (!InWord(in, in_size, &mode) || mode > kMaxKeyMode) return Refuse();
        std::lock_guard g(lock_);
        SetMode(mode);
        Record("mode key pressed: mode " + std::to_string(mode));
        return 1;
      }
      default:
        SetLastError(ERROR_INVALID_FUNCTION);
        return 0;
    }
  }

  std::string Describe() override {
    if (!info_) return "keyboard: KbdmouseInfo is missing\n";
    std::lock_guard g(lock_);
    const DWORD mode = Load(info_->key_mode);
    return "key mode: " + std::to_string(mode) + " (" + ModeGlyph(mode) + ")\n" +
           "mode key: " + (Load(info_->mode_key_state) ? "enabled" : "disabled") + "\n" +
           "key-mode lock: " + std::to_string(Load(info_->lock_state)) + "\n" +
           "Fn key: " + std::to_string(Load(info_->fn_key_state)) + "\n" +
           "trigger key interrupt: " + std::to_string(Load(info_->trigger_key_state)) + "\n" +
           "key-mode enable bits: " + std::to_string(Load(info_->enable_bits)) + "\n" +
           "answers requests: " + BehaviourText() + "\n";
  }

 private:
  enum class Pending { kNone, kKeyMode, kEnableBits };

  std::string BehaviourText() const {
    switch (behaviour_) {
      case KBD_ANSWER: return "yes";
      case KBD_ANSWER_AS: return "with mode " + std::to_string(answer_as_);
      default: return "never";
    }
  }

  // Takes a request (lock_ held) and answers it as `behaviour` says.
  void Answer(Pending what, DWORD behaviour) {
    if (what == Pending::kEnableBits) {
      Store(info_->enable_bits, Load(info_->requested_bits));
      Record("enable bits " + std::to_string(Load(info_->enable_bits)));
      SetEvent(bits_return_);
      return;
    }
    const DWORD asked = Load(info_->request);
    if (behaviour == KBD_ANSWER_AS) {
      SetMode(answer_as_);
    } else if (asked <= kMaxKeyMode) {
      SetMode(asked);
    }
    Store(info_->request, Load(info_->key_mode));
    Record("key mode asked " + std::to_string(asked) + ", now " + std::to_string(Load(info_->key_mode)) +
           ", lock " + std::to_string(Load(info_->lock_state)));
    SetEvent(key_mode_return_);
  }

  // The key mode now in force (lock_ held); a change is announced.
  void SetMode(DWORD mode) {
    const DWORD before = Load(info_->key_mode);
    Store(info_->key_mode, mode);
    if (mode != before) announcer_.Announce(mode);
  }

  void Watch() {
    HANDLE waits[3] = {stop_, key_mode_request_, bits_request_};
    for (;;) {
      DWORD w = WaitForMultipleObjects(3, waits, 0, INFINITE);
      if (w == WAIT_OBJECT_0 || w == WAIT_FAILED) return;
      Pending what = (w == WAIT_OBJECT_0 + 1) ? Pending::kKeyMode : Pending::kEnableBits;
      std::lock_guard g(lock_);
      if (behaviour_ == KBD_NEVER) {
        pending_ = what;
        Record(std::string(what == Pending::kKeyMode ? "key-mode" : "enable-bits") + " request left unanswered");
        continue;
      }
      Answer(what, behaviour_);
    }
  }

  HANDLE mapping_ = nullptr;
  KbdmouseInfo* info_ = nullptr;
  HANDLE key_mode_request_ = nullptr, key_mode_return_ = nullptr;
  HANDLE bits_request_ = nullptr, bits_return_ = nullptr;
  HANDLE stop_ = nullptr;
  std::mutex lock_;
  DWORD behaviour_ = KBD_ANSWER;
  DWORD answer_as_ = 0;
  Pending pending_ = Pending::kNone;
  kbdmouse::KeyModeAnnouncer announcer_;
  std::thread watcher_;
};

}  // namespace

CE_STANDIN_DRIVER(KBD, KeyboardDevice)
