// Calendar arithmetic: system times (broken-down, proleptic Gregorian) and
// file times (100 ns units since 1601-01-01 UTC), and host times.
#include "calendar.h"

#include "ce/last_error.h"

namespace ce {

namespace {

constexpr std::int64_t kTicksPerMs = 10000;
constexpr std::int64_t kTicksPerSecond = 10000000;
constexpr std::int64_t kTicksPerDay = kTicksPerSecond * 86400;
// 134774 days of 86400 seconds.
constexpr std::int64_t kUnixEpochSeconds = 11644473600;  // 1601-01-01 to 1970-01-01
// The largest value that fits a signed 64-bit integer, so file times up to here can be cast and
// calculated with as signed.
constexpr std::uint64_t kMaxFileTime = 0x7FFFFFFFFFFFFFFFull;

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Days since 1601-01-01 of a date (proleptic Gregorian).
std::int64_t DaysFrom1601(int y, int m, int d) {
  // Years are counted from March, so that the leap day comes last; January and February belong to
  // the year before.
  y -= m <= 2;
  const std::int64_t era = y / 400;
  const std::int64_t yoe = y - era * 400;
  // From March on, month lengths repeat every five months with 153 days, which this formula uses
  // to find the day of the year. For 1601-01-01 the year becomes 1600, so era is 4, yoe 0 and doy
  // 306; 4 * 146097 + 306 - 584694 gives 0.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Days from 0000-03-01 minus those up to 1601-01-01.
  return era * 146097 + doe - 584694;
}

// The inverse of DaysFrom1601, for day counts that are not negative. Day 0 gives era 4, doe 306
// and mp 10, which is 1 January, and the year moves on from 1600 to 1601.
void DateFromDays1601(std::int64_t days, int* y, int* m, int* d) {
  const std::int64_t z = days + 584694;
  const std::int64_t era = z / 146097;
  const std::int64_t doe = z - era * 146097;
  // The corrections take out the leap days before dividing by 365; without them the last day of a
  // leap cycle would fall into the next year.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = static_cast<int>(yoe + era * 400 + (*m <= 2));
}

}  // namespace

// A month outside 1 to 12 gives 0 days, so no day can be valid in it.
int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return (month == 2 && IsLeap(year)) ? 29 : kDays[month - 1];
}

// The upper year keeps the result within the signed file-time range, as 30827 is the last year
// that fits in full. The day of the week is not checked, and a leap second (60) is refused.
bool IsValidSystemTime(const SYSTEMTIME& st) {
  return st.wYear >= 1601 && st.wYear <= 30827 && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
         st.wDay <= DaysInMonth(st.wYear, st.wMonth) && st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60 &&
         st.wMilliseconds < 1000;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft) {
  if (st == nullptr || ft == nullptr || !IsValidSystemTime(*st)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::int64_t days = DaysFrom1601(st->wYear, st->wMonth, st->wDay);
  const std::int64_t ticks = days * kTicksPerDay +
                             (st->wHour * 3600LL + st->wMinute * 60LL + st->wSecond) * kTicksPerSecond +
                             st->wMilliseconds * kTicksPerMs;
  *ft = MakeFileTime(static_cast<std::uint64_t>(ticks));
  return 1;
}

BOOL FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st) {
  // A larger value would turn negative in the cast below and give negative days and remainders.
  if (ft == nullptr || st == nullptr || FileTimeValue(*ft) > kMaxFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const auto v = static_cast<std::int64_t>(FileTimeValue(*ft));
  const std::int64_t days = v / kTicksPerDay;
  std::int64_t rest = v % kTicksPerDay;
  int y, m, d;
  DateFromDays1601(days, &y, &m, &d);
  st->wYear = static_cast<WORD>(y);
  st->wMonth = static_cast<WORD>(m);
  st->wDay = static_cast<WORD>(d);
  st->wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  st->wHour = static_cast<WORD>(rest / (3600 * kTicksPerSecond));
  rest %= 3600 * kTicksPerSecond;
  st->wMinute = static_cast<WORD>(rest / (60 * kTicksPerSecond));
  rest %= 60 * kTicksPerSecond;
  st->wSecond = static_cast<WORD>(rest / kTicksPerSecond);
  rest %= kTicksPerSecond;
  // What is left below a millisecond is dropped, so converting back can give a file time up to
  // 9999 units earlier.
  st->wMilliseconds = static_cast<WORD>(rest / kTicksPerMs);
  return 1;
}

bool ShiftFileTime(std::uint64_t value, std::int64_t delta_ticks, std::uint64_t* out) {
  if (value > kMaxFileTime) return false;
  const auto v = static_cast<std::int64_t>(value);
  // Tests the limits before adding, so the sum cannot overflow: a value of 5 with a delta of -10
  // is refused because 5 < 10. On refusal *out is left as it was.
  if (delta_ticks < 0 ? v < -delta_ticks : v > static_cast<std::int64_t>(kMaxFileTime) - delta_ticks) return false;
  *out = static_cast<std::uint64_t>(v + delta_ticks);
  return true;
}

FILETIME FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds) {
  const std::int64_t s = seconds + kUnixEpochSeconds;
  // Host times before 1601 cannot be expressed and become file time 0.
  if (s < 0) return MakeFileTime(0);
  return MakeFileTime(static_cast<std::uint64_t>(s) * kTicksPerSecond + static_cast<std::uint64_t>(nanoseconds / 100));
}

void UnixFromFileTime(const FILETIME& ft, std::int64_t* seconds, std::int64_t* nanoseconds) {
  // Clearing the top bit keeps the value within the signed range. The nanoseconds come out from 0
  // to 999999900 even before 1970: one unit before the epoch gives -1 second and 999999900
  // nanoseconds.
  const std::uint64_t v = FileTimeValue(ft) & kMaxFileTime;
  *seconds = static_cast<std::int64_t>(v / kTicksPerSecond) - kUnixEpochSeconds;
  *nanoseconds = static_cast<std::int64_t>(v % kTicksPerSecond) * 100;
}

}  // namespace ce
