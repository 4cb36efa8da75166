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
  // One 640 x 480 frame, valid until the next capture; null when the capture
  // failed. A fresh frame is one the sensor began after this call; a
  // following frame (the next of the same read) may be any frame not yet
  // handed out that began after the last one.
  virtual const GrayImage* Capture(bool illumination, bool fresh) = 0;
  virtual bool Lights(bool on) = 0;
  virtual bool Aimer(bool on) = 0;
  // Around a suspend of the terminal.
  virtual void Suspend() {}
  virtual void Resume() {}
  virtual void Stop() = 0;
  virtual std::string Name() const = 0;
  // Lines for people: what the imager is doing.
  virtual std::string Describe() { return "imager: " + Name(); }
};

}  // namespace ce::scan
