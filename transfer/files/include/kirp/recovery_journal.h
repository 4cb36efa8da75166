// What a run keeps so that the next run puts right what a run that was cut
// off (killed, or its terminal switched off) left behind.
//
// Every working file that a run makes beside a file (the file being received
// before it takes its target's place, the copy a target is appended to, the
// appended data, the work copy of a moved file) is entered in the journal
// before it is made and taken out once it is gone or in its place; a working
// file about to take a target's place is entered with the attributes the
// target is to have again if the run is cut off before, and those it is to
// have after. A name always holds either its old file or the whole new one
// (the platform puts a file in its place in one step), so what a cut-off run
// can leave is working files and attributes half set: the run that claims
// the journal next deletes every working file it names and gives each target
// its attributes.
//
// The journal is the file \Windows\KIRP_MRL.JNL. A run keeps it open from
// its first entry to its end, and each change rewrites it whole from its
// start in one write, its entries followed by an end line "E" (what stands
// behind that line is left from a longer state): a write of at most one page
// at the file's start is made whole or not at all, however the process ends.
// A longer state is written beside it (\Windows\KIRP_MRL.JN$) and put in
// its place. The file goes once it names nothing and its run ends (or, at a
// claim, once what it named is put right). One run at a time owns it: the
// owner holds the named mutex "KIRP_MRL recovery journal", which a run that
// ends, however it ends, lets go. Where no run owns it (the tests of single
// engine operations, a second run in one terminal) working files are made
// without an entry.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ce/handle.h"
#include "ce/types.h"

namespace kirp {

inline constexpr const char* kJournalPath = "\\Windows\\KIRP_MRL.JNL";

class RecoveryJournal {
 public:
  // Claims the terminal's journal for this process's run and puts right what
  // it names; null when another run owns it.
  static std::unique_ptr<RecoveryJournal> Claim();
  ~RecoveryJournal();
  RecoveryJournal(const RecoveryJournal&) = delete;
  RecoveryJournal& operator=(const RecoveryJournal&) = delete;

  // The journal that this process's run owns, or null.
  static RecoveryJournal* Active();

  // A working file that is about to be made (or replaced: its entry changes).
  // False when the journal could not be written.
  bool Enter(std::string_view working);
  // A whole working file about to take the place of `target`, which has or is
  // to have again `before` (nothing: no target) and is to have `after`.
  bool EnterReplacing(std::string_view working, std::string_view target, std::optional<ce::DWORD> before,
                      ce::DWORD after);
  // The working file is gone or in its place.
  void Remove(std::string_view working);

  // The working files that the journal names (for tests).
  std::vector<std::string> WorkingFiles() const;

 private:
  struct Entry {
    std::string working;
    std::string target;  // empty: a plain working file
    std::optional<ce::DWORD> before;
    ce::DWORD after = 0;
  };
  explicit RecoveryJournal(ce::HANDLE owner);
  void Load();
  void PutRight();
  bool Set(Entry entry);
  bool Write();
  bool WriteInPlace(const std::string& text);
  bool WriteBeside(const std::string& text);
  void CloseFile();
  bool RemoveFile();

  ce::HANDLE owner_;
  ce::HANDLE file_ = nullptr;  // the journal, open while the run writes it
  std::vector<Entry> entries_;
};

}  // namespace kirp
