// Frames through an imager hardware layer: the driver loads the layer that
// fits the terminal's sensor and drives its exports in this order.
//
// Start: the revision (start-up; 0 is a layer that did not start), the
// property query and the scan geometry, power-on (kind 0), the exposure
// table written to the sensor over I2C and read back, on the MT9V022 engine
// a loopback through its PSoC, both callbacks registered, line-data and
// vsync processing started and enabled, one wait for a vsync, both scan
// spaces reserved and bound to address space of the driver's own
// (VirtualAlloc), and the sensor powered down until it is needed.
//
// Frames: a capture powers the sensor up and the layer streams: at every
// vsync the driver's callback arms the scan space that is not being filled,
// so that each frame lands whole in one space while the other keeps the
// frame before. The callback copies a whole frame that a capture waits for
// out of its space at once: it runs while the board holds the sensor in its
// blanking for the interrupt, so the DMA channel writes no line into any
// buffer while the driver reads one. A fresh frame is one that began after
// the capture was asked for; the following frames of a read take the newest
// frame not yet handed out, one each vsync. When no capture has come for a
// while, the driver asks for a power-down at the next frame boundary. The
// line-data callback follows the rows of the frame being transferred.
//
// Suspend: power-off and suspend; resume: power-on of kind 1. Stop: a
// synchronized power-down, vsync and line-data processing stopped, the
// spaces unbound and freed, the lights off, power-off.
//
// A layer call that faults is reported as a failure of the engine; it does
// not take the device host down.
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
