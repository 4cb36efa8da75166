// The fields of the transfer dialog that the status display writes from the
// transfer thread. The program shell's dialog implements them with its
// controls; tests record what is written.
#pragma once
#include <string_view>

namespace kirp {

inline constexpr int kFieldFunction = 401;     // what kind of transfer or request runs
inline constexpr int kFieldFileName = 402;
inline constexpr int kFieldStatus = 403;       // "n Bytes of m Bytes"
inline constexpr int kFieldMessage = 404;
inline constexpr int kFieldProgressBar = 405;  // range 0 to 100
inline constexpr int kFieldPercent = 406;

class TransferDialogFields {
 public:
  virtual ~TransferDialogFields() = default;
  // The text of field 401, 402, 403, 404 or 406.
  virtual void SetFieldText(int field, std::u16string_view text) = 0;
  // The position of the progress bar (field 405), 0 to 100.
  virtual void SetProgressBar(int position) = 0;
  // The end of one step's writes: a dialog on another thread may take them
  // all in one message there. With `more_soon` the writes that follow at once
  // (a file that starts is followed by its bytes) may go with them.
  virtual void EndOfWrites(bool more_soon) {}
};

}  // namespace kirp
