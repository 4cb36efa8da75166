/*
 * Implements an open file of the tree: OpenTreeFile opens it on the host, checks sharing and
 * registers it, and the FileObject then owns the descriptor and the slot until its destructor
 * gives both back. The object's own lock guards the file position and the written mark, while the
 * TreeLock guards the open table and changes to stored attributes. Contents and host times go
 * through the descriptor; the creation time also depends on the attribute table, looked up by the
 * entry's folder and name.
 */
#include "file_object.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "attribute_table.h"
#include "ce/file.h"
#include "ce/last_error.h"
#include "ce/terminal.h"

namespace ce {

namespace {

timespec ToTimespec(const FILETIME& ft) {
  std::int64_t s, ns;
  UnixFromFileTime(ft, &s, &ns);
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(s);
  ts.tv_nsec = static_cast<long>(ns);
  return ts;
}

}  // namespace

// Read from the terminal's clock, which may be offset from the host's, in the 64-bit form that the
// attribute table stores.
std::uint64_t TerminalFileTimeNow() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return FileTimeValue(ft);
}

// With no offset the times the host stamps by itself are right, and callers skip their
// corrections.
bool TerminalClockIsHost() { return Terminal::Current().Conf().GetInt("clock_offset_ms", 0) == 0; }

FileObject::FileObject(std::shared_ptr<TerminalFiles> files, int fd, DWORD access, OpenSlot slot, HostFolder dir,
                       std::string name)
    : files_(std::move(files)), fd_(fd), access_(access), slot_(slot), dir_(std::move(dir)), name_(std::move(name)) {}

// Corrects the last-write time while the descriptor is still open, then gives up the slot, then
// closes. The slot goes under the TreeLock because opens check and add slots under it.
FileObject::~FileObject() {
  if (written_ && !TerminalClockIsHost()) {
    FILETIME now = MakeFileTime(TerminalFileTimeNow());
    // UTIME_OMIT leaves the last-access time alone.
    timespec times[2] = {{0, UTIME_OMIT}, ToTimespec(now)};
    ::futimens(fd_, times);
  }
  {
    TreeLock lock(*files_);
    files_->Opens().Remove(slot_);
  }
  ::close(fd_);
}

// For changes made through the descriptor from outside, such as the truncation in CreateFile;
// Write and SetEnd set the mark themselves.
void FileObject::MarkWritten() {
  std::lock_guard g(lock_);
  written_ = true;
}

