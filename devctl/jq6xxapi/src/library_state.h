// What jq6xxapi holds from process attach to process detach: the BUZ1: and
// LED1: handles, the KbdmouseInfo mapping and the handshake's named events and
// mutexes.
#pragma once
#include "ce/handle.h"
#include "jq6xx_devices.h"

namespace jq6xx {

struct Handshake {
  ce::HANDLE request_event = nullptr;
  ce::HANDLE return_event = nullptr;
  ce::HANDLE mutex = nullptr;
};

struct LibraryState {
  ce::HANDLE buzzer = nullptr;
  ce::HANDLE led = nullptr;
  ce::HANDLE mapping = nullptr;
  KbdmouseInfo* info = nullptr;
  Handshake key_mode;
  Handshake enable_bits;
};

LibraryState& State();

// Attach: every object obtained, or none kept (FALSE).
bool Attach();
void Detach();

}  // namespace jq6xx
