// Time: one clock for every tick count, sleep and wait of a process, the
// terminal's wall clock (host UTC plus the terminal's offset, with its time
// zone from terminal.conf), and conversions between file times, system times
// and local times.
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "ce/types.h"

namespace ce {

inline constexpr DWORD INFINITE = 0xFFFFFFFF;

// The source of ticks and sleeps. The real clock follows the host's monotonic
// time; tests put a ManualClock in its place.
class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start, never going back.
  virtual std::uint64_t NowMs() = 0;
  virtual void SleepMs(DWORD ms) = 0;
  // Longest real time a waiter may block before it looks at NowMs() again
  // (a manual clock moves without waking anybody).
  virtual std::chrono::milliseconds WaitSlice() = 0;
};

class ManualClock : public Clock {
 public:
  explicit ManualClock(std::uint64_t start_ms = 0);
  std::uint64_t NowMs() override;
  // Blocks until the clock has been advanced by `ms`.
  void SleepMs(DWORD ms) override;
  std::chrono::milliseconds WaitSlice() override { return std::chrono::milliseconds(2); }
  void Advance(std::uint64_t ms);
  // Number of threads blocked in SleepMs now (tests wait for their sleepers).
  int Sleepers();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// The process's clock (the real one unless a test set another).
Clock& TheClock();
// Replaces the process's clock; null puts the real clock back.
void SetClockForTest(std::shared_ptr<Clock> clock);

// The platform's tick count: milliseconds, wrapping at 2^32.
DWORD GetTickCount();
void Sleep(DWORD ms);

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;      // 1..12
  WORD wDayOfWeek;  // 0 Sunday
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

// 100-nanosecond intervals since 1601-01-01, as the platform keeps file times.
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
inline std::uint64_t FileTimeValue(const FILETIME& ft) {
  return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
inline FILETIME MakeFileTime(std::uint64_t v) {
  return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}

// The terminal's clock (UTC) and local time. Setting validates the fields and
// fails with ERROR_INVALID_PARAMETER (and changes nothing) for an impossible
// date or time; a refusal configured in terminal.conf (clock_locked = 1) fails
// with ERROR_ACCESS_DENIED.
// The clock is the host's UTC plus the terminal's offset in terminal.conf
// (`clock_offset_ms`), which setting the clock changes for all the terminal's
// processes. Without a terminal the clock is the host's and cannot be set.
void GetSystemTime(SYSTEMTIME* st);
void GetLocalTime(SYSTEMTIME* st);
void GetSystemTimeAsFileTime(FILETIME* ft);
BOOL SetSystemTime(const SYSTEMTIME* st);
BOOL SetLocalTime(const SYSTEMTIME* st);

// The terminal's time zone: bias in minutes (UTC = local + bias), from
// terminal.conf `tz_bias` (default 0), and its name (`tz_name`).
LONG TimeZoneBiasMinutes();
std::u16string TimeZoneName();  // "UTC" when not configured

// Each fails with ERROR_INVALID_PARAMETER: an invalid date or time (the day
// of the week is not looked at), a file time above 0x7FFFFFFFFFFFFFFF, or a
// zone shift that leaves the range.
BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft);
BOOL FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st);
// Local = UTC - bias, with the terminal's bias.
BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local);
BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc);

// Host time to file time and back (the file service stores host times).
FILETIME FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds);
void UnixFromFileTime(const FILETIME& ft, std::int64_t* seconds, std::int64_t* nanoseconds);

}  // namespace ce
