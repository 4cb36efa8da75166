// A fresh temporary terminal for one test (ce::test::TempTerminal) whose
// file tree has the folders KIRP_MRL works in: \Windows, \FlashDisk, \Temp.
#pragma once
#include "ce/testing/temp_terminal.h"

namespace kirp {

class ScratchTerminal : public ce::test::TempTerminal {
 public:
  ScratchTerminal();
};

}  // namespace kirp
