// Frames through an imager hardware layer: the driver loads the layer that
// fits the terminal's sensor, powers the imager, starts vsync processing,
// binds a scan space's frame buffer to memory of its own and, for each frame,
// arms a capture and waits for the frame to arrive by the layer's transfer.
//
// The layer's exports are found by name; every name ends in the sensor name
// ("MT9V022" or "ICMedia"). The calls the driver makes, with the types it
// passes (32-bit values, a pointer for the bound memory):
//
//   int   GetHardwareDllRevision<S>(void)
//   BOOL  ImagerPowerOnAndResumeMT9V022(DWORD kind) / ImagerPowerOnICMedia(DWORD kind)
//   BOOL  ImagerPowerOffAndSuspendMT9V022(void)     / ImagerPowerOffICMedia(void)
//   BOOL  ImagerPowerUp<S>(void), ImagerPowerDown<S>(void)
//   BOOL  RegisterVsyncNotification<S>(void (*callback)(void))
//   BOOL  InitializeVsyncProcessing<S>(void), DeinitializeVsyncProcessing<S>(void)
//   BOOL  EnableVsyncProcessing<S>(void), DisableVsyncProcessing<S>(void)
//   DWORD AllocatePhysicalScanSpace<S>(void)
//   BOOL  FreePhysicalScanSpace<S>(DWORD space)
//   BOOL  BindPhysicalMemoryToVirtualMemory<S>(DWORD space, void* address)
//   BOOL  UnbindPhysicalMemoryFromVirtualMemory<S>(DWORD space, void* address)
//   DWORD InitCapture<S>(DWORD space)          (2 when armed)
//   BOOL  IllumOn<S>, IllumOff<S>, AimOn<S>, AimOff<S> (void)
//
// A frame is complete at the second vsync callback after the capture was
// armed (the first starts the transfer).
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "frame_source.h"

namespace ce::scan {

struct LayerModule {
  std::string name;                                   // the library, e.g. "snsmt9v022hw"
  std::function<void*(const std::string&)> resolve;   // an export by name, or null
  std::function<void()> release;                      // unloads the library
};

std::unique_ptr<FrameSource> MakeLayerSource(LayerModule module);

}  // namespace ce::scan
