// Thread message queues: posting, sending across threads, retrieval in the
// platform's order, dispatch, quit, timers.
#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "ce/clock.h"
#include "ce/last_error.h"
#include "ce/message.h"
#include "remote.h"
#include "window_system.h"

namespace ce::win {

namespace {

struct QueueRegistry {
  // Guards the map only; what is inside a queue has its own mutex. The map holds weak pointers, so
  // being listed here does not keep a queue alive after its thread and windows have let go of it.
  std::mutex lock;
  std::unordered_map<DWORD, std::weak_ptr<ThreadQueue>> queues;
};
QueueRegistry& Registry() {
  // Allocated once and never deleted, so the registry is still there when a thread's QueueHolder
  // is destroyed late in process exit and Retire needs the lock.
  static auto* r = new QueueRegistry;
  return *r;
}

// Closes a queue when its thread ends. Clearing alive and taking the sent messages happen under
// one lock, so a sender either sees the dead queue or has its message answered below; without that
// it would wait forever.
void Retire(const std::shared_ptr<ThreadQueue>& q) {
  std::deque<std::shared_ptr<SentMessage>> pending;
  {
    std::lock_guard lk(q->m);
    q->alive = false;
    pending.swap(q->sent);
    q->timers.clear();
  }
  for (auto& s : pending) {
    if (!s->sender) continue;
    {
      // The result and the done flag belong to the sender's mutex, because SendAndWait reads them
      // under its own queue's lock. The retiring queue's lock has been released by now, so the two
      // are not held together.
      std::lock_guard lk(s->sender->m);
      s->result = 0;
      s->done = true;
    }
    s->sender->Wake();
  }
  std::lock_guard g(Registry().lock);
  Registry().queues.erase(q->thread_id);
}

struct QueueHolder {
  std::shared_ptr<ThreadQueue> q;
  ~QueueHolder() {
    if (q) Retire(q);
  }
};
thread_local QueueHolder tls_queue;

bool Matches(const MSG& m, HWND filter, UINT first, UINT last) {
  // A filter of -1 accepts only messages without a window, null accepts any, and another handle
  // must match exactly. A range of 0 to 0 means no limit on the message number.
  if (filter == reinterpret_cast<HWND>(-1)) {
    if (m.hwnd != nullptr) return false;
  } else if (filter != nullptr && m.hwnd != filter) {
    return false;
  }
  if (first == 0 && last == 0) return true;
  return m.message >= first && m.message <= last;
}

bool IsKeyMessage(UINT m) { return m >= WM_KEYFIRST && m <= WM_KEYLAST; }
bool IsMouseMessage(UINT m) { return m >= WM_MOUSEFIRST && m <= WM_MOUSELAST; }

// Resolves where an input message goes now: keys to the thread's focus (or
// active) window, mouse messages to the capture window. Lock() held.
bool RouteInput(ThreadQueue& q, MSG& m) {
  if (IsKeyMessage(m.message) && m.hwnd == nullptr) {
    m.hwnd = q.focus ? q.focus : q.active;
    return m.hwnd != nullptr;
  }
  if (IsMouseMessage(m.message) && q.capture && q.capture != m.hwnd) {
    auto from = Find(m.hwnd);
    auto to = Find(q.capture);
    if (from && to) {
      POINT a = ClientOriginOnScreen(*from), b = ClientOriginOnScreen(*to);
      // Moves the point from one client area to the other by way of the screen. A point at (10,10)
      // in a window whose client origin is (100,50), captured by one at (80,40), becomes (30,20).
      // If either window is gone, the message stays as it was.
      int x = GET_X_LPARAM(m.lParam) + a.x - b.x, y = GET_Y_LPARAM(m.lParam) + a.y - b.y;
      m.lParam = MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
      m.hwnd = q.capture;
    }
  }
  return true;
}

void NoteKeyState(ThreadQueue& q, const MSG& m) {
  if (!IsKeyMessage(m.message)) return;
  BYTE vk = static_cast<BYTE>(m.wParam & 0xFF);
  if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
    // Bit 0x80 says the key is down, bit 0x01 flips on each fresh press. A press takes 0x00 to
    // 0x81, auto-repeat leaves it there, release gives 0x01, and the next press gives 0x80.
    if (!(q.key_state[vk] & 0x80)) q.key_state[vk] ^= 0x01;
    q.key_state[vk] |= 0x80;
  } else if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP) {
    q.key_state[vk] &= 0x7F;
  }
}

