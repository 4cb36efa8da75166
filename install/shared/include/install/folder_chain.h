// Folder chains: a path made with each folder along it, and removed with
// each enclosing folder that is left empty; in an installation, journaled.
#pragma once
#include <string>

namespace install {

// Creates each folder along `path`, outermost first, then the path itself
// (a folder that exists is passed over).
void CreateFolderChain(const std::u16string& path);

// Removes the folder, then each enclosing folder in turn, shortest last; a
// removal that fails (not empty, missing) is passed over. The folders
// `stop_at` and above it are never removed (e.g. u"\\Temp": the chain ends
// below it); empty `stop_at` stops only at the root.
void RemoveFolderChain(const std::u16string& path, const std::u16string& stop_at);

}  // namespace install
