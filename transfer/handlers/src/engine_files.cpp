// The engine's open files, its file errors and its progress reports.
#include "ce/file.h"
#include "handlers.h"
#include "kirp/engine_handlers.h"
#include "kirp/file_access.h"
#include "kirp/status_display.h"

namespace kirp {

namespace handlers {

// Reads the platform's last error at the moment of the call, so nothing that can change that error
// may run between the failed step and this call.
int FailFile(Engine& e, LastFileOperation operation) { return FailFile(e, operation, LastError()); }

// Takes an error number saved earlier, for callers that close the file before they report: the
// close could replace the last error. The -1 lets a handler return this call directly.
int FailFile(Engine& e, LastFileOperation operation, std::uint32_t platform_error) {
  e.end_status.Set(FileErrorStatus(platform_error));
  e.last_file_operation = operation;
  return -1;
}

int CloseReceiveFile(Engine& e) {
  if (e.receive_file == nullptr) return 0;
  const int result = CloseFile(e.receive_file);
  // The handle is dropped even when the close failed, so a second call finds nullptr and returns 0
  // instead of closing twice.
  e.receive_file = nullptr;
  e.file_open = false;
  return result;
}

void CloseSendFile(Engine& e) {
  if (e.send_file == nullptr) return;
  CloseFile(e.send_file);
  e.send_file = nullptr;
  e.file_open = false;
}

}  // namespace handlers

void CloseEngineFiles(Engine& e) {
  handlers::CloseReceiveFile(e);
  handlers::CloseSendFile(e);
}

void ReportProgress(Engine& e, int step, std::string_view name) {
  if (e.display == nullptr) return;
  // The running total is the finished files plus the bytes of the current one: 5000 and 3062 show
  // as 8062. A caller must therefore report before it adds file_bytes to transfer_bytes, or the
  // file counts twice.
  e.display->ShowProgress(step, e.transfer_kind,
                          TransferProgress{e.total_bytes, e.transfer_bytes + e.file_bytes, e.file_size, e.file_bytes,
                                           name});
}

}  // namespace kirp
