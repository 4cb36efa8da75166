// The wireless LAN card keys under HKEY_LOCAL_MACHINE: the three card models
// the terminal supports. The platform reads a key's three REG_SZ values when
// it detects a card of that model and loads the miniport they name; blanked,
// no network driver loads for the card. The system library driver and
// WlanPower write them.
#pragma once

struct WlanCardKey {
  const char16_t* key;
  const char16_t* miniport;  // `Miniport` when enabled
};

inline constexpr WlanCardKey kWlanIntelKey = {u"Drivers\\PCMCIA\\Intel-PRO/Wireless_LAN_PC_Card-82da", u"NETWLAN"};
inline constexpr WlanCardKey kWlanTicoKey = {u"Drivers\\PCMCIA\\TICO-TICO_Wireless_LAN_CF_Card-CB96", u"GWCF"};
inline constexpr WlanCardKey kWlanGigawaveKey = {u"Drivers\\PCMCIA\\TICO-GIGAWAVE_Wireless_LAN_CF_Card-90CD",
                                                 u"GWCF"};

// The values of an enabled key (a disabled key holds empty strings).
inline constexpr char16_t kWlanPrefixValue[] = u"Prefix";
inline constexpr char16_t kWlanMiniportValue[] = u"Miniport";
inline constexpr char16_t kWlanDllValue[] = u"Dll";
inline constexpr char16_t kWlanEnabledPrefix[] = u"NDS";
inline constexpr char16_t kWlanEnabledDll[] = u"NDIS.DLL";
