/*
 * Keeps a list of working files on disk so that a run that was cut off can be tidied up by the
 * next one. Claim takes a system-wide mutex, loads the old list, repairs what it describes and
 * only then makes the journal available through Active. Later changes go to entries_ first and are
 * then written out as a complete new state. A small state overwrites the start of a file that
 * stays open; a larger one is written to a second file and moved over the journal.
 */
#include "kirp/recovery_journal.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "ce/file.h"
#include "ce/last_error.h"
#include "ce/sync.h"
#include "kirp/file_access.h"
#include "kirp/name_compare.h"

namespace kirp {

namespace {

constexpr const char16_t* kOwnerMutex = u"KIRP_MRL recovery journal";
constexpr const char* kJournalTemp = "\\Windows\\KIRP_MRL.JN$";
constexpr ce::DWORD kJournalMax = 64 * 1024;
constexpr std::size_t kWholeWriteMax = 4096;  // one page: a write of it at the start is never cut
constexpr std::string_view kEndLine = "E";

// Null until Claim has finished its repairs, and again once that journal is destroyed; the pointer
// does not own the object.
std::atomic<RecoveryJournal*> g_active{nullptr};

// Empty fields are kept: "R", a working name, a target, nothing and "20" still make five fields,
// which is how an entry without earlier attributes survives reading.
std::vector<std::string> Fields(std::string_view line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    fields.emplace_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

std::string Hex(ce::DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(value));
  return text;
}

std::optional<ce::DWORD> Attributes(std::string_view path) {
  ce::DWORD attributes = 0;
  if (GetAttributes(path, &attributes) != 0) return std::nullopt;
  return attributes;
}

std::optional<std::string> ReadWhole(std::string_view path) {
  ce::HANDLE h = nullptr;
  if (OpenExisting(path, ce::GENERIC_READ, &h) != 0) return std::nullopt;
  // One read takes at most kJournalMax bytes; the text is then cut to what arrived.
  std::string text(kJournalMax, '\0');
  ce::DWORD got = 0;
  const bool read = ReadBytes(h, text.data(), kJournalMax, &got) == 0;
  CloseFile(h);
  if (!read) return std::nullopt;
  text.resize(got);
  return text;
}

}  // namespace

std::unique_ptr<RecoveryJournal> RecoveryJournal::Claim() {
  const ce::HANDLE owner = ce::CreateMutex(0, kOwnerMutex);
  if (owner == nullptr) return nullptr;
  // A wait of zero never blocks: while another owner holds the mutex, Claim gives nothing. An
  // abandoned mutex means that the last owner ended without releasing it, and the wait still
  // grants ownership, so a run after a crash can go on to the repairs.
  const ce::DWORD taken = ce::WaitForSingleObject(owner, 0);
  if (taken != ce::WAIT_OBJECT_0 && taken != ce::WAIT_ABANDONED) {
    ce::CloseHandle(owner);
    return nullptr;
  }
  std::unique_ptr<RecoveryJournal> journal(new RecoveryJournal(owner));
  journal->Load();
  journal->PutRight();
  // Published last, so that nobody enters a new working file while the old entries are still being
  // deleted.
  g_active = journal.get();
  return journal;
}

RecoveryJournal::RecoveryJournal(ce::HANDLE owner) : owner_(owner) {}

RecoveryJournal::~RecoveryJournal() {
  RecoveryJournal* self = this;
  // Clears the pointer only if it still names this journal.
  g_active.compare_exchange_strong(self, nullptr);
  CloseFile();
  // The handle is closed before the file is deleted. If entries remain, the file stays for the
  // next run.
  if (entries_.empty()) RemoveFile();
  // Given up after the file work, so that another run cannot claim the journal while this one is
  // still using it.
  ce::ReleaseMutex(owner_);
  ce::CloseHandle(owner_);
}

RecoveryJournal* RecoveryJournal::Active() { return g_active.load(); }

void RecoveryJournal::Load() {
  const auto text = ReadWhole(kJournalPath);
  if (!text) return;
  std::size_t start = 0;
  while (start < text->size()) {
    std::size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    const std::string_view line = std::string_view(*text).substr(start, end - start);
    if (line == kEndLine) break;  // what follows is left from a longer state
    const auto fields = Fields(line);
    start = end + 1;
    // A line of any other shape is passed over, and reading goes on with the next.
    if (fields.size() == 2 && fields[0] == "W" && !fields[1].empty()) {
      entries_.push_back({fields[1], {}, std::nullopt, 0});
    } else if (fields.size() == 5 && fields[0] == "R" && !fields[1].empty() && !fields[2].empty()) {
      Entry entry{fields[1], fields[2], std::nullopt, static_cast<ce::DWORD>(std::strtoul(fields[4].c_str(), nullptr, 16))};
      // An empty field leaves `before` unset, and PutRight then does not touch the attributes of a
      // target still waiting for its replacement.
      if (!fields[3].empty()) entry.before = static_cast<ce::DWORD>(std::strtoul(fields[3].c_str(), nullptr, 16));
      entries_.push_back(std::move(entry));
    }
  }
}

void RecoveryJournal::PutRight() {
  DeletePath(kJournalTemp);
  std::vector<Entry> left;
  for (const Entry& entry : entries_) {
    // Whether the working file still exists tells how far the run came: it disappears from its own
    // name at the moment it takes the target's place.
    const bool working_there = Attributes(entry.working).has_value();
    bool done = true;
    if (working_there) {
      // Not in its place: the target (if any) is the old file.
      SetAttributes(entry.working, ce::FILE_ATTRIBUTE_NORMAL);
      // The attributes are cleared just before because a read-only file cannot be deleted.
      done = DeletePath(entry.working) == 0;
      if (!entry.target.empty() && entry.before && Attributes(entry.target)) SetAttributes(entry.target, *entry.before);
    } else if (!entry.target.empty() && Attributes(entry.target)) {
      // The file took its place but the run may have ended before its attributes followed, so they
      // are set now; repeating this does no harm.
      SetAttributes(entry.target, entry.after);
    }
    // A file that could not be deleted keeps its entry, so the next run tries again.
    if (!done) left.push_back(entry);
  }
  entries_ = std::move(left);
  Write();
}

bool RecoveryJournal::Set(Entry entry) {
  for (Entry& e : entries_) {
    // There is one entry for each working name, compared without case, so EnterReplacing takes
    // over the entry that Enter made earlier.
    if (EqualNoCase(e.working, entry.working) == 0) {
      if (e.working == entry.working && e.target == entry.target && e.before == entry.before && e.after == entry.after)
        return true;  // already written so
      e = std::move(entry);
      return Write();
    }
  }
  entries_.push_back(std::move(entry));
  return Write();
}

bool RecoveryJournal::Enter(std::string_view working) { return Set({std::string(working), {}, std::nullopt, 0}); }

bool RecoveryJournal::EnterReplacing(std::string_view working, std::string_view target,
                                     std::optional<ce::DWORD> before, ce::DWORD after) {
  return Set({std::string(working), std::string(target), before, after});
}

void RecoveryJournal::Remove(std::string_view working) {
  const auto before = entries_.size();
  std::erase_if(entries_, [&](const Entry& e) { return EqualNoCase(e.working, working) == 0; });
  // An unknown name costs no write.
  if (entries_.size() != before) Write();
}

std::vector<std::string> RecoveryJournal::WorkingFiles() const {
  std::vector<std::string> files;
  for (const Entry& e : entries_) files.push_back(e.working);
  return files;
}

bool RecoveryJournal::Write() {
  // With the file open, an empty list is written as just the end line, which avoids deleting and
  // creating the file around each working copy; the destructor deletes it in the end.
  if (entries_.empty() && file_ == nullptr) return RemoveFile();
  std::string text;
  for (const Entry& e : entries_) {
    if (e.target.empty()) {
      text += "W\t" + e.working + "\n";
    } else {
      text += "R\t" + e.working + "\t" + e.target + "\t" + (e.before ? Hex(*e.before) : "") + "\t" + Hex(e.after) + "\n";
    }
  }
  text += std::string(kEndLine) + "\n";
  return text.size() <= kWholeWriteMax ? WriteInPlace(text) : WriteBeside(text);
}

// The file is not shortened. Going from entries a and b to a alone writes 6 bytes over 10 and
// leaves "b" and the old end line behind; Load stops at the new end line before reaching them.
bool RecoveryJournal::WriteInPlace(const std::string& text) {
  if (file_ == nullptr) {
    auto path = ToPlatformPath(kJournalPath);
    if (!path) return false;
    // OPEN_ALWAYS keeps the contents of an existing journal, so the old state stands until the
    // write below.
    const ce::HANDLE h =
        ce::CreateFile(*path, ce::GENERIC_READ | ce::GENERIC_WRITE, ce::FILE_SHARE_READ, ce::OPEN_ALWAYS, 0);
    if (!ce::IsValidHandle(h)) return false;
    file_ = h;
  }
  ce::DWORD written = 0;
  if (SeekFile(file_, 0, ce::FILE_BEGIN) != 0 ||
      WriteBytes(file_, text.data(), static_cast<ce::DWORD>(text.size()), &written) != 0 || written != text.size()) {
    // Closing makes the next Write open the file afresh.
    CloseFile();
    return false;
  }
  return true;
}

bool RecoveryJournal::WriteBeside(const std::string& text) {
  // The journal must not be held open here, or the move at the end could not replace it.
  CloseFile();
  ce::HANDLE h = nullptr;
  if (CreateForWrite(kJournalTemp, ce::FILE_ATTRIBUTE_NORMAL, &h) != 0) return false;
  ce::DWORD written = 0;
  const bool whole = WriteBytes(h, text.data(), static_cast<ce::DWORD>(text.size()), &written) == 0 &&
                     written == text.size();
  // A failed close counts as a failed write. Until the move, the old journal is untouched, so a
  // failure here loses nothing already recorded.
  if (kirp::CloseFile(h) != 0 || !whole) {
    DeletePath(kJournalTemp);
    return false;
  }
  auto from = ToPlatformPath(kJournalTemp);
  auto to = ToPlatformPath(kJournalPath);
  return from && to && ce::MoveFileOver(*from, *to);
}

void RecoveryJournal::CloseFile() {
  if (file_ == nullptr) return;
  kirp::CloseFile(file_);
  file_ = nullptr;
}

bool RecoveryJournal::RemoveFile() {
  ce::DWORD ignored = 0;
  // A journal that is not there counts as removed.
  return GetAttributes(kJournalPath, &ignored) != 0 || DeletePath(kJournalPath) == 0;
}

}  // namespace kirp
