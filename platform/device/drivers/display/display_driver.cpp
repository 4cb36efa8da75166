// Stand-in of the display driver's part that runs beside the other drivers
// (device DSP1:): it holds the named event BackLightChangeEvent, by which
// programs announce new backlight settings in its registry key, and each
// time it finds the event set it counts the change and takes the settings
// (ce/display_driver.h). The escapes (contrast, backlight levels, rotation)
// reach the driver's state on the board from any process.
#include <string>
#include <thread>

#include "ce/board.h"
#include "ce/display_driver.h"
#include "ce/sync.h"
#include "standin_driver.h"

namespace {

using namespace ce;

class DisplayDevice : public standin::StandInDevice {
 public:
  explicit DisplayDevice(std::u16string) : board_(board::Board::Current()) {
    change_ = CreateEvent(0, 0, kBacklightChangeEventName);
    stop_ = CreateEvent(1, 0, u"");
    if (board_ && IsValidHandle(change_) && IsValidHandle(stop_)) {
      // What the key holds now is in force from the start.
      TakeBacklightSettings(*board_, false);
      watcher_ = std::thread([this] { Watch(); });
    }
  }

  ~DisplayDevice() override {
    if (IsValidHandle(stop_)) SetEvent(stop_);
    if (watcher_.joinable()) watcher_.join();
    for (HANDLE h : {change_, stop_}) {
      if (IsValidHandle(h)) CloseHandle(h);
    }
  }

 protected:
  BOOL Control(DWORD, BYTE*, DWORD, BYTE*, DWORD, DWORD*) override {
    SetLastError(ERROR_INVALID_FUNCTION);
    return 0;
  }

  std::string Describe() override {
    if (!board_) return "display: the board is missing\n";
    std::string text;
    for (const std::string& line : DescribeDisplay(*board_)) text += line + "\n";
    return text;
  }

 private:
  void Watch() {
    HANDLE waits[2] = {stop_, change_};
    for (;;) {
      const DWORD w = WaitForMultipleObjects(2, waits, 0, INFINITE);
      if (w != WAIT_OBJECT_0 + 1) return;
      TakeBacklightSettings(*board_, true);
      Record("BackLightChangeEvent set: backlight settings taken from the registry");
    }
  }

  std::shared_ptr<board::Board> board_;
  HANDLE change_ = nullptr;
  HANDLE stop_ = nullptr;
  std::thread watcher_;
};

}  // namespace

CE_STANDIN_DRIVER(DSP, DisplayDevice)
