// The interrupt controller: SYSINTR numbers bound to events in this process,
// signalled by one dispatcher thread when the board's source asserts the line,
// masked from the signal until the driver's InterruptDone.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "ce/interrupts.h"
#include "ce/last_error.h"
#include "ce/sync.h"
#include "ce/terminal.h"
#include "peripheral.h"

namespace ce {

namespace board {

namespace {

constexpr DWORD kMaxSysintr = 63;

struct Source {
  DWORD sysintr;
  bool (*asserted)(const BoardState&);
};

std::vector<Source>& Sources() {
  static auto* s = new std::vector<Source>;
  return *s;
}

struct Binding {
  DWORD sysintr;
  HANDLE event;
  bool in_service;
  std::shared_ptr<Board> board;
};

struct Controller {
  std::mutex lock;
  std::condition_variable bound;
  std::vector<Binding> bindings;
  bool dispatcher_started = false;
  std::atomic<bool> cpu_interrupts_on{true};
};

// Lives for the process (its thread never ends).
Controller& TheController() {
  static auto* c = new Controller;
  return *c;
}

bool LineAsserted(const BoardState& s, DWORD sysintr) {
  for (const Source& src : Sources()) {
    if (src.sysintr == sysintr && src.asserted(s)) return true;
  }
  return false;
}

// Takes every binding of `board` whose line is asserted now into service and
// gives their events (the caller holds the board's lock).
std::vector<HANDLE> TakeAsserted(Controller& c, const std::shared_ptr<Board>& board, const BoardState& s) {
  std::vector<HANDLE> events;
  std::lock_guard g(c.lock);
  if (!c.cpu_interrupts_on) return events;
  for (Binding& b : c.bindings) {
    if (b.board == board && !b.in_service && LineAsserted(s, b.sysintr)) {
      b.in_service = true;
      events.push_back(b.event);
    }
  }
  return events;
}

void Dispatch() {
  Controller& c = TheController();
  for (;;) {
    std::shared_ptr<Board> board;
    {
      std::unique_lock g(c.lock);
      c.bound.wait(g, [&] { return !c.bindings.empty(); });
      board = c.bindings.front().board;
    }
    std::vector<HANDLE> events;
    // Wakes when the board changes (an event latched, a mask written, an
    // interrupt done) and looks again every slice.
    board->WaitUntil(
        [&](BoardState& s) {
          events = TakeAsserted(c, board, s);
          return !events.empty();
        },
        [&] {
          std::lock_guard g(c.lock);
          return !c.bindings.empty() && c.bindings.front().board == board;
        });
    // Signalled under the controller's lock, so that an event unbound (and
    // perhaps closed) meanwhile is not touched.
    std::lock_guard g(c.lock);
    for (HANDLE e : events) {
      for (const Binding& b : c.bindings) {
        if (b.event == e && b.in_service) SetEvent(e);
      }
    }
  }
}

void WakeDispatcher(const std::shared_ptr<Board>& board) {
  if (board) board->Change([](BoardState&) {});
}

}  // namespace

bool SysintrBound(DWORD sysintr) {
  Controller& c = TheController();
  std::lock_guard g(c.lock);
  for (const Binding& b : c.bindings)
    if (b.sysintr == sysintr) return true;
  return false;
}

bool RegisterInterruptSource(DWORD sysintr, bool (*asserted)(const BoardState& state)) {
  Sources().push_back({sysintr, asserted});
  return true;
}

}  // namespace board

BOOL InterruptInitialize(DWORD sysintr, HANDLE event, void*, DWORD) {
  auto& c = board::TheController();
  std::shared_ptr<board::Board> b = board::Board::Current();
  if (sysintr == 0 || sysintr > board::kMaxSysintr || !IsValidHandle(event) || !b) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  {
    std::lock_guard g(c.lock);
    for (const auto& x : c.bindings) {
      if (x.sysintr == sysintr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
    }
    c.bindings.push_back({sysintr, event, false, b});
    if (!c.dispatcher_started) {
      c.dispatcher_started = true;
      std::thread(board::Dispatch).detach();
    }
  }
  c.bound.notify_all();
  board::WakeDispatcher(b);
  return 1;
}

void InterruptDone(DWORD sysintr) {
  auto& c = board::TheController();
  std::shared_ptr<board::Board> b;
  {
    std::lock_guard g(c.lock);
    for (auto& x : c.bindings) {
      if (x.sysintr == sysintr) {
        x.in_service = false;
        b = x.board;
      }
    }
  }
  board::WakeDispatcher(b);
}

void InterruptDisable(DWORD sysintr) {
  auto& c = board::TheController();
  std::shared_ptr<board::Board> b;
  {
    std::lock_guard g(c.lock);
    for (auto it = c.bindings.begin(); it != c.bindings.end(); ++it) {
      if (it->sysintr == sysintr) {
        b = it->board;
        c.bindings.erase(it);
        break;
      }
    }
  }
  board::WakeDispatcher(b);
}

bool InterruptInService(DWORD sysintr) {
  auto& c = board::TheController();
  std::lock_guard g(c.lock);
  for (const auto& x : c.bindings) {
    if (x.sysintr == sysintr) return x.in_service;
  }
  return false;
}

void INTERRUPTS_OFF() { board::TheController().cpu_interrupts_on = false; }

void INTERRUPTS_ON() {
  board::TheController().cpu_interrupts_on = true;
  if (Terminal::HasCurrent()) board::WakeDispatcher(board::Board::Current());
}

bool InterruptsAreOn() { return board::TheController().cpu_interrupts_on; }

}  // namespace ce
