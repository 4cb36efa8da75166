// What a terminal takes from the peer's requests: the names of a file list,
// the TransInformation of a transfer that comes in, and each entry's
// FileInformation, checked before anything is written.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kirp/end_status.h"
#include "kirp/records.h"
#include "kirp/wildcard_search.h"

namespace kirp {

inline constexpr std::size_t kRequestNamesMax = 511;
// A FileInformation's name is taken only from data shorter than this.
inline constexpr std::size_t kFileInformationDataLimit = 524;
inline constexpr std::uint16_t kStatusDataNotValid = (EsProtocol << 8) | kProtoDataNotValid;  // 0x0107
// A name that is no name of this terminal's tree (it cannot be converted, or
// it would lead outside the tree); also a file that could not be deleted, or
// a date, time or attributes that could not be set.
inline constexpr std::uint16_t kStatusNotConverted = 0x0106;

// The ranges that the records carry: day 1 to 31, month 1 to 12, year 1980
// to 2079; second and minute below 60, hour below 24.
bool DateInRange(const TimeRecord& t);
bool TimeInRange(const TimeRecord& t);
// The refusal of a date or time out of range: 0x0116 both, 0x0117 the date,
// 0x0118 the time; nothing when both are in range.
std::optional<std::uint16_t> DateTimeRefusal(bool bad_date, bool bad_time);

// The request being served: lives from a request to the next one.
struct ReceivedRequest {
  std::string names;  // of a FileReceiveList
  SearchMode mode = SearchMode::kFolder;
  TransInfoRecord trans_info;  // the accepted TransInformation
  FileInfoRecord file_info;    // the accepted FileInformation; its name is the target here
};

// How an entry's name is taken.
struct FileCheck {
  // A receive job (/R): the name becomes its ReceiveName below `terminal_folder`.
  bool map_names = false;
  std::string_view job_names;
  std::string_view terminal_folder;
  SearchMode mode = SearchMode::kFolder;
  // The job's option O: a read-only target may be replaced even when the
  // transfer's overwrite flag is 0.
  bool replace_read_only = false;
};

// Takes the TransInformation of `data`: 0, or -1 with 0x0107 recorded when
// its overwrite flag is neither 0 nor 1 (or the record is short).
int CheckTransInformation(std::span<const std::uint8_t> data, ReceivedRequest& request, EndStatus& status);

// Takes and checks the FileInformation of `data`: day 1 to 31, month 1 to
// 12, year 1980 to 2079, second and minute at most 59, hour at most 23, a
// name; makes the missing folders of the target and drops its drive part.
// A name outside the terminal's file tree is refused with 0x0106. When the
// TransInformation's overwrite flag is 0 and the target exists, a read-only
// target is refused with 0x0400 unless the check allows replacing it. A
// file whose target is a folder, and a folder whose target is a file, are
// refused. Every other refusal records 0x0107. 0 or -1.
int CheckFileInformation(std::span<const std::uint8_t> data, const FileCheck& check, ReceivedRequest& request,
                         EndStatus& status);

// Takes the names of a FileReceiveList (at most 511 bytes) and its sub-code
// ("r" this folder, "w" with sub-folders) as the search mode: 0, or -1 with
// 0x0107 recorded.
int TakeRequestNames(std::span<const std::uint8_t> data, std::uint8_t sub_code, ReceivedRequest& request,
                     EndStatus& status);

}  // namespace kirp