BOOL FileObject::Read(void* buffer, DWORD size, DWORD* read) {
  if (read) *read = 0;
  if (!(access_ & GENERIC_READ)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  // Held over the whole loop, so that another thread's read, write or seek on this handle cannot
  // move the shared position between two partial reads.
  std::lock_guard g(lock_);
  DWORD done = 0;
  auto* p = static_cast<char*>(buffer);
  while (done < size) {
    ssize_t n = ::read(fd_, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // On an error the count still tells how many bytes arrived before it.
      if (read) *read = done;
      SetLastError(ErrorFromErrno(errno));
      return 0;
    }
    if (n == 0) break;  // end of the file: a short read
    done += static_cast<DWORD>(n);
  }
  if (read) *read = done;
  return 1;
}

BOOL FileObject::Write(const void* buffer, DWORD size, DWORD* written) {
  if (written) *written = 0;
  if (!(access_ & GENERIC_WRITE)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  std::lock_guard g(lock_);
  // Set before the first byte goes out, so a write that fails halfway still gets its last-write
  // time corrected on close.
  written_ = true;
  DWORD done = 0;
  auto* p = static_cast<const char*>(buffer);
  while (done < size) {
    ssize_t n = ::write(fd_, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A full disk leaves what was written and says how much.
      if (written) *written = done;
      SetLastError(n == 0 ? ERROR_DISK_FULL : ErrorFromErrno(errno));
      return 0;
    }
    done += static_cast<DWORD>(n);
  }
  if (written) *written = done;
  return 1;
}

// Works out the target and checks it before moving, so a refused seek leaves the position where it
// was. A target past the end is allowed; the file grows only when something is written there or
// SetEnd is called.
DWORD FileObject::Seek(LONG distance, LONG* distance_high, DWORD method) {
  // With a high part the two halves form one signed 64-bit number: high -1 and low -10 give -10.
  // Without one the low part is signed by itself, so it reaches 2 GB either way. The casts through
  // unsigned types keep the low half's sign from spreading into the high half.
  std::int64_t move = distance_high
                          ? static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(*distance_high)) << 32) |
                                                      static_cast<std::uint32_t>(distance))
                          : static_cast<std::int64_t>(distance);
  std::lock_guard g(lock_);
  std::int64_t base;
  switch (method) {
    case FILE_BEGIN: base = 0; break;
    case FILE_CURRENT: base = ::lseek(fd_, 0, SEEK_CUR); break;
    case FILE_END: {
      struct stat st;
      base = ::fstat(fd_, &st) == 0 ? st.st_size : -1;
      break;
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_SET_FILE_POINTER;
  }
  // Only a failed lseek or fstat gives a negative base.
  if (base < 0) {
    SetLastError(ErrorFromErrno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  if (move < 0 && base + move < 0) {  // base >= 0: no overflow
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  // Compared by subtraction because base + move could overflow, which is undefined for signed
  // numbers.
  if (move > 0 && base > INT64_MAX - move) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  const std::int64_t pos = base + move;
  // Without a high part the caller has no way to receive a position above 32 bits.
  if (distance_high == nullptr && pos > 0xFFFFFFFFll) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (::lseek(fd_, pos, SEEK_SET) < 0) {
    SetLastError(ErrorFromErrno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  // The new position goes back in two halves: 0x100000005 gives a high part of 1 and returns 5.
  if (distance_high) *distance_high = static_cast<LONG>(static_cast<std::uint64_t>(pos) >> 32);
  SetLastError(ERROR_SUCCESS);  // 0xFFFFFFFF may be a real low part
  return static_cast<DWORD>(pos);
}

DWORD FileObject::Size(DWORD* size_high) {
  struct stat st;
  if (::fstat(fd_, &st) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return 0xFFFFFFFF;
  }
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size_high) *size_high = static_cast<DWORD>(size >> 32);
  // A file of 4294967295 bytes has the same low part as the failure value, so the caller needs the
  // last error to tell them apart.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

// Cuts or extends the file to the current position, which is only read here and does not move. The
// lock keeps it from changing between the lseek and the ftruncate.
BOOL FileObject::SetEnd() {
  if (!(access_ & GENERIC_WRITE)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  std::lock_guard g(lock_);
  off_t pos = ::lseek(fd_, 0, SEEK_CUR);
  if (pos < 0 || ::ftruncate(fd_, pos) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return 0;
  }
  written_ = true;
  return 1;
}

BOOL FileObject::Flush() {
  if (::fsync(fd_) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return 0;
  }
  return 1;
}

namespace {

std::uint64_t FileTimeOf(const struct statx_timestamp& t) {
  return FileTimeValue(FileTimeFromUnix(t.tv_sec, t.tv_nsec));
}

// Not every file system records a birth time. The mask tells whether the field was filled in;
// without this check a zero field would pass for a real date.
std::optional<std::uint64_t> BirthOf(const struct statx& sx) {
  if (!(sx.stx_mask & STATX_BTIME)) return std::nullopt;
  return FileTimeOf(sx.stx_btime);
}

}  // namespace

// Asks the descriptor, not the name, so the times are those of the file that is open. The
// attribute table is consulted only when the creation time is wanted.
BOOL FileObject::GetTimes(FILETIME* creation, FILETIME* last_access, FILETIME* last_write) {
  struct statx sx {};
  if (::statx(fd_, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return 0;
  }
  if (last_access) *last_access = MakeFileTime(FileTimeOf(sx.stx_atime));
  if (last_write) *last_write = MakeFileTime(FileTimeOf(sx.stx_mtime));
  if (creation) {
    const StoredEntry stored = files_->Index().EntryOf(dir_, name_);
    *creation = MakeFileTime(ShownCreation(stored, BirthOf(sx), FileTimeOf(sx.stx_mtime)));
  }
  return 1;
}

BOOL FileObject::SetTimes(const FILETIME* creation, const FILETIME* last_access, const FILETIME* last_write) {
  if (!(access_ & GENERIC_WRITE)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  // Must come before futimens: the creation time shown so far can depend on the old last-write
  // time, which that call replaces.
  struct statx before {};
  const bool times_known = ::statx(fd_, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &before) == 0;
  {
    std::lock_guard g(lock_);
    // A time whose pointer is null stays as it is on the host.
    timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
    if (last_access) times[0] = ToTimespec(*last_access);
    if (last_write) times[1] = ToTimespec(*last_write);
    if (::futimens(fd_, times) != 0) {
      SetLastError(ErrorFromErrno(errno));
      return 0;
    }
    // Clears the mark so that the destructor does not replace the given time with the current one.
    // A later write through this handle sets it again.
    if (last_write) written_ = false;  // the time set stays
  }
  // A new last-access time has no bearing on the creation time shown, so the table is left alone.
  if (!creation && !last_write) return 1;
  if (!times_known) {
    SetLastError(ErrorFromErrno(errno));
    return 0;
  }
  // The creation time to show from now on: the one given, else the one shown
  // so far (which a new last-write time must not move). The table keeps it
  // only where the file would not show it by itself.
  TreeLock lock(*files_);
  FolderIndex& index = files_->Index();
  const StoredEntry stored = index.EntryOf(dir_, name_);
  const std::optional<std::uint64_t> birth = BirthOf(before);
  const std::uint64_t old_write = FileTimeOf(before.stx_mtime);
  const std::uint64_t new_write = last_write ? FileTimeValue(*last_write) : old_write;
  const std::uint64_t shown = creation ? FileTimeValue(*creation) : ShownCreation(stored, birth, old_write);
  StoredEntry next = stored;
  // Tries the entry without a stored time first. With birth 100 and last write 200 the file shows
  // 100; setting the last write to 50 alone would make it show 50, so 100 is stored. Setting both
  // creation and last write to 50 shows 50 by itself, and nothing is stored.
  next.creation = 0;
  if (ShownCreation(next, birth, new_write) != shown) next.creation = shown;
  if (!index.SetEntries(dir_, {{name_, next}})) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  return 1;
}

// Takes no TreeLock itself; CreateFile holds it around the call, which keeps the share check and
// the registration together. Null means failure with the last error set.
std::shared_ptr<FileObject> OpenTreeFile(const std::shared_ptr<TerminalFiles>& files, const Resolved& entry,
                                         DWORD access, DWORD share, int create_flags) {
  // Non-blocking so that no special file put in a file's place can hold the
  // open up; a regular file reads and writes the same either way.
  int flags = O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | create_flags;
  if ((access & GENERIC_READ) && (access & GENERIC_WRITE))
    flags |= O_RDWR;
  else if (access & GENERIC_WRITE)
    flags |= O_WRONLY;
  else
    flags |= O_RDONLY;
  // A new file is made under the entry's own name, an existing one is opened where the entry's
  // target lies.
  const bool create = (create_flags & O_CREAT) != 0;
  const HostFolder& folder = create ? entry.parent : entry.target_parent;
  const std::string& name = create ? entry.host_name : entry.target_name;
  int fd = ::openat(folder.Fd(), name.c_str(), flags, 0666);
  if (fd < 0) {
    // ELOOP is how O_NOFOLLOW reports a symbolic link in the last component.
    SetLastError(errno == EEXIST ? ERROR_FILE_EXISTS : errno == ELOOP ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno));
    return nullptr;
  }
  // A file made here goes again when it cannot be kept open.
  auto fail = [&](DWORD err) -> std::shared_ptr<FileObject> {
    ::close(fd);
    // Relies on O_EXCL coming with O_CREAT, as CreateNew passes it: the file is then sure to have
    // been made by this call.
    if (create) ::unlinkat(folder.Fd(), name.c_str(), 0);
    SetLastError(err);
    return nullptr;
  };
  struct stat st;
  // Checked on the open descriptor, so the answer holds for what was really opened, even if the
  // name has changed hands since Resolve.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return fail(ERROR_ACCESS_DENIED);
  OpenTable& opens = files->Opens();
  // Sharing goes by device and inode, so two names that lead to the same host file are checked
  // against each other.
  if (DWORD err = opens.CheckShare(st.st_dev, st.st_ino, access, share); err != 0) return fail(err);
  OpenSlot slot;
  if (!opens.Add(st.st_dev, st.st_ino, access, share, &slot)) return fail(ERROR_TOO_MANY_OPEN_FILES);
  if (create) files->Index().NamesChanged(folder, {name}, {});
  // The object is given the entry's own folder and name, not the target's, because its creation
  // time is kept in that folder's table. From here on it owns fd and slot.
  return std::make_shared<FileObject>(files, fd, access, slot, entry.parent, entry.host_name);
}

}  // namespace ce
