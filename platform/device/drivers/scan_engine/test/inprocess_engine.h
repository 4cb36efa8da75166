// Test support: serves `SCN1:` inside the test process by loading the built
// ScanEngine driver library and calling its entry points, as the device
// manager does in a device host. The terminal must be chosen first
// (Terminal::SetCurrent).
#pragma once
#include "ce/stream_driver.h"

namespace ce::scan {

class InProcessScanEngine {
 public:
  InProcessScanEngine();
  ~InProcessScanEngine();
  InProcessScanEngine(const InProcessScanEngine&) = delete;
  InProcessScanEngine& operator=(const InProcessScanEngine&) = delete;

  bool Running() const { return device_ != 0; }

 private:
  void* library_ = nullptr;
  DriverContext device_ = 0;
};

}  // namespace ce::scan
