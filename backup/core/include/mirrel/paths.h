// The paths of a run, formed once from the program's own file: its folder,
// the temporary folder $MirrelTmp there with the script and the two dumps,
// and the transfer program beside it.
#pragma once
#include <string>
#include <string_view>

namespace mirrel {

struct Paths {
  std::u16string program_folder;    // up to the program file's last "\" (not included)
  std::u16string temp;              // program folder + "\$MirrelTmp"
  std::u16string script;            // temp + "\$Script.$$$"
  std::u16string registry_dump;     // temp + "\$CopyStart.$$$"
  std::u16string database_dump;     // temp + "\$DBStart.$$$"
  std::u16string transfer_program;  // program folder + "\KIRP_MRL.exe"
};

Paths MakePaths(std::u16string_view program_file);

}  // namespace mirrel
