/*
 * Creates the three folders once the base terminal has been constructed.
 */
#include "kirp/scratch_terminal.h"

#include "ce/file.h"

namespace kirp {

ScratchTerminal::ScratchTerminal() {
  for (const char16_t* folder : {u"\\Windows", u"\\FlashDisk", u"\\Temp"}) ce::CreateDirectory(folder);
}

}  // namespace kirp
