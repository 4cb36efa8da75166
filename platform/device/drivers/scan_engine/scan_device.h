// The imaging engine device behind `SCN1:`: one per loaded driver, shared by
// every open of it. When it is made it chooses its frame source from the
// terminal's board (terminal.conf `imager.sensor`: "mt9v022", the default, or
// "icmedia" load the imager hardware layer for that sensor; "none" takes
// frames straight from the scene); it brings the engine up on the first
// connect, publishes captured frames to the frame store and records what it
// was told. Around a suspend of the terminal it powers the imager off and on
// again.
#pragma once
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ce/scan_engine.h"
#include "frame_source.h"
#include "layer_source.h"

namespace ce::scan {

// Loads an imager hardware layer by library name; nullopt when it cannot.
using LayerOpener = std::function<std::optional<LayerModule>(const std::string& library)>;

// The layer library for a sensor name ("" for none, the scene; "?" for a
// sensor the board does not know).
std::string LayerLibraryForSensor(const std::string& sensor);

class ScanDevice;

// One open of the device; what it switched on is switched off when it closes.
struct ScanOpen {
  ScanDevice* device;
  bool lights = false;
  bool aimer = false;
  bool streaming = false;
};

class ScanDevice {
 public:
  // Chooses the frame source and loads its layer (through `opener`).
  ScanDevice(std::filesystem::path terminal_root, const LayerOpener& opener);
  ~ScanDevice();

  ScanOpen* Open();
  // The terminal suspends and resumes (the device manager's power calls).
  void PowerDown();
  void PowerUp();
  void Close(ScanOpen* open);
  // Carries out one control code; FALSE with the last error set on failure.
  BOOL IoControl(ScanOpen* open, DWORD code, const void* in, DWORD in_size, void* out, DWORD out_size,
                 DWORD* returned);

 private:
  bool EnsureStarted();
  void Record();
  BOOL Switch(ScanOpen* open, bool on, bool (FrameSource::*change)(bool), bool ScanOpen::*by_open,
              DWORD ScanEngineState::*recorded);
  BOOL SetLights(ScanOpen* open, bool on);
  BOOL SetAimer(ScanOpen* open, bool on);

  std::mutex lock_;
  std::filesystem::path root_;
  std::unique_ptr<FrameSource> source_;
  std::atomic<FrameSource*> running_{nullptr};  // the source once it started (for the power calls)
  bool started_ = false;
  std::unique_ptr<FrameStore> store_;
  ScanEngineState state_{};
};

}  // namespace ce::scan