// Looks in a fixed order: sent messages, posted ones, input, quit, paint, timers. A false return
// happens only without wait; with it, the loop goes on until something matches the filter.
bool Fetch(MSG* out, HWND filter, UINT first, UINT last, UINT remove, bool wait) {
  auto q = ThisQueue();
  {
    std::lock_guard lk(q->m);
    q->input_in_hand = false;
  }
  for (;;) {
    // Runs with no lock held, because the window procedures called from here may send, post or set
    // timers themselves. The two locks are then taken with Lock() first and the queue's mutex
    // second; keep that order.
    ServiceSentMessages(q);
    std::unique_lock g(Lock());
    std::unique_lock lk(q->m);
    // A message may have been sent between the servicing above and taking the locks. Going round
    // again serves it before any posted message is handed out.
    if (!q->sent.empty()) continue;
    for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
      if (!Matches(*it, filter, first, last)) continue;
      *out = *it;
      if (remove & PM_REMOVE) q->posted.erase(it);
      q->last_time = out->time;
      return true;
    }
    for (auto it = q->input.begin(); it != q->input.end();) {
      // Routing works on a copy. A message that is skipped or only peeked at keeps its original
      // target in the queue and is routed afresh next time, when focus or capture may have
      // changed.
      MSG m = *it;
      if (!RouteInput(*q, m)) {
        it = q->input.erase(it);  // a key with nobody to take it
        continue;
      }
      if (!Matches(m, filter, first, last)) {
        ++it;
        continue;
      }
      *out = m;
      // Key state and cursor position follow input as the thread removes it, not as it arrives, so
      // a peek without PM_REMOVE leaves them alone.
      if (remove & PM_REMOVE) {
        q->input.erase(it);
        q->input_in_hand = true;
        NoteKeyState(*q, m);
        q->last_time = m.time;
        q->last_pos = m.pt;
      }
      return true;
    }
    // Quit is looked at after posted messages and input, so matching ones already waiting are
    // delivered before it. The window filter plays no part here, only the message range does.
    if (q->quit && (first == 0 && last == 0 ? true : (WM_QUIT >= first && WM_QUIT <= last))) {
      *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q->quit_code), 0, GetTickCount(), {}};
      if (remove & PM_REMOVE) q->quit = false;
      return true;
    }
    // The window stays in the paint list even with PM_REMOVE, so WM_PAINT keeps coming back until
    // the list is changed elsewhere.
    for (HWND h : q->paint) {
      MSG m{h, WM_PAINT, 0, 0, GetTickCount(), {}};
      if (Matches(m, filter, first, last)) {
        *out = m;
        return true;
      }
    }
    std::uint64_t now = TheClock().NowMs();
    std::uint64_t next_due = UINT64_MAX;
    for (auto& t : q->timers) {
      MSG m{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), static_cast<DWORD>(now), {}};
      if (!Matches(m, filter, first, last)) continue;
      if (t.due <= now) {
        *out = m;
        // The next tick counts from now, not from the missed due time, so a slow thread gets one
        // message instead of a burst. With a period of 100 and a due time of 1000, a fetch at 1350
        // gives one tick and sets the next to 1450.
        if (remove & PM_REMOVE) t.due = now + t.period;
        return true;
      }
      next_due = std::min(next_due, t.due);
    }
    if (!wait) return false;
    // Lock() is let go so that other threads can work during the wait. The queue's mutex stays
    // held until the wait itself releases it, so nothing can be queued unnoticed between the
    // checks above and the sleep.
    g.unlock();
    auto slice = TheClock().WaitSlice();
    // Sleeps for the clock's slice or until the nearest matching timer, whichever is shorter, but
    // at least 1 ms. If the slice were 50 ms and a timer due in 30, the wait would be 30.
    if (next_due != UINT64_MAX) slice = std::min(slice, std::chrono::milliseconds(next_due - now));
    if (slice < std::chrono::milliseconds(1)) slice = std::chrono::milliseconds(1);
    // Published under the queue's mutex for SetTimer, which wakes this thread only for a timer due
    // earlier than this moment. Zero means that the thread is not waiting.
    q->waiting_until_ms = now + static_cast<std::uint64_t>(slice.count());
    q->cv.wait_for(lk, slice);
    q->waiting_until_ms = 0;
  }
}

}  // namespace

std::shared_ptr<ThreadQueue> ThisQueue() {
  // A thread gets its queue the first time it asks for one. The holder in thread storage keeps it
  // alive and retires it when the thread ends.
  if (!tls_queue.q) {
    auto q = std::make_shared<ThreadQueue>();
    q->thread_id = CurrentThreadId();
    {
      std::lock_guard g(Registry().lock);
      Registry().queues[q->thread_id] = q;
    }
    tls_queue.q = q;
  }
  return tls_queue.q;
}

