// The devices of the imaging engine on the I2C bus: the MT9V022 sensor (8-bit
// register number, 16-bit values most significant byte first, the number
// kept for a read after a repeated start, counting on after each value), the
// engine's PSoC controller (runs of bytes: it answers a read with the last
// run written to it) and the IC Media sensor (8-bit registers and values).
#pragma once
#include <array>
#include <memory>

#include "i2c_unit.h"

namespace ce::board {

inline constexpr BYTE kMt9v022Address = 0x90 >> 1;
inline constexpr BYTE kPsocAddress = 0x80 >> 1;
inline constexpr BYTE kIcMediaAddress = 0x40 >> 1;

inline constexpr WORD kMt9v022ChipVersion = 0x1313;

class Mt9v022Sensor : public BusDevice {
 public:
  Mt9v022Sensor() { Reset(); }
  void Start(bool read) override;
  void Write(BYTE byte) override;
  BYTE Read() override;
  void Stop() override {}
  void Reset() override;
  WORD Register(BYTE r) const { return registers_[r]; }

 private:
  std::array<WORD, 256> registers_{};
  BYTE pointer_ = 0;
  int phase_ = 0;  // bytes of this transaction so far
  BYTE high_ = 0;
};

class PsocController : public BusDevice {
 public:
  void Start(bool read) override;
  void Write(BYTE byte) override;
  BYTE Read() override;
  void Stop() override {}
  void Reset() override;

 private:
  std::array<BYTE, 255> run_{};
  int length_ = 0;
  int at_ = 0;
  bool writing_ = false;
};

class IcMediaSensor : public BusDevice {
 public:
  IcMediaSensor() { Reset(); }
  void Start(bool read) override;
  void Write(BYTE byte) override;
  BYTE Read() override;
  void Stop() override {}
  void Reset() override;
  BYTE Register(BYTE r) const { return registers_[r]; }

 private:
  std::array<BYTE, 256> registers_{};
  BYTE pointer_ = 0;
  bool pointer_next_ = false;
};

}  // namespace ce::board
