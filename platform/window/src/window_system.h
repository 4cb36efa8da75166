// Inside the window system: windows, classes and thread queues of this
// process. Everything here is guarded by Lock(), a process-wide recursive
// lock that is never held while a window procedure runs; a thread queue has
// its own lock, always taken after Lock() when both are needed.
#pragma once
#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "ce/window.h"
#include "ce/window_types.h"
#include "surface.h"

namespace ce::win {

std::recursive_mutex& Lock();
using Guard = std::lock_guard<std::recursive_mutex>;

// The thread id the window system uses (the platform's thread id).
DWORD CurrentThreadId();
DWORD CurrentProcessId();

// Window handles: (process id << 32) | (serial << 4). The low bits stay free
// (the foreground call's "with owned windows" bit).
HWND MakeHandle(DWORD pid, std::uint64_t serial);
DWORD HandleProcess(HWND hwnd);
inline HWND StripHandleFlags(HWND hwnd) {
  return reinterpret_cast<HWND>(reinterpret_cast<std::uintptr_t>(hwnd) & ~std::uintptr_t{0xF});
}
inline std::uint64_t HandleValue(HWND hwnd) { return reinterpret_cast<std::uintptr_t>(hwnd); }
inline HWND HandleFromValue(std::uint64_t v) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(v)); }
bool IsLocalHandle(HWND hwnd);

struct WindowClass {
  std::u16string name;
  WNDCLASS wc{};
  std::u16string menu_name;
  bool system = false;
};

struct ThreadQueue;

struct Window {
  HWND hwnd = nullptr;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD ex_style = 0;
  HWND parent = nullptr;  // children only
  HWND owner = nullptr;   // top-level windows only
  // The z-order: first is on top (drawn last, hit first) and first in tab
  // order; a new child goes to the bottom.
  std::vector<HWND> children;
  LONG_PTR id = 0;
  HINSTANCE instance = nullptr;
  std::u16string text;
  RECT rect{};  // children: in the parent's client coordinates; top-level: screen
  LONG_PTR user_data = 0;
  std::vector<std::uint8_t> extra;  // the class's extra window bytes
  std::shared_ptr<ThreadQueue> queue;
  std::map<std::u16string, void*> props;
  HICON icon_small = nullptr;
  HICON icon_big = nullptr;
  HFONT font = nullptr;
  std::shared_ptr<Surface> surface;  // the whole window's pixels

  // The scroll bars (SB_HORZ, SB_VERT); shown while the style has
  // WS_HSCROLL / WS_VSCROLL.
  struct ScrollBar {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
  };
  ScrollBar scroll[2];

  // Dialogs.
  bool is_dialog = false;
  DLGPROC dlgproc = nullptr;
  LONG_PTR msg_result = 0;
  LONG_PTR dlg_user = 0;
  HWND saved_focus = nullptr;
  WORD default_id = 0;  // 0: the default push button or IDOK
  bool dialog_ended = false;
  INT_PTR dialog_result = 0;
  bool modal = false;

  // What a person looking at the control would read beyond its text (a check
  // mark, a bar's position, a selection); kept by the controls.
  std::u16string visible_state;
  // The rows of a list (list boxes, combo boxes, tabs), top to bottom, and
  // where each is in the client area (empty when out of view; may be left
  // empty).
  std::vector<std::u16string> visible_items;
  std::vector<RECT> visible_item_rects;
  // Scroll arrows a control draws in its client area itself (a tab control
  // whose tabs do not fit), in client coordinates: the left/up and the
  // right/down one; empty while not shown.
  RECT arrow_back{};
  RECT arrow_forward{};
  bool message_box = false;

  // Painting.
  bool needs_paint = false;
  bool needs_erase = false;
  bool frame_dirty = true;
  RECT update{};
  bool destroying = false;
  bool destroyed = false;
};

// The windows of this process by handle.
std::shared_ptr<Window> Find(HWND hwnd);  // null for a destroyed or foreign window
std::shared_ptr<Window> FindOrFail(HWND hwnd);  // also sets last error 1400
std::vector<std::shared_ptr<Window>> AllWindows();
void Register(const std::shared_ptr<Window>& w);
void Unregister(HWND hwnd);

std::shared_ptr<WindowClass> FindClass(std::u16string_view name);
void RegisterSystemClass(const WNDCLASS& wc);

