/*
 * Turns register writes into bus transactions: a control write with the transfer and clock bits
 * set moves one byte through Step, between the data register and the device chosen by the last
 * start. The data register must therefore be loaded before the control write that sends it. Each
 * transaction builds up as text tokens in current_ and joins the transcript when it ends, by a
 * stop, an abort or an address nobody answers.
 */
#include "i2c_unit.h"

#include <cstdio>

namespace ce::board {

namespace {

std::string Hex(BYTE b) {
  char t[4];
  std::snprintf(t, sizeof t, "%02X", b);
  return t;
}

}  // namespace

void I2cUnit::Attach(BYTE address7, std::shared_ptr<BusDevice> device) {
  devices_.emplace_back(address7, std::move(device));
}

void I2cUnit::DetachAll() {
  // End comes first because device_ is a plain pointer into devices_, and clearing the list may
  // destroy what it points at.
  if (active_) End(false);
  devices_.clear();
}

void I2cUnit::ResetDevices() {
  if (active_) End(false);
  for (auto& [address, device] : devices_) device->Reset();
}

BusDevice* I2cUnit::DeviceAt(BYTE address7) {
  if (silent_.test(address7 & 0x7F)) return nullptr;
  for (auto& [address, device] : devices_)
    if (address == address7) return device.get();
  return nullptr;
}

void I2cUnit::Log(const std::string& token) {
  if (!current_.empty()) current_ += ' ';
  current_ += token;
}

void I2cUnit::End(bool with_stop) {
  Log(with_stop ? "P" : "abort");
  transcript_.push_back(current_);
  current_.clear();
  if (device_) device_->Stop();
  device_ = nullptr;
  active_ = false;
  reading_ = false;
  status_ &= ~(kIsrReadMode | kIsrUnitBusy);
}

void I2cUnit::Silence(BYTE address7, bool silent) { silent_.set(address7 & 0x7F, silent); }

void I2cUnit::StickStatusBit(int bit, bool stuck) {
  if (stuck) {
    stuck_ |= 1u << bit;
  } else {
    stuck_ &= ~(1u << bit);
  }
}

DWORD I2cUnit::Read(DWORD offset) {
  switch (offset) {
    case kI2cBusMonitor: return 3;  // both lines high: the bus is idle
    case kI2cData: return data_;
    case kI2cControl: return control_;
    // A stuck bit reads as 0 whatever the unit does; status_ still records it, so it shows again
    // once released.
    case kI2cStatus: return status_ & ~stuck_;
    case kI2cSlaveAddress: return slave_address_;
    default: return 0;
  }
}

void I2cUnit::Write(DWORD offset, DWORD value, bool clocked) {
  switch (offset) {
    case kI2cData: data_ = value & 0xFF; break;
    case kI2cSlaveAddress: slave_address_ = value & 0x7F; break;
    case kI2cStatus:
      // Status bits are cleared by writing them as 1.
      status_ &= ~(value & (kIsrAckNak | kIsrTransmitEmpty | kIsrReceiveFull | kIsrBusError | 0x230));
      break;
    case kI2cControl:
      control_ = value & 0xFFFF;
      if (!(control_ & kIcrUnitEnable)) {
        // A disabled unit lets go of the bus and forgets its status.
        if (active_) End(false);
        status_ = 0;
        break;
      }
      if ((control_ & kIcrTransferByte) && (control_ & kIcrClockEnable) && clocked) {
        Step();
        // The bit drops as soon as the byte has moved, which is how a polling driver sees
        // completion. With the clock off it stays set.
        control_ &= ~kIcrTransferByte;
      }
      break;
    default: break;
  }
}

void I2cUnit::Step() {
  if (control_ & kIcrStart) {
    // A repeated start stops the old device but keeps the same transcript entry: writing 01 to
    // device 0x48 and then reading 12 back gives "S 90 01 Sr 91 <12 P".
    if (active_ && device_) device_->Stop();
    Log(active_ ? "Sr" : "S");
    const BYTE address = static_cast<BYTE>(data_);
    Log(Hex(address));
    device_ = DeviceAt(address >> 1);
    if (!device_) {
      // Nobody acknowledges the address: a bus error, and no byte moved.
      Log("NAK");
      transcript_.push_back(current_);
      current_.clear();
      active_ = false;
      reading_ = false;
      status_ = (status_ & ~(kIsrReadMode | kIsrUnitBusy)) | kIsrAckNak | kIsrBusError;
      return;
    }
    active_ = true;
    reading_ = (address & 1) != 0;
    status_ = (status_ & ~kIsrReadMode) | (reading_ ? kIsrReadMode : 0) | kIsrUnitBusy;
    device_->Start(reading_);
    status_ |= kIsrTransmitEmpty;
    if (control_ & kIcrStop) End(true);
    return;
  }
  if (!active_) return;  // a byte without a transaction: nothing moves
  if (!reading_) {
    const BYTE b = static_cast<BYTE>(data_);
    device_->Write(b);
    Log(Hex(b));
    status_ |= kIsrTransmitEmpty;
  } else {
    const BYTE b = device_->Read();
    data_ = b;
    Log("<" + Hex(b));
    status_ |= kIsrReceiveFull;
  }
  if (control_ & kIcrStop) End(true);
}

}  // namespace ce::board
