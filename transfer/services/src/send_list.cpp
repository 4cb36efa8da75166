/*
 * Expands each name of a list with a wildcard search to add up matches and sizes, and turns the
 * find data of one match into the record sent for it. A name without matches is passed over as
 * long as another name has some, while a walk that fails ends the count at once.
 */
#include "kirp/send_list.h"

#include "ce/last_error.h"
#include "kirp/dos_time.h"
#include "kirp/name_list.h"
#include "kirp/received_checks.h"

namespace kirp {

namespace {

constexpr unsigned kFirstYear = 1980, kLastYear = 2079;

// Unpacks the bit fields of a DOS date and time; the seconds are stored halved. For example, the
// date 0x5821 is 44 * 512 + 1 * 32 + 1, which gives 1 January 2024.
TimeRecord FromDos(std::uint16_t date, std::uint16_t time) {
  TimeRecord t;
  t.day = static_cast<std::uint8_t>(date % 32);
  t.month = static_cast<std::uint8_t>((date / 32) % 16);
  t.year = static_cast<std::uint16_t>(date / 512 + kFirstYear);
  t.second = static_cast<std::uint8_t>((time % 32) * 2);
  t.minute = static_cast<std::uint8_t>((time / 32) % 64);
  t.hour = static_cast<std::uint8_t>(time / 2048);
  return t;
}

}  // namespace

std::uint16_t SearchFailureStatus(ce::DWORD error) {
  if (error == ce::ERROR_INVALID_NAME || error == ce::ERROR_BAD_PATHNAME || error == ERROR_NO_UNICODE_TRANSLATION) {
    return kStatusNotConverted;
  }
  return FileErrorStatus(error);
}

int CountSendList(WildcardSearch& search, std::string_view names, SearchMode mode, bool overwrite, SendTotals* totals,
                  EndStatus& status) {
  *totals = SendTotals{};
  totals->overwrite = overwrite ? 1 : 0;
  for (const std::string_view name : SplitNames(names)) {
    search.StartSearch(name, mode);
    SearchMatch match;
    int result = search.NextMatch(true, &match);
    while (result > 0) {
      ++totals->count;
      totals->total_bytes += match.entry.nFileSizeLow;
      if (result == kMatchExact) break;
      result = search.NextMatch(false, &match);
    }
    // Closing leaves the search's error in place, so Error() can still be read below.
    search.CloseSearch();
    if (result == kMatchFailed) {
      status.Set(SearchFailureStatus(search.Error()));
      return -1;
    }
  }
  if (totals->count == 0) {
    status.Set(kStatusNoFileMatched);
    return -1;
  }
  return 0;
}

std::vector<std::uint8_t> FileInfoBytes(const FileInfoRecord& record) {
  // The buffer has one byte more than is wanted, as room for the NUL behind the name, and that
  // byte is then taken off.
  std::vector<std::uint8_t> bytes(kFileInfoHeadSize + record.name.size() + 1);
  PackFileInfo(record, bytes);
  bytes.pop_back();
  return bytes;
}

FileInfoRecord FillFileInfo(const ce::WIN32_FIND_DATA& entry) {
  FileInfoRecord record;
  record.size = entry.nFileSizeLow;
  record.attributes = static_cast<std::uint8_t>(entry.dwFileAttributes & 0xFF);
  std::uint16_t date = 0, time = 0;
  if (DosDateTime(entry.ftLastWriteTime, &date, &time)) {
    record.time = FromDos(date, time);
    // A DOS date reaches to 2107, so a year past 2079 can still arrive here.
    if (record.time.year > kLastYear) record.time = TimeRecord{31, 12, kLastYear, 58, 59, 23};
  } else {
    // Before 1980, or past what a DOS date holds.
    ce::FILETIME local{};
    ce::SYSTEMTIME st{};
    // When either conversion fails, `late` is false and the file gets the earliest date.
    const bool late = ce::FileTimeToLocalFileTime(&entry.ftLastWriteTime, &local) &&
                      ce::FileTimeToSystemTime(&local, &st) && st.wYear > kLastYear;
    record.time = late ? TimeRecord{31, 12, kLastYear, 58, 59, 23} : TimeRecord{1, 1, kFirstYear, 0, 0, 0};
  }
  return record;
}

}  // namespace kirp
