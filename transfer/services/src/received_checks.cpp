/*
 * Checks the parts of a peer's request and stores each in the shared ReceivedRequest only once it
 * has passed, so a refusal leaves the earlier value there. The TransInformation has to be taken
 * before a FileInformation, whose read-only check uses its overwrite flag. A FileInformation's
 * name is mapped, stripped of its drive and tested against the tree before folders are made for
 * it.
 */
#include "kirp/received_checks.h"

#include "ce/file.h"
#include "kirp/drive_part.h"
#include "kirp/file_access.h"
#include "kirp/make_folders.h"
#include "kirp/transfer_names.h"

namespace kirp {

namespace {

constexpr std::size_t kPathBufferSize = 512;

int Refuse(EndStatus& status, std::uint16_t value = kStatusDataNotValid) {
  status.Set(value);
  return -1;
}

}  // namespace

bool DateInRange(const TimeRecord& t) {
  return t.day >= 1 && t.day <= 31 && t.month >= 1 && t.month <= 12 && t.year >= 1980 && t.year <= 2079;
}

bool TimeInRange(const TimeRecord& t) { return t.second < 60 && t.minute < 60 && t.hour < 24; }

std::optional<std::uint16_t> DateTimeRefusal(bool bad_date, bool bad_time) {
  if (bad_date && bad_time) return (EsProtocol << 8) | kProtoBadDateTime;
  if (bad_date) return (EsProtocol << 8) | kProtoBadDate;
  if (bad_time) return (EsProtocol << 8) | kProtoBadTime;
  return std::nullopt;
}

int CheckTransInformation(std::span<const std::uint8_t> data, ReceivedRequest& request, EndStatus& status) {
  const auto record = UnpackTransInfo(data);
  if (!record || record->overwrite > 1) return Refuse(status);
  request.trans_info = *record;
  return 0;
}

int CheckFileInformation(std::span<const std::uint8_t> data, const FileCheck& check, ReceivedRequest& request,
                         EndStatus& status) {
  auto record = UnpackFileInfo(data);
  if (!record) return Refuse(status);
  // Data of 524 bytes or more loses its name here, and the empty name is then refused with 0x0107.
  if (data.size() >= kFileInformationDataLimit) record->name.clear();
  if (!DateInRange(record->time) || !TimeInRange(record->time) || record->name.empty()) return Refuse(status);

  std::string name = record->name;
  if (check.map_names) {
    auto mapped = ReceiveName(name, check.job_names, check.terminal_folder, check.mode);
    if (!mapped) return Refuse(status);
    name = std::move(*mapped);
  }
  name = DropDrive(name, kPathBufferSize);
  // The target must be a name of this terminal's tree.
  if (!ToPlatformPath(name)) return Refuse(status, kStatusNotConverted);
  // Comes after the tree check because it writes to the terminal. Folders made here stay when a
  // check below refuses the entry.
  if (MakeFolders(name) != 0) return Refuse(status);

  const bool folder_entry = (record->attributes & kAttributeFolder) != 0;
  ce::DWORD attributes = 0;
  // A failed query counts as a target that does not exist, so the checks on an existing target are
  // skipped.
  if (GetAttributes(name, &attributes) == 0) {
    const bool folder_target = (attributes & ce::FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (folder_target != folder_entry) return Refuse(status);
    if (!folder_entry && request.trans_info.overwrite == 0 && (attributes & ce::FILE_ATTRIBUTE_READONLY) &&
        !check.replace_read_only) {
      return Refuse(status, kStatusWriteProtected);
    }
  }
  // From here on the record carries the terminal-side name in place of the peer's.
  record->name = std::move(name);
  request.file_info = std::move(*record);
  return 0;
}

int TakeRequestNames(std::span<const std::uint8_t> data, std::uint8_t sub_code, ReceivedRequest& request,
                     EndStatus& status) {
  if (data.size() > kRequestNamesMax) return Refuse(status);
  // The mode "d" is refused too, so a request cannot start the walk that removes folders.
  if (sub_code != static_cast<std::uint8_t>(SearchMode::kFolder) && sub_code != static_cast<std::uint8_t>(SearchMode::kTree)) {
    return Refuse(status);
  }
  request.names = std::string(TextField(data));
  request.mode = static_cast<SearchMode>(sub_code);
  return 0;
}

}  // namespace kirp
