// Send lists: the totals of a list of names for its TransInformation, and
// the FileInfoRecord of a file found.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "ce/file.h"
#include "kirp/end_status.h"
#include "kirp/records.h"
#include "kirp/wildcard_search.h"

namespace kirp {

// What a send list brings, as its TransInfoRecord carries it.
struct SendTotals {
  std::uint16_t count = 0;
  std::uint32_t total_bytes = 0;  // the sum of the low 32 bits of each size
  std::uint8_t overwrite = 0;
};

// The status of a walk that failed: a name outside the terminal's file tree
// (or one that has no form in the code page) is a name not converted
// (0x0106); anything else a file error.
std::uint16_t SearchFailureStatus(ce::DWORD error);

// Counts the matches of every "::"-separated name of `names` in `mode` and
// adds their sizes. 0, or -1 with 0x0202 recorded when nothing matches at
// all (or with the walk's failure).
int CountSendList(WildcardSearch& search, std::string_view names, SearchMode mode, bool overwrite, SendTotals* totals,
                  EndStatus& status);

// The record of a file found: its size (low 32 bits), its last-write date
// and time in local time through the DOS date and time (so the second is
// even), and the low byte of its attributes; the name is left empty. A date
// that the records cannot carry is brought into their range (before 1980:
// 1980-01-01 00:00:00; after 2079: 2079-12-31 23:59:58), so that such a file
// can still be sent.
FileInfoRecord FillFileInfo(const ce::WIN32_FIND_DATA& entry);

// The record's bytes as SendTransferInfo and the answers take them: the
// head and the name, without the NUL behind it.
std::vector<std::uint8_t> FileInfoBytes(const FileInfoRecord& record);

// The packed TransInfoRecord of the totals.
inline std::array<std::uint8_t, kTransInfoRecordSize> PackTotals(const SendTotals& t) {
  return PackTransInfo({t.count, t.total_bytes, t.overwrite});
}

}  // namespace kirp
