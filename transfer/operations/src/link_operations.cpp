// Bringing the link up and down.
#include "kirp/engine_operations.h"
#include "operation.h"

namespace kirp {

namespace {

// A value that is not in the list gives the fallback, not the nearest entry: a send size of 300
// becomes 512.
std::int16_t OneOf(std::int16_t value, std::initializer_list<std::int16_t> allowed, std::int16_t fallback) {
  for (std::int16_t a : allowed)
    if (value == a) return value;
  return fallback;
}
// Both ends belong to the range. A value outside is not moved to the nearer end: a serial rate of
// 2400 becomes 96, not 2304.
std::int16_t InRange(std::int16_t value, std::int16_t low, std::int16_t high, std::int16_t fallback) {
  return value >= low && value <= high ? value : fallback;
}
std::int16_t NotNegative(std::int16_t value) { return value < 0 ? 0 : value; }

}  // namespace

// Wrong roles and negative connect or receive waits of the link record are refused before
// link_settings is touched, so a refused call leaves the earlier settings whole. After that,
// values out of range are replaced. A record that is not given leaves its part of the settings as
// it was.
int LinkOpen(Engine& e, int link_kind, const LinkRecord* link, const IrdaRecord* irda, const SerialRecord* serial,
             const LanRecord* lan) {
  operation::Begin(e);
  if (link == nullptr || (irda == nullptr && serial == nullptr && lan == nullptr)) return operation::Refuse(e);
  if ((link->role != kRoleInitiate && link->role != kRoleWait) || link->connect_wait < 0 || link->receive_wait < 0) {
    return operation::Refuse(e);
  }
  LinkSettings& s = e.link_settings;
  s.kind = link_kind;
  s.link = *link;
  s.link.disconnect_wait = NotNegative(link->disconnect_wait);
  if (irda != nullptr) {
    s.irda.window = InRange(irda->window, 1, 64, 32);
    s.irda.send_size = OneOf(irda->send_size, {256, 512}, 512);
    s.irda.receive_size = OneOf(irda->receive_size, {1024, 2048}, 1024);
  }
  if (serial != nullptr) {
    s.serial.rate = InRange(serial->rate, 12, 2304, 96);
    s.serial.data_bits = OneOf(serial->data_bits, {7, 8}, 8);
    s.serial.stop_bits = OneOf(serial->stop_bits, {1, 3}, 1);
    s.serial.parity = InRange(serial->parity, 0, 2, 0);
    s.serial.connect_wait = NotNegative(serial->connect_wait);
    s.serial.receive_wait = NotNegative(serial->receive_wait);
    s.serial.disconnect_wait = NotNegative(serial->disconnect_wait);
  }
  if (lan != nullptr) {
    s.lan.send_size = OneOf(lan->send_size, {256, 512}, 512);
    s.lan.receive_size = OneOf(lan->receive_size, {1024, 2048}, 1024);
  }
  // Set whatever phase an earlier session ended in, so that HtInit is looked up in the data link
  // phase.
  e.phase = DataLinkPhase;
  return operation::Run(e, HtInit);
}

int LinkConnect(Engine& e) {
  operation::Begin(e);
  return operation::Run(e, HtOpen);
}

int LinkClose(Engine& e) {
  operation::Begin(e);
  operation::Run(e, HtClose);
  return 0;
}

}  // namespace kirp