std::shared_ptr<ThreadQueue> QueueOfThread(DWORD thread_id) {
  std::lock_guard g(Registry().lock);
  auto it = Registry().queues.find(thread_id);
  return it == Registry().queues.end() ? nullptr : it->second.lock();
}

void PostTo(const std::shared_ptr<ThreadQueue>& q, const MSG& msg, bool input) {
  {
    std::lock_guard lk(q->m);
    // Checked under the same lock with which Retire clears it, so nothing is added to a queue
    // after its contents have been given up. The message is dropped silently in that case.
    if (!q->alive) return;
    (input ? q->input : q->posted).push_back(msg);
  }
  q->Wake();
}

void ServiceSentMessages(const std::shared_ptr<ThreadQueue>& q) {
  for (;;) {
    std::shared_ptr<SentMessage> s;
    {
      std::lock_guard lk(q->m);
      if (q->sent.empty()) return;
      s = q->sent.front();
      // Each message is taken out before it runs, and runs without the lock. Its procedure may
      // therefore send in turn and come back into this function for the same queue without meeting
      // this message again.
      q->sent.pop_front();
    }
    LRESULT r = s->task ? s->task() : CallProc(s->hwnd, s->msg, s->wp, s->lp);
    if (s->sender) {
      {
        std::lock_guard lk(s->sender->m);
        s->result = r;
        s->done = true;
      }
      s->sender->Wake();
    }
  }
}

namespace {
LRESULT SendAndWait(const std::shared_ptr<ThreadQueue>& target, std::shared_ptr<SentMessage> s) {
  auto me = ThisQueue();
  s->sender = me;
  {
    std::lock_guard lk(target->m);
    if (!target->alive) return 0;
    target->sent.push_back(s);
  }
  target->Wake();
  for (;;) {
    // The waiting thread goes on answering messages sent to itself. Without this, two threads
    // sending to each other at the same moment would both wait forever.
    ServiceSentMessages(me);
    std::unique_lock lk(me->m);
    if (s->done) return s->result;
    if (!me->sent.empty()) continue;
    me->cv.wait_for(lk, std::chrono::milliseconds(50));
  }
}
}  // namespace

LRESULT SendLocal(const std::shared_ptr<Window>& w, UINT msg, WPARAM wp, LPARAM lp) {
  if (!w || w->destroyed) return 0;
  // A send within the window's own thread is a plain call that bypasses the queue, so it runs
  // ahead of anything posted. From another thread, the message is queued and the caller blocks
  // until it is answered.
  if (w->queue == tls_queue.q) return CallProc(w->hwnd, msg, wp, lp);
  auto s = std::make_shared<SentMessage>();
  s->hwnd = w->hwnd;
  s->msg = msg;
  s->wp = wp;
  s->lp = lp;
  return SendAndWait(w->queue, s);
}

LRESULT RunOnThread(const std::shared_ptr<ThreadQueue>& q, std::function<LRESULT()> task, bool wait) {
  if (q == tls_queue.q) return task();
  auto s = std::make_shared<SentMessage>();
  s->task = std::move(task);
  // Without wait the sender stays null, the task's result is thrown away and the caller gets 0 at
  // once. Such a task must own what it uses, as the caller's locals may be gone when it runs.
  if (wait) return SendAndWait(q, s);
  {
    std::lock_guard lk(q->m);
    if (!q->alive) return 0;
    q->sent.push_back(s);
  }
  q->Wake();
  return 0;
}

LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  WNDPROC proc;
  {
    auto w = Find(hwnd);
    if (!w) return 0;
    Guard g(Lock());
    proc = w->proc;
  }
  // Called after Lock() is released, so the procedure can run for long or call back into the
  // window system. The handle is looked up again just before, so a message for a window that has
  // gone gives 0.
  return proc ? proc(hwnd, msg, wp, lp) : 0;
}

}  // namespace ce::win

namespace ce {

using namespace win;

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : TopLevelWindowsOfTerminal()) SendMessage(h, msg, wp, lp);
    return 0;
  }
  hwnd = StripHandleFlags(hwnd);
  if (hwnd != nullptr && !IsLocalHandle(hwnd)) return RemoteSend(hwnd, msg, wp, lp);
  auto w = FindOrFail(hwnd);
  if (!w) return 0;
  return SendLocal(w, msg, wp, lp);
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : TopLevelWindowsOfTerminal()) PostMessage(h, msg, wp, lp);
    return 1;
  }
  if (hwnd == nullptr) return PostThreadMessage(CurrentThreadId(), msg, wp, lp);
  hwnd = StripHandleFlags(hwnd);
  if (!IsLocalHandle(hwnd)) return RemotePost(hwnd, msg, wp, lp);
  auto w = FindOrFail(hwnd);
  if (!w) return 0;
  PostTo(w->queue, MSG{hwnd, msg, wp, lp, GetTickCount(), {}}, false);
  return 1;
}

