/*
 * Models three bus devices as state machines fed one byte at a time. Start decides what the next
 * byte means, and each Write or Read then handles one byte and moves the state on. Register
 * numbers are bytes indexing 256-entry arrays, so counting on from 0xFF wraps to 0 and stays in
 * range.
 */
#include "sensor_devices.h"

namespace ce::board {

void Mt9v022Sensor::Reset() {
  registers_.fill(0);
  // The sensor's values after power-up (those the engine looks at).
  registers_[0x00] = kMt9v022ChipVersion;
  registers_[0x01] = 0x0001;  // column start
  registers_[0x02] = 0x0004;  // row start
  registers_[0x03] = 0x01E0;  // window height
  registers_[0x04] = 0x02F0;  // window width
  registers_[0x05] = 0x005E;  // horizontal blanking
  registers_[0x06] = 0x002D;  // vertical blanking
  registers_[0x07] = 0x0388;  // chip control
  registers_[0x0B] = 0x01E0;  // shutter width
  registers_[0xAF] = 0x0003;  // automatic exposure and gain
  pointer_ = 0;
  phase_ = 0;
}

// A read has no register number byte, so it begins at the high byte and keeps the pointer from the
// last write.
void Mt9v022Sensor::Start(bool read) { phase_ = read ? 1 : 0; }

// Writing 0x0B, 0x01, 0xE0 selects register 0x0B, holds the high byte, then stores 0x01E0 and
// moves to 0x0C.
void Mt9v022Sensor::Write(BYTE byte) {
  if (phase_ == 0) {
    pointer_ = byte;
    phase_ = 1;
    return;
  }
  if (phase_ % 2 == 1) {
    high_ = byte;
  } else {
    registers_[pointer_] = static_cast<WORD>((high_ << 8) | byte);
    if (pointer_ == 0x00) registers_[0x00] = kMt9v022ChipVersion;  // read-only
    ++pointer_;
  }
  ++phase_;
}

BYTE Mt9v022Sensor::Read() {
  const WORD v = registers_[pointer_];
  const bool high = phase_ % 2 == 1;
  ++phase_;
  if (!high) ++pointer_;
  return static_cast<BYTE>(high ? v >> 8 : v);
}

void PsocController::Reset() {
  run_.fill(0);
  length_ = 0;
  at_ = 0;
  writing_ = false;
}

// Only a write drops the stored run; a read rewinds it, so it can be fetched repeatedly.
void PsocController::Start(bool read) {
  at_ = 0;
  writing_ = !read;
  if (writing_) length_ = 0;
}

void PsocController::Write(BYTE byte) {
  // Bytes beyond the 255th are dropped.
  if (length_ < static_cast<int>(run_.size())) run_[length_++] = byte;
}

BYTE PsocController::Read() { return at_ < length_ ? run_[at_++] : 0; }

void IcMediaSensor::Reset() {
  registers_.fill(0);
  registers_[0x00] = 0x80;  // control: output enabled
  pointer_ = 0;
  pointer_next_ = false;
}

void IcMediaSensor::Start(bool read) { pointer_next_ = !read; }

void IcMediaSensor::Write(BYTE byte) {
  if (pointer_next_) {
    pointer_ = byte;
    pointer_next_ = false;
    return;
  }
  registers_[pointer_++] = byte;
}

BYTE IcMediaSensor::Read() { return registers_[pointer_++]; }

}  // namespace ce::board
