// The commands: each request sends its frame and reads the answer; each
// answer answers a request received.
#include "kirp/byte_order.h"
#include "kirp/engine_operations.h"
#include "kirp/working_copy.h"
#include "operation.h"

namespace kirp {

namespace {

// Limits in bytes the names of a delete, the two names of a move together, and a display text.
constexpr std::size_t kCommandTextMax = 1024;

// For the operations without arguments of their own, the buzzer request among them; Begin still
// clears what an earlier operation left.
int Answer(Engine& e, int event) {
  operation::Begin(e);
  return operation::Run(e, event);
}

}  // namespace

// The data is the count in two bytes, the names, and a NUL. With the 5 bytes of "a.txt" the names
// start at offset 2, the NUL is at offset 7 and the length is 8. The count is limited to 0xFFFF
// because it is sent as 16 bits.
int RequestDelete(Engine& e, int sub_code, int count, std::string_view names) {
  operation::Begin(e);
  if (sub_code < 0 || sub_code > 3 || count <= 0 || count > 0xFFFF || names.size() > kCommandTextMax ||
      names.size() + 3 > e.args.data.size()) {
    return operation::Refuse(e);
  }
  PutU16(e.args.data.data(), static_cast<std::uint16_t>(count));
  std::copy(names.begin(), names.end(), e.args.data.begin() + 2);
  e.args.data[2 + names.size()] = 0;
  e.args.length = names.size() + 3;
  e.args.value = sub_code;
  return operation::Run(e, ApFileDeleteRequestSend);
}

int AnswerDelete(Engine& e) { return Answer(e, ApFileDeleteAnswerSend); }

int RequestMove(Engine& e, std::string_view old_name, std::string_view new_name) {
  operation::Begin(e);
  std::string old_path(old_name);
  std::string new_path(new_name);
  // The two checks differ: for the old name any result but 0 refuses, while for the new name,
  // which may be a file or a folder, only a negative one does.
  if (MakeTempName(kTempNameCheckFile, old_path) != 0 || MakeTempName(kTempNameCheckFileOrFolder, new_path) < 0 ||
      old_name.size() + new_name.size() > kCommandTextMax) {
    return operation::Refuse(e);
  }
  // The names travel as one text, so "a" and "b" become "a::b" with a NUL behind, 5 bytes.
  operation::SetText(e, old_path + "::" + new_path);
  return operation::Run(e, ApFileMoveRequestSend);
}

int AnswerMove(Engine& e) { return Answer(e, ApFileMoveAnswerSend); }

int RequestMakeDirectory(Engine& e, std::span<const std::uint8_t> record) {
  operation::Begin(e);
  if (!operation::SetRecordWithNul(e, record)) return operation::Refuse(e);
  return operation::Run(e, ApMakeDirectoryRequestSend);
}

int AnswerMakeDirectory(Engine& e) { return Answer(e, ApMakeDirectoryAnswerSend); }

// `answer` is the caller's own memory, filled while the matrix runs, so it has to stay valid until
// this returns. The next operation's Begin drops the reference to it.
int RequestFileInfo(Engine& e, int kind, std::string_view name, std::span<std::uint8_t> answer) {
  operation::Begin(e);
  if ((kind != 0 && kind != 1) || !operation::SetText(e, name)) return operation::Refuse(e);
  e.args.kind = kind;
  e.args.file_info_answer = answer;
  return operation::Run(e, ApFileInformationRequestSend);
}

int RequestFileInfoSet(Engine& e, std::span<const std::uint8_t> record) {
  operation::Begin(e);
  if (!operation::SetRecordWithNul(e, record)) return operation::Refuse(e);
  // The same event serves get and set. Kinds 0 and 1 are the two lookups of RequestFileInfo, and 2
  // marks a set.
  e.args.kind = 2;
  return operation::Run(e, ApFileInformationRequestSend);
}

int AnswerFileInfo(Engine& e, int answer_kind, int value, std::span<const std::uint8_t> record) {
  operation::Begin(e);
  if (answer_kind != 10 && answer_kind != 11) return operation::Refuse(e);
  // Only the answer to a get carries a record, so `value` and `record` are not checked for kind
  // 11.
  if (answer_kind == 10 && ((value != 0 && value != 1) || !operation::SetRecordWithNul(e, record))) {
    return operation::Refuse(e);
  }
  e.args.kind = answer_kind;
  e.args.value = value;
  return operation::Run(e, ApFileInformationAnswerSend);
}

int RequestDiskInfo(Engine& e, std::string_view drive, std::span<std::uint8_t> answer) {
  operation::Begin(e);
  if (drive.empty()) return operation::Refuse(e);
  // No NUL goes behind the drive: "C:" is sent as the single byte 'C' with length 1.
  operation::SetText(e, drive.substr(0, 1), 0);
  e.args.disk_info_answer = answer;
  return operation::Run(e, ApDiskInformationRequestSend);
}

int AnswerDiskInfo(Engine& e, const DiskInfoRecord& record) {
  operation::Begin(e);
  e.args.SetData(PackDiskInfo(record));
  return operation::Run(e, ApDiskInformationAnswerSend);
}

int RequestSystemTime(Engine& e, int kind, TimeRecord& time) {
  operation::Begin(e);
  e.args.kind = kind;
  e.args.time = time;
  // Only a get hands over the caller's record to be filled; when the peer's time is set, `time` is
  // only read.
  if (kind != 0) e.args.time_answer = &time;
  return operation::Run(e, ApSystemInformationRequestSend);
}

int AnswerSystemTime(Engine& e, int answer_kind, const TimeRecord& time) {
  operation::Begin(e);
  if (answer_kind != 10 && answer_kind != 11) return operation::Refuse(e);
  e.args.kind = answer_kind;
  e.args.time = time;
  return operation::Run(e, ApSystemInformationAnswerSend);
}

int RequestDisplay(Engine& e, std::string_view text) {
  operation::Begin(e);
  if (text.size() > kCommandTextMax) return operation::Refuse(e);
  operation::SetText(e, text);
  return operation::Run(e, ApDisplayDataRequestSend);
}

int AnswerDisplay(Engine& e) { return Answer(e, ApDisplayDataAnswerSend); }

int RequestBuzzer(Engine& e) { return Answer(e, ApBuzzerRequestSend); }

int AnswerBuzzer(Engine& e) { return Answer(e, ApBuzzerAnswerSend); }

namespace {

// The identity record as it goes out, with protocol version '1'.
bool SetIdentity(Engine& e, std::string_view sub_code, std::uint16_t length, std::span<std::uint8_t> record) {
  // The size must be above 2 because the next line writes at offset 2. `length` is checked on its
  // own, since it may be smaller than the buffer.
  if (sub_code.empty() || length > record.size() || record.size() <= 2) return false;
  // Written into the caller's buffer, so the caller sees the changed version too.
  record[2] = '1';
  e.args.sub_code = static_cast<std::uint8_t>(sub_code[0]);
  return e.args.SetData(record.first(length));
}

}  // namespace

int RequestIdGet(Engine& e, std::string_view sub_code, std::uint16_t& length, std::span<std::uint8_t> record) {
  operation::Begin(e);
  if (!SetIdentity(e, sub_code, length, record)) return operation::Refuse(e);
  // The whole buffer is offered for the answer, not just the `length` bytes sent: with a length of
  // 20 in a buffer of 64, 20 bytes go out and the peer's record has 64 to land in.
  e.args.id_answer = record;
  e.args.id_answer_length = &length;
  return operation::Run(e, ApIdGetRequestSend);
}

int AnswerIdGet(Engine& e, std::string_view sub_code, std::uint16_t length, std::span<std::uint8_t> record) {
  operation::Begin(e);
  if (!SetIdentity(e, sub_code, length, record)) return operation::Refuse(e);
  return operation::Run(e, ApIdGetAnswerSend);
}

}  // namespace kirp
