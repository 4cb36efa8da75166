// Stand-in file access until the file service lands: plain host files under
// fs/, exact case, no share modes. Only what the kernel and process services
// and the terminal tool need.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ce/file.h"
#include "ce/last_error.h"
#include "ce/terminal.h"
#include "ce/text.h"

namespace ce {

namespace {

// Owns the descriptor it is given and closes it in the destructor, so one descriptor must not go
// to two HostFile objects.
class HostFile : public IoObject {
 public:
  explicit HostFile(int fd) : fd_(fd) {}
  ~HostFile() override { ::close(fd_); }
  const char* Kind() const override { return "file"; }
  BOOL Read(void* buffer, DWORD size, DWORD* read) override {
    // At the end of the file this gives 0 bytes, which counts as success: a reader finds the end
    // by *read being 0, not by the return value.
    ssize_t n = ::read(fd_, buffer, size);
    if (n < 0) {
      if (read) *read = 0;
      SetLastError(ErrorFromErrno(errno));
      return 0;
    }
    if (read) *read = static_cast<DWORD>(n);
    return 1;
  }
  BOOL Write(const void* buffer, DWORD size, DWORD* written) override {
    // Makes a single write call; a short count still returns 1, so the caller has to compare
    // *written with size.
    ssize_t n = ::write(fd_, buffer, size);
    if (n < 0) {
      if (written) *written = 0;
      SetLastError(ErrorFromErrno(errno));
      return 0;
    }
    if (written) *written = static_cast<DWORD>(n);
    return 1;
  }

 private:
  int fd_;
};

}  // namespace

std::optional<std::filesystem::path> HostPathOf(std::u16string_view path) {
  std::string p = Utf16ToUtf8(path);
  // The path must start at the root; two dots in a row are refused anywhere, even inside a name
  // such as a..b.
  if (p.empty() || p[0] != '\\' || p.find("..") != std::string::npos) {
    SetLastError(ERROR_INVALID_NAME);
    return std::nullopt;
  }
  for (auto& c : p)
    if (c == '\\') c = '/';
  return Terminal::Current().Files() / p.substr(1);
}

HANDLE CreateFile(std::u16string_view path, DWORD access, DWORD, DWORD disposition, DWORD) {
  auto host = HostPathOf(path);
  if (!host) return InvalidHandle();
  int flags = O_CLOEXEC;
  // Access 0 opens read-only. OPEN_EXISTING adds no flag below, so a missing file then fails in
  // open.
  flags |= (access & GENERIC_WRITE) ? ((access & GENERIC_READ) ? O_RDWR : O_WRONLY) : O_RDONLY;
  if (disposition == CREATE_ALWAYS) flags |= O_CREAT | O_TRUNC;
  if (disposition == CREATE_NEW) flags |= O_CREAT | O_EXCL;
  if (disposition == OPEN_ALWAYS) flags |= O_CREAT;
  int fd = ::open(host->c_str(), flags, 0644);
  if (fd < 0) {
    SetLastError(ErrorFromErrno(errno));
    return InvalidHandle();
  }
  return InsertHandle(std::make_shared<HostFile>(fd));
}

BOOL CreateDirectory(std::u16string_view path) {
  auto host = HostPathOf(path);
  if (!host) return 0;
  if (::mkdir(host->c_str(), 0755) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return 0;
  }
  return 1;
}

DWORD GetFileAttributes(std::u16string_view path) {
  auto host = HostPathOf(path);
  struct stat st {};
  // A path that HostPathOf refused ends here too, and its ERROR_INVALID_NAME is replaced by
  // ERROR_FILE_NOT_FOUND.
  if (!host || ::stat(host->c_str(), &st) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
}

BOOL SetFileAttributes(std::u16string_view, DWORD) { return 1; }

}  // namespace ce
