/*
 * Derives the working paths from the program's own file path; one without a backslash gives an
 * empty program folder, so the temporary folder becomes "\$MirrelTmp".
 */
#include "mirrel/paths.h"

namespace mirrel {

Paths MakePaths(std::u16string_view program_file) {
  Paths p;
  const std::size_t cut = program_file.rfind(u'\\');
  p.program_folder = std::u16string(program_file.substr(0, cut == std::u16string_view::npos ? 0 : cut));
  p.temp = p.program_folder + u"\\$MirrelTmp";
  p.script = p.temp + u"\\$Script.$$$";
  p.registry_dump = p.temp + u"\\$CopyStart.$$$";
  p.database_dump = p.temp + u"\\$DBStart.$$$";
  p.transfer_program = p.program_folder + u"\\KIRP_MRL.exe";
  return p;
}

}  // namespace mirrel
