// The terminal's wall clock and time zone. The clock is the host's UTC plus
// the terminal's offset (terminal.conf `clock_offset_ms`), so that setting it
// changes it for every process of the terminal and for no other terminal.
#include <chrono>
#include <string>

#include "calendar.h"
#include "ce/clock.h"
#include "ce/last_error.h"
#include "ce/terminal.h"
#include "ce/text.h"

namespace ce {

namespace {

// File times count 100 ns ticks: 10000 to the millisecond, 600000000 to the minute.
constexpr std::int64_t kTicksPerMs = 10000;
constexpr std::int64_t kTicksPerMinute = 600000000;

// Without a current terminal the readers below work from a default-built configuration instead of
// failing; only setting the clock insists on a terminal.
TerminalConf CurrentConf() { return Terminal::HasCurrent() ? Terminal::Current().Conf() : TerminalConf{}; }

std::uint64_t HostNowFileTime() {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  return FileTimeValue(FileTimeFromUnix(ns / 1000000000, ns % 1000000000));
}

// An offset of 1500 ms adds 15000000 ticks. If the shifted value would not be a valid file time,
// the offset is ignored and the host's time is returned.
std::uint64_t TerminalNow(const TerminalConf& conf) {
  std::uint64_t now = HostNowFileTime();
  std::uint64_t shifted;
  if (!ShiftFileTime(now, conf.GetInt("clock_offset_ms", 0) * kTicksPerMs, &shifted)) return now;
  return shifted;
}

LONG BiasOf(const TerminalConf& conf) { return static_cast<LONG>(conf.GetInt("tz_bias", 0)); }

// Stores the distance from the host clock rather than the time itself, so the terminal's clock
// keeps running after it is set. Needs a current terminal whose clock is not locked.
BOOL SetTerminalClock(std::uint64_t utc) {
  if (!Terminal::HasCurrent()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  const Terminal& terminal = Terminal::Current();
  if (terminal.Conf().GetInt("clock_locked", 0) == 1) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  // Both sides are signed because the new time may lie before the host's: one hour back is
  // -36000000000 ticks, stored as -3600000 ms. The division drops any part below a millisecond.
  const std::int64_t offset_ms =
      (static_cast<std::int64_t>(utc) - static_cast<std::int64_t>(HostNowFileTime())) / kTicksPerMs;
  if (!terminal.UpdateConf([&](TerminalConf& c) { c.Set("clock_offset_ms", std::to_string(offset_ms)); })) {
    SetLastError(ERROR_GEN_FAILURE);
    return 0;
  }
  return 1;
}

}  // namespace

void GetSystemTimeAsFileTime(FILETIME* ft) { *ft = MakeFileTime(TerminalNow(CurrentConf())); }

void GetSystemTime(SYSTEMTIME* st) {
  FILETIME ft = MakeFileTime(TerminalNow(CurrentConf()));
  FileTimeToSystemTime(&ft, st);
}

// One configuration serves both offset and bias, so the two cannot come from different states of
// it.
void GetLocalTime(SYSTEMTIME* st) {
  const TerminalConf conf = CurrentConf();
  std::uint64_t utc = TerminalNow(conf);
  // Starting from UTC gives the shift below a fallback: if it is refused, UTC is reported as local
  // time.
  std::uint64_t local = utc;
  ShiftFileTime(utc, -static_cast<std::int64_t>(BiasOf(conf)) * kTicksPerMinute, &local);
  FILETIME ft = MakeFileTime(local);
  FileTimeToSystemTime(&ft, st);
}

BOOL SetSystemTime(const SYSTEMTIME* st) {
  FILETIME ft;
  if (!SystemTimeToFileTime(st, &ft)) return 0;
  return SetTerminalClock(FileTimeValue(ft));
}

BOOL SetLocalTime(const SYSTEMTIME* st) {
  FILETIME local, utc;
  // The order matters: `local` holds a value only once the first conversion succeeded, and the
  // bias is added only after that.
  if (!SystemTimeToFileTime(st, &local) || !LocalFileTimeToFileTime(&local, &utc)) return 0;
  return SetTerminalClock(FileTimeValue(utc));
}

LONG TimeZoneBiasMinutes() { return BiasOf(CurrentConf()); }

std::u16string TimeZoneName() { return Utf8ToUtf16(CurrentConf().Get("tz_name", "UTC")); }

// Local time is UTC minus the bias, so -540 adds 540 minutes. The output is written only on
// success, after the input was read, so both pointers may name the same object.
BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local) {
  std::uint64_t v;
  if (utc == nullptr || local == nullptr ||
      !ShiftFileTime(FileTimeValue(*utc), -static_cast<std::int64_t>(TimeZoneBiasMinutes()) * kTicksPerMinute, &v)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  *local = MakeFileTime(v);
  return 1;
}

// Adds the bias that FileTimeToLocalFileTime subtracts, so the two undo each other while the bias
// stays the same.
BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc) {
  std::uint64_t v;
  if (utc == nullptr || local == nullptr ||
      !ShiftFileTime(FileTimeValue(*local), static_cast<std::int64_t>(TimeZoneBiasMinutes()) * kTicksPerMinute, &v)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  *utc = MakeFileTime(v);
  return 1;
}

}  // namespace ce
