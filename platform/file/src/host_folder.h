// Host folders as the file service holds them: by descriptor, never by path.
// Every name of the tree is looked up and acted on relative to the
// descriptor of its folder, found step by step from the descriptor of fs/
// itself, so that a folder swapped for a link while a call runs cannot lead
// the call outside the tree.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace ce {

// A descriptor of the host, closed with its last owner.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// What a folder is on the host, whatever its names.
struct FolderId {
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  bool operator==(const FolderId&) const = default;
};

inline FolderId FolderIdOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// A folder of the tree as a look-up found it: its descriptor (O_PATH), what
// the host said of it then, and where it was found under fs/ (host names
// joined by '/', empty for the root), for HostPathOf and for telling whether
// one folder lies inside another.
struct HostFolder {
  std::shared_ptr<const UniqueFd> fd;
  struct stat st {};
  std::string rel;
  std::uint64_t looked = 0;  // when `st` was taken, on the process's count of looks (NextLook)

  int Fd() const { return fd->get(); }
  FolderId Id() const { return FolderIdOf(st); }
  bool Same(const HostFolder& other) const { return Id() == other.Id(); }
  // `name` in this folder, as a path under fs/.
  std::string RelOf(const std::string& name) const { return rel.empty() ? name : rel + "/" + name; }
};

// The process's count of looks at folders and of its own changes to them:
// tells whether a folder's state was seen before or after a change.
std::uint64_t NextLook();

// The folder of the descriptor `fd` (taken over), as the host shows it now;
// nothing (errno set) when it cannot be asked.
std::optional<HostFolder> MakeHostFolder(UniqueFd fd, std::string rel);
std::optional<HostFolder> MakeHostFolder(std::shared_ptr<const UniqueFd> fd, std::string rel);

}  // namespace ce
