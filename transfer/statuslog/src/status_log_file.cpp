/*
 * Passes every kind but the write on to StatusLog::Set; the write puts out line by line the same
 * bytes that FileContents joins.
 */
#include "ce/file.h"
#include "kirp/file_access.h"
#include "kirp/status_log.h"

namespace kirp {

void WriteStatusLog(StatusLog& log, int kind, const char* value, std::size_t length) {
  if (kind != kLogWriteFile) {
    log.Set(kind, value, length);
    return;
  }
  ce::HANDLE file = nullptr;
  if (CreateForWrite(kStatusLogPath, ce::FILE_ATTRIBUTE_NORMAL, &file) != 0) return;
  for (int i = 0; i < kStatusLogLines; ++i) {
    const std::string text = log.Line(i) + (i < kStatusLogLines - 1 ? "\r\n" : "\x1A");
    ce::DWORD written = 0;
    if (WriteBytes(file, text.data(), static_cast<ce::DWORD>(text.size()), &written) != 0 || written != text.size()) {
      // Leaves the loop, not the function, so the handle is still closed.
      break;
    }
  }
  CloseFile(file);
}

}  // namespace kirp
