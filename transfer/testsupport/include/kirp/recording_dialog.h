// Transfer dialog fields for tests: every text and bar position written, in
// order, and the fields as they stand now (UTF-8 for easy comparison).
#pragma once
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "kirp/transfer_dialog_fields.h"

namespace kirp {

class RecordingDialog : public TransferDialogFields {
 public:
  struct Write {
    int field;  // 405 for the progress bar
    std::string text;  // the bar's position as a number
    bool operator==(const Write&) const = default;
  };

  void SetFieldText(int field, std::u16string_view text) override;
  void SetProgressBar(int position) override;

  std::vector<Write> Writes();
  // The current text of a field ("" when never written).
  std::string Field(int field);
  int Bar();
  void Clear();

 private:
  std::mutex lock_;
  std::vector<Write> writes_;
  std::map<int, std::string> fields_;
  int bar_ = 0;
};

}  // namespace kirp
