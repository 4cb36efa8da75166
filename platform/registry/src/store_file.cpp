// Checking a store file from its bytes: what a sound SQLite database file
// shows in its first 100 bytes and in its size.
#include "ce/store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "ce/terminal.h"

namespace ce {

namespace {

constexpr std::size_t kHeaderSize = 100;
constexpr char kMagic[] = "SQLite format 3";  // and its NUL: 16 bytes

// SQLite stores its header numbers high byte first: the bytes 10 00 read as 4096.
std::uint32_t BigEndian(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

std::string Bytes(std::uint64_t n) { return std::to_string(n) + " bytes"; }

}  // namespace

std::vector<std::filesystem::path> TerminalStoreFiles(const std::filesystem::path& root) {
  const Terminal terminal(root);
  return {terminal.RegistryDb(), terminal.ObjectStoreDb()};
}

// Returns nothing for a file that passes and also for an absent one, which Open can then create.
// Otherwise it returns a phrase meant to follow the file's name.
std::optional<std::string> StoreFileProblem(const std::filesystem::path& file) {
  struct stat st {};
  // lstat examines a link itself, not its target, so a link is refused below; O_NOFOLLOW keeps
  // that rule if the file is swapped before the open.
  if (::lstat(file.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return std::string("cannot be looked at: ") + std::strerror(errno);
  }
  if (S_ISDIR(st.st_mode)) return "is a folder, not a database file";
  if (!S_ISREG(st.st_mode)) return "is not a plain file (a link or a device), not a database file";
  if (st.st_size == 0) return "is empty (0 bytes), not a database";
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::string("cannot be opened: ") + std::strerror(errno);
  std::array<std::uint8_t, kHeaderSize> header{};
  ssize_t got = 0;
  // One read may return fewer bytes than asked, so it repeats until the header is full; end of
  // file or an error leaves got short.
  while (got < static_cast<ssize_t>(header.size())) {
    const ssize_t n = ::read(fd, header.data() + got, header.size() - static_cast<std::size_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += n;
  }
  ::close(fd);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // Tested before the length, so a short file of other content is called no database rather than
  // cut short. The zeroed header makes the comparison defined even then.
  if (std::memcmp(header.data(), kMagic, sizeof kMagic) != 0) {
    return "is not an SQLite database: its first bytes are not a database header";
  }
  if (got < static_cast<ssize_t>(header.size())) {
    return "is cut short: " + Bytes(size) + ", less than a database header";
  }
  std::uint32_t page_size = BigEndian(&header[16], 2);
  // Two bytes cannot hold 65536, so the format writes 1 for it.
  if (page_size == 1) page_size = 65536;
  // A power of two shares no bit with the number below it: 4096 & 4095 is 0, 1000 & 999 is not.
  // Refusing 0 here also keeps the division below defined.
  if (page_size < 512 || page_size > 65536 || (page_size & (page_size - 1)) != 0) {
    return "has a damaged header (page size " + std::to_string(page_size) + ")";
  }
  if (size % page_size != 0) {
    return "is cut short or damaged: " + Bytes(size) + " is not a whole number of " + std::to_string(page_size) +
           "-byte pages";
  }
  // The page count in the header holds when the write counter beside it
  // matches the one the last writer left.
  const std::uint32_t pages = BigEndian(&header[28], 4);
  // Ten pages of 4096 bytes need 40960, so a file of 32768 is refused, while a longer file passes.
  // The product is taken in 64 bits because it can exceed 32.
  if (pages != 0 && BigEndian(&header[24], 4) == BigEndian(&header[92], 4) &&
      static_cast<std::uint64_t>(pages) * page_size > size) {
    return "is cut short: " + Bytes(size) + " of the " + Bytes(static_cast<std::uint64_t>(pages) * page_size) +
           " its header gives";
  }
  return std::nullopt;
}

std::vector<std::string> TerminalStoreProblems(const std::filesystem::path& root) {
  std::vector<std::string> problems;
  for (const auto& file : TerminalStoreFiles(root)) {
    if (auto problem = StoreFileProblem(file)) problems.push_back(file.string() + " " + *problem);
  }
  return problems;
}

}  // namespace ce
