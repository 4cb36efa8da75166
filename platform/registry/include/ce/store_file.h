// The terminal's stores: the SQLite database files beside its file tree
// (registry.db and objectstore.db).
//
// A store that is damaged (random bytes, cut short, empty, a folder in its
// place) is refused before anything opens it for writing, with a message that
// names the file and what is wrong, so that nothing is ever written over what
// may still be saved from it. A store that is missing is no damage: a new
// terminal's stores are made by `termsim init`, and a store is made new (as a
// whole, so that no one ever finds it half made) the first time it is needed.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ce {

// The store files a terminal may have, whether they exist or not.
std::vector<std::filesystem::path> TerminalStoreFiles(const std::filesystem::path& terminal_root);

// What is wrong with the SQLite store file `file`, in words ("is empty (0
// bytes)", "is cut short: ..."), judged from the file itself without opening
// it as a database; nothing when it looks sound or does not exist.
std::optional<std::string> StoreFileProblem(const std::filesystem::path& file);

// One line "<file> <what is wrong>" for each store of the terminal that
// exists and is damaged; empty when all are sound.
std::vector<std::string> TerminalStoreProblems(const std::filesystem::path& terminal_root);

// Opens the current terminal's registry (making it when missing) and checks
// its database through and through: nothing when it is sound, else the line
// "<file> <what is wrong>". Registry calls of a process whose registry is
// damaged fail with ERROR_BADDB and write nothing.
std::optional<std::string> RegistryStoreProblem();

}  // namespace ce
