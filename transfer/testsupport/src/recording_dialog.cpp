/*
 * Keeps each write twice under one mutex: in an ordered log and as the latest value of its field
 * or bar. The getters return copies, so a test can look while another thread writes.
 */
#include "kirp/recording_dialog.h"

#include "ce/text.h"

namespace kirp {

void RecordingDialog::SetFieldText(int field, std::u16string_view text) {
  std::lock_guard g(lock_);
  const std::string utf8 = ce::Utf16ToUtf8(text);
  writes_.push_back({field, utf8});
  fields_[field] = utf8;
}

void RecordingDialog::SetProgressBar(int position) {
  std::lock_guard g(lock_);
  writes_.push_back({kFieldProgressBar, std::to_string(position)});
  bar_ = position;
}

std::vector<RecordingDialog::Write> RecordingDialog::Writes() {
  std::lock_guard g(lock_);
  return writes_;
}

std::string RecordingDialog::Field(int field) {
  std::lock_guard g(lock_);
  auto it = fields_.find(field);
  return it == fields_.end() ? std::string() : it->second;
}

int RecordingDialog::Bar() {
  std::lock_guard g(lock_);
  return bar_;
}

void RecordingDialog::Clear() {
  std::lock_guard g(lock_);
  // Only the log is emptied; Field and Bar keep their last values.
  writes_.clear();
}

}  // namespace kirp
