// Test support: one imager hardware layer loaded by name as the engine
// driver loads it, in a fresh terminal with the simulated board's sensor,
// its exports found by name, the test's thread in kernel mode (the power
// calls reach the clock enables at their fixed address).
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "ce/board.h"
#include "ce/imager_board.h"
#include "ce/module.h"
#include "ce/register_access.h"
#include "ce/testing/temp_terminal.h"
#include "ce/types.h"

namespace imager::testing {

using ce::BOOL;
using ce::BYTE;
using ce::DWORD;

class LayerFixture {
 public:
  // `library`: "snsmt9v022hw" or "SNSICMediaHW"; `sensor`: the board's.
  LayerFixture(const std::string& library, const std::string& sensor);
  ~LayerFixture();

  bool Loaded() const { return module_ != nullptr; }
  bool Mt9v022() const { return mt9v022_; }
  // The export `base` + the layer's suffix (or the full name).
  template <class Fn>
  Fn Export(const std::string& base) const {
    return reinterpret_cast<Fn>(Resolve(base));
  }
  void* Resolve(const std::string& base) const;

  BOOL Call(const std::string& base) const { return Export<BOOL (*)()>(base)(); }
  int Revision() const { return Export<int (*)()>("GetHardwareDllRevision")(); }
  BOOL PowerOn(DWORD kind) const;
  BOOL PowerOff() const;

  // The board as the terminal's other processes see it.
  ce::board::ImagerBoardState Board() const;
  // A register of the board, read at its fixed kernel address.
  DWORD Register(DWORD kernel_address) const;
  void SetRegister(DWORD kernel_address, DWORD value) const;

  ce::test::TempTerminal term;
  std::shared_ptr<ce::board::Board> board;

 private:
  ce::HMODULE module_ = nullptr;
  bool mt9v022_ = false;
  BOOL kernel_was_ = 0;
};

}  // namespace imager::testing
