// The card-slot library's state (which slots' cards are out of service), the
// card in slot 0 that the terminal's hardware holds, and the platform's
// PC-card manager detecting it.
#include <algorithm>
#include <cstring>

#include "ce/board.h"
#include "ce/registry.h"
#include "ce/terminal.h"
#include "test_hooks.h"

namespace ce::board {

namespace {

constexpr DWORD kSlots = 32;

// A REG_SZ value of an open key; empty when it does not read as text.
std::u16string ReadText(HKEY key, const char16_t* name) {
  char16_t text[64] = {};
  DWORD size = sizeof text - sizeof(char16_t), type = 0;
  if (RegQueryValueEx(key, name, &type, text, &size) != 0 || type != REG_SZ) return {};
  return std::u16string(text);
}

// The miniport that the card's key names, or nothing.
std::string DriverNamedBy(const std::string& card) {
  HKEY key = nullptr;
  const std::u16string path = u"Drivers\\PCMCIA\\" + std::u16string(card.begin(), card.end());
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, KEY_READ, &key) != 0) return {};
  const std::u16string prefix = ReadText(key, u"Prefix"), miniport = ReadText(key, u"Miniport"),
                       dll = ReadText(key, u"Dll");
  RegCloseKey(key);
  if (prefix.empty() || miniport.empty() || dll.empty()) return {};
  std::string name;
  for (char16_t c : miniport) name.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return name;
}

}  // namespace

std::string Slot0Card(const Board& board) {
  const std::string card = Terminal(board.Root()).Conf().Get(kSlot0CardConfKey, kDefaultSlot0Card);
  return card == kEmptySlotName ? std::string() : card;
}

void DetectSlot0Card(Board& board) {
  const std::string card = Slot0Card(board);
  const std::string driver = card.empty() ? std::string() : DriverNamedBy(card);
  board.Change([&](BoardState& s) {
    std::memset(s.slot0_driver, 0, sizeof s.slot0_driver);
    std::memcpy(s.slot0_driver, driver.data(), std::min(driver.size(), sizeof s.slot0_driver - 1));
    if (!card.empty()) ++s.slot0_detections;
  });
}

void SetCardOutOfService(Board& board, DWORD slot, bool out) {
  hooks::CardSlotCalled(slot, out ? 1 : 0);
  if (slot >= kSlots) return;
  const bool came_back = board.Change([&](BoardState& s) {
    const bool was_out = (s.cards_out_of_service & (1u << slot)) != 0;
    s.cards_out_of_service = out ? (s.cards_out_of_service | (1u << slot)) : (s.cards_out_of_service & ~(1u << slot));
    // A card taken out of service takes its driver with it.
    if (out && slot == 0) std::memset(s.slot0_driver, 0, sizeof s.slot0_driver);
    return was_out && !out;
  });
  if (came_back && slot == 0) DetectSlot0Card(board);
}

bool CardOutOfService(Board& board, DWORD slot) {
  hooks::CardSlotCalled(slot, -1);
  if (slot >= kSlots) return false;
  if (slot == 0 && Slot0Card(board).empty()) return true;
  return board.Read([&](BoardState& s) { return (s.cards_out_of_service & (1u << slot)) != 0; });
}

}  // namespace ce::board
