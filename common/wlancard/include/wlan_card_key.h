// One wireless LAN card key (wlan_card_keys.h) as the system library driver
// and WlanPower use it: opened with full access and never created (a card
// whose key is missing is passed over), its three values written as one
// model's enabled strings or blanked. Failed writes keep the old content and
// are not reported.
#pragma once
#include <string_view>

#include "ce/registry.h"
#include "wlan_card_keys.h"

class WlanCardKeyHandle {
 public:
  explicit WlanCardKeyHandle(const WlanCardKey& key);
  ~WlanCardKeyHandle();
  WlanCardKeyHandle(const WlanCardKeyHandle&) = delete;
  WlanCardKeyHandle& operator=(const WlanCardKeyHandle&) = delete;

  bool Opened() const { return key_ != nullptr; }
  // Whether `Prefix` reads into 8 bytes; then `enabled` says whether it
  // begins with 'N'.
  bool PrefixReads(bool* enabled) const;
  // `Prefix` "NDS", the model's `Miniport`, `Dll` "NDIS.DLL", in this order.
  void WriteEnabled() const;
  // The three values as empty strings, in the same order.
  void WriteBlank() const;

 private:
  void Write(const char16_t* name, std::u16string_view text) const;

  ce::HKEY key_ = nullptr;
  const char16_t* miniport_;
};
