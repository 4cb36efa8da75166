// Where the imaging engine driver's frames come from: straight from the scene
// in front of the imager, or through an imager hardware layer's capture path.
#pragma once
#include <string>

#include "ce/gray_image.h"

namespace ce::scan {

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // Brings the imager up; false (with the reason) when it does not answer.
  virtual bool Start(std::string* why) = 0;
  // One 640 x 480 frame, valid until the next capture; null when the capture failed.
  virtual const GrayImage* Capture(bool illumination) = 0;
  virtual bool Lights(bool on) = 0;
  virtual bool Aimer(bool on) = 0;
  virtual void Stop() = 0;
  virtual std::string Name() const = 0;
};

}  // namespace ce::scan
