// Init step: the wireless LAN card. terminal.conf names the card in slot 0
// (its plug-and-play id, or "none"); the registry gets the PC-card driver keys
// of the three supported cards, enabled, and the keys of their drivers with
// the power-save level (NETWLAN: `PowerIndex`, GWCF: `PSMode`) at level 1.
#include "ce/board.h"
#include "ce/registry_defaults.h"
#include "ce/terminal.h"
#include "command.h"
#include "wlan_card_keys.h"

namespace {

constexpr ce::DWORD kDefaultPowerIndex = 1;  // level 1: power saving on
constexpr ce::DWORD kDefaultPsMode = 2;      // power saving on

ce::RegistryKeyDefaults EnabledCardKey(const WlanCardKey& card) {
  return {card.key,
          {ce::TextDefault(kWlanPrefixValue, kWlanEnabledPrefix), ce::TextDefault(kWlanMiniportValue, card.miniport),
           ce::TextDefault(kWlanDllValue, kWlanEnabledDll)}};
}

bool AddWlanCard(const termsim::InitContext&) {
  const bool conf = ce::Terminal::Current().UpdateConf([](ce::TerminalConf& c) {
    if (!c.Get(ce::board::kSlot0CardConfKey)) c.Set(ce::board::kSlot0CardConfKey, ce::board::kDefaultSlot0Card);
  });
  if (!conf) {
    termsim::Complain("cannot write the card in slot 0 to terminal.conf");
    return false;
  }
  const std::vector<ce::RegistryKeyDefaults> keys = {
      EnabledCardKey(kWlanIntelKey),
      EnabledCardKey(kWlanTicoKey),
      EnabledCardKey(kWlanGigawaveKey),
      {kNetwlanParmsKey, {ce::NumberDefault(kPowerIndexValue, kDefaultPowerIndex)}},
      {kGwcfParmsKey, {ce::NumberDefault(kPsModeValue, kDefaultPsMode)}},
  };
  if (ce::AddMissingRegistryValues(HKEY_LOCAL_MACHINE, keys)) return true;
  termsim::Complain("cannot write the wireless LAN card keys to the terminal's registry");
  return false;
}

}  // namespace

TERMSIM_INIT_STEP(35, "wireless LAN card", AddWlanCard);
