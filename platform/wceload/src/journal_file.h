// The journal file of the installation in progress and the file steps that
// undoing and finishing it share.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal_records.h"

namespace ce::journal {

bool Exists(std::u16string_view path);

// The records of the journal, or nullopt when there is none (or its header
// was cut short).
std::optional<std::vector<Record>> ReadRecords();
// The number of records of a journal that is open (there, and not
// committed); nullopt when no installation is in progress.
std::optional<std::size_t> OpenRecordCount();
// Appends one record and flushes it; false when it cannot be written whole.
bool Append(std::string_view kind, const std::vector<std::string>& fields);

// A free name beside `path` for its old copy while record `n` is undoable.
std::u16string AsideName(std::u16string_view path, std::size_t n);
// Deletes a file; one that is open (a running program's image) is moved into
// the work folder first, where the next installation's start deletes it.
void RemoveFile(std::u16string_view path);
// Deletes every file of the work folder but the journal.
void EmptyWorkFolder();

}  // namespace ce::journal
