// The processor's I2C unit as a bus master, and the devices on its bus.
// Called under the imager hardware's lock (imager_hardware.h): no lock here.
#pragma once
#include <bitset>
#include <memory>
#include <string>
#include <vector>

#include "ce/types.h"

namespace ce::board {

// A device on the bus: it sees a transaction's direction, each byte and the
// stop; it is powered with the imager and forgets its registers without power.
class BusDevice {
 public:
  virtual ~BusDevice() = default;
  virtual void Start(bool read) = 0;
  virtual void Write(BYTE byte) = 0;
  virtual BYTE Read() = 0;
  virtual void Stop() = 0;
  virtual void Reset() = 0;
};

// Register offsets in the unit's page and bits the unit keeps.
inline constexpr DWORD kI2cBusMonitor = 0x680;
inline constexpr DWORD kI2cData = 0x688;
inline constexpr DWORD kI2cControl = 0x690;
inline constexpr DWORD kI2cStatus = 0x698;
inline constexpr DWORD kI2cSlaveAddress = 0x6A0;

inline constexpr DWORD kIcrStart = 1u << 0;
inline constexpr DWORD kIcrStop = 1u << 1;
inline constexpr DWORD kIcrAckNak = 1u << 2;
inline constexpr DWORD kIcrTransferByte = 1u << 3;
inline constexpr DWORD kIcrClockEnable = 1u << 5;
inline constexpr DWORD kIcrUnitEnable = 1u << 6;

inline constexpr DWORD kIsrReadMode = 1u << 0;
inline constexpr DWORD kIsrAckNak = 1u << 1;
inline constexpr DWORD kIsrUnitBusy = 1u << 2;
inline constexpr DWORD kIsrTransmitEmpty = 1u << 6;
inline constexpr DWORD kIsrReceiveFull = 1u << 7;
inline constexpr DWORD kIsrBusError = 1u << 10;

class I2cUnit {
 public:
  // The devices answering at 7-bit addresses (null: nobody there).
  void Attach(BYTE address7, std::shared_ptr<BusDevice> device);
  void DetachAll();
  // Every attached device loses its registers (the imager lost power).
  void ResetDevices();

  DWORD Read(DWORD offset);
  // `clocked`: whether the unit's clock is enabled (bytes move only then).
  void Write(DWORD offset, DWORD value, bool clocked);

  std::vector<std::string>& Transcript() { return transcript_; }
  void StickStatusBit(int bit, bool stuck);
  // The device at a 7-bit address acknowledges nothing while set.
  void Silence(BYTE address7, bool silent);

 private:
  void Step();
  void End(bool with_stop);
  void Log(const std::string& token);
  BusDevice* DeviceAt(BYTE address7);

  DWORD data_ = 0, control_ = 0, status_ = 0, slave_address_ = 0;
  bool active_ = false, reading_ = false;
  BusDevice* device_ = nullptr;
  std::vector<std::pair<BYTE, std::shared_ptr<BusDevice>>> devices_;
  std::vector<std::string> transcript_;
  std::string current_;
  DWORD stuck_ = 0;
  std::bitset<128> silent_;
};

}  // namespace ce::board
