// Init step: terminal.conf with its defaults (keys already set stay as they are).
#include <cstdio>
#include <random>

#include "ce/terminal.h"
#include "command.h"

namespace {

bool WriteTerminalConf(const termsim::InitContext&) {
  std::random_device random;
  const unsigned irda_id = random();
  char id[16], nickname[32];
  std::snprintf(id, sizeof id, "0x%08X", irda_id);
  std::snprintf(nickname, sizeof nickname, "ORVIK-%04X", irda_id & 0xFFFF);
  const std::pair<const char*, std::string> defaults[] = {
      {"irda_id", id},                    // the IrDA device address others discover
      {"irda_nickname", nickname},        // the name shown in discovery
      {"tz_bias", "-540"},                // minutes, UTC = local + bias (Japan)
      {"tz_name", "Tokyo Standard Time"},
  };
  return ce::Terminal::Current().UpdateConf([&](ce::TerminalConf& conf) {
    for (const auto& [key, value] : defaults)
      if (!conf.Get(key)) conf.Set(key, value);
  });
}

}  // namespace

TERMSIM_INIT_STEP(30, "terminal.conf", WriteTerminalConf);