BOOL PostThreadMessage(DWORD thread_id, UINT msg, WPARAM wp, LPARAM lp) {
  // The calling thread goes through ThisQueue, which makes a missing queue, so a thread can always
  // post to itself. Another thread must already have a queue, otherwise the call fails.
  auto q = thread_id == CurrentThreadId() ? ThisQueue() : QueueOfThread(thread_id);
  if (!q) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  PostTo(q, MSG{nullptr, msg, wp, lp, GetTickCount(), {}}, false);
  return 1;
}

void PostQuitMessage(int exit_code) {
  auto q = ThisQueue();
  {
    std::lock_guard lk(q->m);
    // Quit is a flag, not a queued message. Two calls before it is fetched yield one WM_QUIT,
    // carrying the later exit code.
    q->quit = true;
    q->quit_code = exit_code;
  }
  q->Wake();
}

// There are three answers: -1 for bad arguments, 0 for WM_QUIT, 1 for anything else. A loop that
// tests only for nonzero would carry on after an error. The handle value -1 skips the window check
// because it is a filter, not a window.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last) {
  if (msg == nullptr) return -1;
  if (hwnd != nullptr && hwnd != reinterpret_cast<HWND>(-1) && !Find(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  Fetch(msg, hwnd, first, last, PM_REMOVE, true);
  return msg->message == WM_QUIT ? 0 : 1;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
  if (msg == nullptr) return 0;
  return Fetch(msg, hwnd, first, last, remove, false) ? 1 : 0;
}

BOOL WaitMessage() {
  MSG m;
  // Leaves the message in place for the next GetMessage. Sent messages are served during the wait
  // but do not end it.
  Fetch(&m, nullptr, 0, 0, PM_NOREMOVE, true);
  return 1;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (msg == nullptr) return 0;
  // A timer with a procedure carries it in lParam and is called directly. This comes before the
  // null window test because such a timer may have no window.
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (msg->hwnd == nullptr) return 0;
  return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

DWORD GetMessagePos() {
  auto q = ThisQueue();
  std::lock_guard lk(q->m);
  return MAKELONG(static_cast<WORD>(q->last_pos.x), static_cast<WORD>(q->last_pos.y));
}

LONG GetMessageTime() {
  auto q = ThisQueue();
  std::lock_guard lk(q->m);
  return static_cast<LONG>(q->last_time);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc) {
  std::shared_ptr<ThreadQueue> q;
  if (hwnd != nullptr) {
    auto w = FindOrFail(hwnd);
    if (!w) return 0;
    // The timer lives in the queue of the window's thread, whichever thread sets it, so its
    // messages arrive where the window's procedure runs.
    q = w->queue;
    hwnd = w->hwnd;
  } else {
    q = ThisQueue();
  }
  UINT period = std::max<UINT>(elapse_ms, 1);
  std::uint64_t due = TheClock().NowMs() + period;
  bool wake = false;
  {
    std::lock_guard lk(q->m);
    if (hwnd == nullptr) {
      // Without a window the platform picks the id (a given one is replaced).
      bool exists = false;
      for (auto& t : q->timers)
        if (t.hwnd == nullptr && t.id == id && id != 0) exists = true;
      if (!exists) {
        static UINT_PTR next = 0x7F00;
        id = ++next;
      }
    }
    auto it = std::find_if(q->timers.begin(), q->timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    Timer t{hwnd, id, period, due, proc};
    if (it != q->timers.end())
      *it = t;
    else
      q->timers.push_back(t);
    // The queue's thread looks at its timers again when its wait ends; it is
    // woken only when the new one is due before that.
    wake = q->waiting_until_ms != 0 && due < q->waiting_until_ms;
  }
  if (wake) q->Wake();
  // A window's timer may have the id 0, which would look like failure to the caller, so success is
  // then reported as 1.
  return id != 0 ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  std::shared_ptr<ThreadQueue> q;
  if (hwnd != nullptr) {
    auto w = Find(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    q = w->queue;
    hwnd = w->hwnd;
  } else {
    q = ThisQueue();
  }
  std::lock_guard lk(q->m);
  auto it =
      std::find_if(q->timers.begin(), q->timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == q->timers.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Fetch makes WM_TIMER from this list on demand, so no tick is left behind in the queue. One
  // that was already fetched can still be dispatched.
  q->timers.erase(it);
  return 1;
}

}  // namespace ce
