// The transfer script $Script.$$$: the list file that the sending KIRP_MRL
// reads (option /P), one "/SO" line per entry of the chosen file sets and,
// last, one for each dump; and the temporary files around it on both sides.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "mirrel/copy_result.h"
#include "mirrel/paths.h"
#include "mirrel/progress.h"

namespace mirrel {

// An entry of a file set that the transfer cannot carry, and why.
struct UncarriedEntry {
  enum class Why {
    kNoCodePageForm,  // its name has no form in the system code page
    kTooLong,         // its path (or its copy's) is over 254 characters
  };
  std::u16string path;
  Why why = Why::kTooLong;
};

// Writes the script: kCopyDone or kSendFailed (the script cannot be made, a
// line cannot be written, or an entry of a file set cannot be carried: that
// one is told in *uncarried when given).
CopyResult WriteTransferScript(const Paths& paths, const SelectionFlags& selection, Progress& progress,
                               std::optional<UncarriedEntry>* uncarried = nullptr);

// The line for one entry ("/SO", the path, the same path, CR LF; each path in
// double quotes when it holds a blank); nothing for a moved-aside file
// (".#$%"). A file of the start-up folder is first copied into the
// temporary folder and listed from there, so that the receiving tool, not
// the receiving KIRP_MRL, puts it in place. False when the path does not fit
// (more than 254 characters, or no form in the system code page).
bool ScriptLine(const Paths& paths, const std::u16string& path, std::string* line);

// The script, the dumps and every file of the temporary folder deleted, the
// folder removed: after a send, and before a receive (what a stopped receive
// left there).
void RemoveTemporaryFiles(const Paths& paths);
inline void CleanUpAfterSend(const Paths& paths) { RemoveTemporaryFiles(paths); }
// After a receive: the dumps deleted; every file of the temporary folder put
// into the start-up folder when the receive succeeded (a file there that
// cannot be replaced is first moved aside into \Windows, and put back should
// the new copy fail), then deleted; the folder removed. After a failed or
// cancelled receive nothing is put in place.
void PlaceStartupFiles(const Paths& paths, bool received);

}  // namespace mirrel
