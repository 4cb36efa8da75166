// termsim devices DIR: the terminal's LEDs, buzzer and keypad as a person
// looking at it would see them, and its imager's aimer and illumination.
#include <cstdio>

#include "ce/scan_engine.h"
#include "ce/standin_devices.h"
#include "ce/terminal.h"
#include "command.h"
#include "device_session.h"

namespace {

bool Show(const char* device) {
  std::vector<unsigned char> out(4096);
  auto r = termsim::SendControl(device, ce::STANDIN_CODE_DESCRIBE, {}, out);
  if (!r || !r->result) return false;
  std::fwrite(r->out.data(), 1, std::min<std::size_t>(r->returned, r->out.size()), stdout);
  return true;
}

// The imager as the engine driver recorded it (nothing before it has run).
void ShowImager() {
  const auto state = ce::scan::ReadScanEngineState(ce::Terminal::Current().Run());
  if (!state) return;
  std::printf("imager: aimer %s, illumination %s\n", state->aimer ? "on" : "off", state->illumination ? "on" : "off");
}

int RunDevices(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    termsim::Complain("usage: termsim devices DIR");
    return 2;
  }
  if (!termsim::UseTerminal(args[0]) || !termsim::RequireRunningHost(args[0])) return 1;
  bool ok = Show("LED1:");
  ok = Show("BUZ1:") && ok;
  ok = Show("KBD1:") && ok;
  ShowImager();
  return ok ? 0 : 1;
}

}  // namespace

TERMSIM_COMMAND("devices", "DIR", "shows the terminal's LEDs, last buzzer sound, key mode and imager lights", RunDevices);