// Geometry.
struct Insets {
  int left = 0, top = 0, right = 0, bottom = 0;
};
Insets FrameInsets(DWORD style, DWORD ex_style, bool top_level);
RECT ClientRectInWindow(const Window& w);  // the client area in the window's own coordinates
POINT ClientOriginOnScreen(const Window& w);  // Lock() held
bool IsTopLevel(const Window& w);
HWND TopLevelOf(HWND hwnd);
bool VisibleChain(const Window& w);  // Lock() held
bool EnabledChain(const Window& w);  // Lock() held
int CaptionHeight();

// Work area (screen less the task bar) and screen size.
RECT WorkArea();
SIZE ScreenSize();
inline constexpr int kTaskBarHeight = 26;

// Calls a window's procedure on this thread (no lock held).
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// Messages sent across threads and tasks that must run on a window's thread.
struct SentMessage {
  HWND hwnd = nullptr;
  UINT msg = 0;
  WPARAM wp = 0;
  LPARAM lp = 0;
  std::function<LRESULT()> task;  // run in place of a window message when set
  LRESULT result = 0;
  bool done = false;
  std::shared_ptr<ThreadQueue> sender;  // woken when done; null for a task nobody waits on
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT period = 0;
  std::uint64_t due = 0;
  TIMERPROC proc = nullptr;
};

struct ThreadQueue {
  DWORD thread_id = 0;
  std::mutex m;
  std::condition_variable cv;
  std::deque<MSG> posted;
  std::deque<MSG> input;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::vector<Timer> timers;
  std::set<HWND> paint;  // windows with something to paint
  bool quit = false;
  int quit_code = 0;
  bool alive = true;
  DWORD last_time = 0;
  POINT last_pos{};
  // An input message was taken from the queue and the thread has not looked
  // at its queue again since: it is still handling it.
  bool input_in_hand = false;
  // While the thread waits for messages: the clock's ms at which its wait
  // ends by itself (0 while it does not wait).
  std::uint64_t waiting_until_ms = 0;

  // Under Lock().
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  BYTE key_state[256] = {};

  void Wake() { cv.notify_all(); }
};

// The calling thread's queue (made on first use) and another thread's.
std::shared_ptr<ThreadQueue> ThisQueue();
std::shared_ptr<ThreadQueue> QueueOfThread(DWORD thread_id);

// Posts a message into a queue (the posted or the input list).
void PostTo(const std::shared_ptr<ThreadQueue>& q, const MSG& msg, bool input);
// Sends to a window of this process from any thread and waits for the answer.
LRESULT SendLocal(const std::shared_ptr<Window>& w, UINT msg, WPARAM wp, LPARAM lp);
// Runs `task` on the thread of `w`'s queue; waits when `wait`.
LRESULT RunOnThread(const std::shared_ptr<ThreadQueue>& q, std::function<LRESULT()> task, bool wait);
// Handles the messages other threads sent to this one.
void ServiceSentMessages(const std::shared_ptr<ThreadQueue>& q);

// Painting bookkeeping.
void MarkPaint(const std::shared_ptr<Window>& w, const RECT* client_rect, bool erase);
void ClearPaint(Window& w);
void PaintFrame(const std::shared_ptr<Window>& w);  // draws the non-client area into the surface

// Focus and activation inside this process (the owner thread's state).
void SetThreadFocus(HWND hwnd);
void ActivateLocal(HWND hwnd, WORD how);
// The thread of `hwnd` loses the activation (another thread's window took the foreground).
void DeactivateLocal(HWND hwnd);
void OnWindowGone(Window& w);

// Control ids (GWL_ID) and notifications.
void NotifyParent(HWND control, WORD code);
// What the operator reads on a control beyond its text (listed by the
// operator's screen description).
void SetVisibleState(HWND hwnd, std::u16string state);
void SetVisibleItems(HWND hwnd, std::vector<std::u16string> items, std::vector<RECT> rects = {});
void SetVisibleArrows(HWND hwnd, const RECT& back, const RECT& forward);

// Keys into a window's thread (its focus window takes them), and hot keys.
void PostKeyToWindow(HWND target, BYTE vk, bool up);
void PostCharToWindow(HWND target, char16_t c);
void ForgetHotKeys(HWND hwnd);

// The terminal's top-level list (shared_windows.cpp) as this process keeps it.
void PublishTopLevel(const Window& w);  // Lock() held
void WithdrawTopLevel(HWND hwnd);
void RaiseTopLevel(HWND hwnd);

}  // namespace ce::win
