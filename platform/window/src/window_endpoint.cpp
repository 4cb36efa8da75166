// Each process's endpoint: a Unix socket in the terminal's run/ folder
// (owner-only; a peer of another user is refused) through which the
// terminal's other processes reach this process's windows: posting and
// sending messages, bringing a window forward, keys, and the operator's
// actions. One request per connection; each is handled on a thread of its own
// and carried out on the window's thread where it touches the window.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "ce/last_error.h"
#include "ce/message.h"
#include "ce/terminal.h"
#include "ce/unix_address.h"
#include "operate_internal.h"
#include "remote.h"
#include "window_system.h"
#include "wire.h"

namespace ce::win {

namespace {

// Both ends of a small request protocol. The Remote functions build a request with Start, and Ask
// carries it to the process named in the window handle, where Listen, Serve and Handle answer it.
// A request is a kind, a handle and that kind's arguments; a reply begins with a word that is 1
// when accepted and 0 when refused, which Ask checks and strips. Nothing in the stream names its
// fields, so writer and reader must agree on their order and widths. EnsureEndpoint must have run
// before others can reach this process, and it also makes exit wait for requests still counted in
// Flight.
enum Request : std::uint32_t {
  kPost = 1,
  kSend = 2,
  kForeground = 3,
  kKey = 4,
  kChar = 5,
  kDescribe = 6,
  kRender = 7,
  kClick = 8,
  kInputPending = 9,
  kDeactivate = 10,
};

// The largest frame accepted on reading: 64 * 1,048,576 = 67,108,864 bytes. ReadFrame tests it
// before allocating, so a bad length word cannot make it reserve up to 4 GB.
constexpr std::uint32_t kMaxFrame = 64u << 20;

// Server and asker derive the same name from the process id alone: 1234 gives win-1234.sock. Needs
// a current terminal, which the callers check first.
std::string SocketPath(DWORD pid) {
  return (Terminal::Current().Run() / ("win-" + std::to_string(pid) + ".sock")).string();
}

// Loops because send may take only part of the data. MSG_NOSIGNAL turns a peer that has gone away
// into an error return; without it SIGPIPE would end the process.
bool WriteAll(int fd, const void* p, std::size_t n) {
  const char* c = static_cast<const char*>(p);
  while (n > 0) {
    ssize_t w = ::send(fd, c, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    c += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Succeeds only with all n bytes. A recv of 0 means the peer closed early, and a timeout set by
// Ask arrives as a negative result; both count as failure.
bool ReadAll(int fd, void* p, std::size_t n) {
  char* c = static_cast<char*>(p);
  while (n > 0) {
    ssize_t r = ::recv(fd, c, n, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    c += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

// The length goes out in the machine's own byte order, which works because a Unix socket joins two
// processes on one machine.
bool WriteFrame(int fd, const std::string& data) {
  auto n = static_cast<std::uint32_t>(data.size());
  return WriteAll(fd, &n, 4) && WriteAll(fd, data.data(), data.size());
}

// A frame of length 0 gives an empty string, which is different from nullopt, the sign of a failed
// read or an excessive length.
std::optional<std::string> ReadFrame(int fd) {
  std::uint32_t n = 0;
  if (!ReadAll(fd, &n, 4) || n > kMaxFrame) return std::nullopt;
  std::string data(n, '\0');
  if (!ReadAll(fd, data.data(), n)) return std::nullopt;
  return data;
}

// The kernel supplies these credentials, so they do not depend on anything the peer writes. The
// user id is compared with this process's effective one.
bool PeerIsUs(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == ::geteuid();
}

// ReadWindowInfo reads these fields back in exactly this order, so a change here needs the same
// change there. Each list is preceded by its count.
void WriteWindowInfo(WireWriter& w, const operate::WindowInfo& info) {
  w.U64(HandleValue(info.hwnd));
  w.U64(HandleValue(info.owner));
  w.U32(info.process_id);
  w.Text(info.class_name);
  w.Text(info.title);
  for (LONG v : {info.rect.left, info.rect.top, info.rect.right, info.rect.bottom}) w.I64(v);
  // Four booleans share one word: a visible foreground window that is disabled and no message box
  // gives 1 + 4 = 5.
  w.U32((info.visible ? 1u : 0u) | (info.enabled ? 2u : 0u) | (info.foreground ? 4u : 0u) | (info.message_box ? 8u : 0u));
  w.U32(static_cast<std::uint32_t>(info.controls.size()));
  for (const auto& c : info.controls) {
    w.U64(HandleValue(c.hwnd));
    w.I64(c.id);
    w.I64(c.depth);
    w.Text(c.class_name);
    w.Text(c.text);
    w.Text(c.state);
    w.U32(static_cast<std::uint32_t>(c.items.size()));
    for (const auto& item : c.items) w.Text(item);
    // The rectangles carry a count of their own because a control may list items without saying
    // where they are.
    w.U32(static_cast<std::uint32_t>(c.item_rects.size()));
    for (const RECT& ir : c.item_rects)
      for (LONG v : {ir.left, ir.top, ir.right, ir.bottom}) w.I64(v);
    for (LONG v : {c.rect.left, c.rect.top, c.rect.right, c.rect.bottom}) w.I64(v);
    w.U32((c.visible ? 1u : 0u) | (c.enabled ? 2u : 0u) | (c.focused ? 4u : 0u));
  }
}

// Fills info as it goes, so after a false return it may be half written and must not be used.
bool ReadWindowInfo(WireReader& r, operate::WindowInfo* info) {
  info->hwnd = HandleFromValue(r.U64());
  info->owner = HandleFromValue(r.U64());
  info->process_id = r.U32();
  info->class_name = r.Text();
  info->title = r.Text();
  info->rect.left = static_cast<LONG>(r.I64());
  info->rect.top = static_cast<LONG>(r.I64());
  info->rect.right = static_cast<LONG>(r.I64());
  info->rect.bottom = static_cast<LONG>(r.I64());
  std::uint32_t flags = r.U32();
  info->visible = flags & 1;
  info->enabled = flags & 2;
  info->foreground = flags & 4;
  info->message_box = flags & 8;
  std::uint32_t n = r.U32();
  // The count is checked before it drives the loop. The loops also test r.Ok(), so a large count
  // with too little data behind it stops early.
  if (!r.Ok() || n > 100000) return false;
  info->controls.clear();
  for (std::uint32_t i = 0; i < n && r.Ok(); ++i) {
    operate::ControlInfo c;
    c.hwnd = HandleFromValue(r.U64());
    c.id = static_cast<int>(r.I64());
    c.depth = static_cast<int>(r.I64());
    c.class_name = r.Text();
    c.text = r.Text();
    c.state = r.Text();
    std::uint32_t items = r.U32();
    if (items > 100000) return false;
    for (std::uint32_t k = 0; k < items && r.Ok(); ++k) c.items.push_back(r.Text());
    std::uint32_t places = r.U32();
    if (places > 100000) return false;
    for (std::uint32_t k = 0; k < places && r.Ok(); ++k) {
      RECT ir;
      ir.left = static_cast<LONG>(r.I64());
      ir.top = static_cast<LONG>(r.I64());
      ir.right = static_cast<LONG>(r.I64());
      ir.bottom = static_cast<LONG>(r.I64());
      c.item_rects.push_back(ir);
    }
    c.rect.left = static_cast<LONG>(r.I64());
    c.rect.top = static_cast<LONG>(r.I64());
    c.rect.right = static_cast<LONG>(r.I64());
    c.rect.bottom = static_cast<LONG>(r.I64());
    std::uint32_t f = r.U32();
    c.visible = f & 1;
    c.enabled = f & 2;
    c.focused = f & 4;
    info->controls.push_back(std::move(c));
  }
  return r.Ok();
}

// Carries out one request for a window of this process.
std::string Handle(const std::string& request) {
  WireReader r(request);
  std::uint32_t kind = r.U32();
  HWND hwnd = StripHandleFlags(HandleFromValue(r.U64()));
  WireWriter out;
  // The handle must belong to this process and still name a live window; it may have been
  // destroyed since the asker obtained it.
  if (!r.Ok() || !IsLocalHandle(hwnd) || !Find(hwnd)) {
    out.U32(0);  // refused
    return out.Data();
  }
  // Cases with arguments test r.Ok() before acting, so a truncated request has no effect. A case
  // that breaks out ends in the refusal at the bottom.
  switch (kind) {
    case kPost:
    case kSend: {
      auto msg = r.U32();
      auto wp = static_cast<WPARAM>(r.U64());
      auto lp = static_cast<LPARAM>(r.I64());
      if (!r.Ok()) break;
      // Accepted is kept apart from the call's own result, so a window procedure that answers 0 is
      // not mistaken for a refusal.
      out.U32(1);
      if (kind == kPost)
        out.I64(PostMessage(hwnd, msg, wp, lp));
      else
        out.I64(SendMessage(hwnd, msg, wp, lp));
      return out.Data();
    }
    case kForeground:
      LocalForeground(hwnd);
      out.U32(1);
      return out.Data();
    case kKey: {
      auto vk = static_cast<BYTE>(r.U32());
      bool up = r.U32() != 0;
      if (!r.Ok()) break;
      PostKeyToWindow(hwnd, vk, up);
      out.U32(1);
      return out.Data();
    }
    case kChar: {
      auto c = static_cast<char16_t>(r.U32());
      if (!r.Ok()) break;
      PostCharToWindow(hwnd, c);
      out.U32(1);
      return out.Data();
    }
    case kDescribe: {
      operate::WindowInfo info;
      if (!DescribeLocal(hwnd, &info)) break;
      out.U32(1);
      WriteWindowInfo(out, info);
      return out.Data();
    }
    case kRender: {
      operate::Image image;
      if (!RenderLocal(hwnd, &image)) break;
      out.U32(1);
      out.U32(static_cast<std::uint32_t>(image.width));
      out.U32(static_cast<std::uint32_t>(image.height));
      // Four bytes a pixel: a 240 x 320 image sends 307,200 bytes, and RemoteRender insists on
      // exactly that length.
      out.Bytes(image.pixels.data(), image.pixels.size() * 4);
      return out.Data();
    }
    case kClick: {
      std::u16string control = r.Text();
      if (!r.Ok()) break;
      // The caller waits for the tap to be taken in (kInputPending): a tap
      // that ends the program must not leave this request unanswered.
      operate::Result res = ClickLocal(hwnd, control, false);
      // Accepted even when the click failed: the outcome and its error text follow, so that the
      // asker learns the reason.
      out.U32(1);
      out.U32(res.ok ? 1 : 0);
      // Widened character by character, and narrowed the same way in RemoteClick, so ASCII text
      // arrives unchanged.
      out.Text(std::u16string(res.error.begin(), res.error.end()));
      return out.Data();
    }
    case kInputPending:
      out.U32(1);
      out.U32(InputPending(hwnd) ? 1 : 0);
      return out.Data();
    case kDeactivate:
      DeactivateLocal(hwnd);
      out.U32(1);
      return out.Data();
    default:
      break;
  }
  WireWriter refused;
  refused.U32(0);
  return refused.Data();
}

// Requests being served. A request can make the program end (a close
// posted, a last button tapped); the process then waits for the answers to go
// out before it ends, so that the asker is not left without one.
struct InFlight {
  std::mutex m;
  std::condition_variable cv;
  // Guarded by m.
  int count = 0;
};
// Allocated once and never deleted, because detached Serve threads may still use it while static
// objects are being destroyed at exit.
InFlight& Flight() {
  static auto* f = new InFlight;
  return *f;
}

// Counts itself in before reading and out only after the socket is closed, so a count of 0 means
// no started request still owes an answer. A foreign peer or an unreadable frame gets no reply,
// just a closed connection.
void Serve(int client) {
  auto& f = Flight();
  {
    std::lock_guard g(f.m);
    ++f.count;
  }
  if (PeerIsUs(client)) {
    if (auto request = ReadFrame(client)) WriteFrame(client, Handle(*request));
  }
  ::close(client);
  {
    std::lock_guard g(f.m);
    --f.count;
  }
  f.cv.notify_all();
}

// Returns at once when nothing is being served. The two-second limit keeps a request that cannot
// finish, such as a send to a thread that has stopped, from holding up the exit for good.
void AnswerBeforeExit() {
  auto& f = Flight();
  std::unique_lock g(f.m);
  f.cv.wait_for(g, std::chrono::seconds(2), [&] { return f.count == 0; });
}

void Listen(int fd) {
  for (;;) {
    int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      // These errors concern a single attempt or connection, so the endpoint goes on accepting.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    // One thread per connection, so a send that waits long for its window does not hold up the
    // other askers.
    std::thread(Serve, client).detach();
  }
}

void RemoveSocketAtExit() {
  if (Terminal::HasCurrent()) ::unlink(SocketPath(CurrentProcessId()).c_str());
}

// Sends one request to the process that owns `hwnd`; its reply, without the
// leading accepted word, or nothing.
std::optional<std::string> Ask(HWND hwnd, const WireWriter& request, int timeout_s) {
  if (!Terminal::HasCurrent()) return std::nullopt;
  sockaddr_un addr;
  // The handle carries the id of its process, so the socket's name follows from it without any
  // lookup.
  if (!FillUnixAddress(SocketPath(HandleProcess(hwnd)), &addr)) return std::nullopt;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  // The limit applies to each recv, not to the whole exchange. When it runs out the asker gets
  // nothing, yet the request may still be carried out.
  timeval tv{timeout_s, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  std::optional<std::string> reply;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && WriteFrame(fd, request.Data()))
    reply = ReadFrame(fd);
  ::close(fd);
  if (!reply || reply->size() < 4) return std::nullopt;
  std::uint32_t accepted;
  std::memcpy(&accepted, reply->data(), 4);
  if (!accepted) return std::nullopt;
  // The rest may be empty, as for kForeground. Callers therefore test whether there is a reply,
  // not whether it has contents.
  return reply->substr(4);
}

// Writes the two fields that Handle reads first; the caller appends the arguments of the kind.
WireWriter Start(Request kind, HWND hwnd) {
  WireWriter w;
  w.U32(kind);
  w.U64(HandleValue(StripHandleFlags(hwnd)));
  return w;
}

}  // namespace

void EnsureEndpoint() {
  // One endpoint per terminal the process is in (a process normally stays in
  // one; a test may move it to a fresh one).
  static std::mutex lock;
  static std::string served;
  std::lock_guard g(lock);
  if (!Terminal::HasCurrent() || served == Terminal::Current().Root().string()) return;
  // Noted before the socket is set up, so a failure below is not tried again on each call for the
  // same terminal.
  served = Terminal::Current().Root().string();
  {
    std::string path = SocketPath(CurrentProcessId());
    sockaddr_un addr;
    if (!FillUnixAddress(path, &addr)) {
      std::fprintf(stderr, "windows: the terminal's path is too long for a socket; other programs cannot reach this one\n");
      return;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    ::unlink(path.c_str());
    // bind creates the file with the mode the umask allows, so others are shut out from the first
    // moment and not only after chmod. The umask belongs to the whole process, hence its immediate
    // restoration.
    mode_t old = ::umask(0077);
    // bind fails on a name that exists, which is why a file left by an earlier process with the
    // same id is removed beforehand.
    int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::umask(old);
    // Nobody can connect before listen, so the mode is settled by then.
    if (rc != 0 || ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 16) != 0) {
      ::close(fd);
      return;
    }
    static std::once_flag at_exit;
    // Exit handlers run in reverse order of registration: the wait for answers comes first, then
    // the removal of the socket file.
    std::call_once(at_exit, [] {
      std::atexit(RemoveSocketAtExit);
      std::atexit(AnswerBeforeExit);
    });
    std::thread(Listen, fd).detach();
  }
}

// A message to another process's window: posted, or sent and answered.
static LRESULT RemoteMessage(Request kind, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, int timeout_s) {
  auto w = Start(kind, hwnd);
  w.U32(msg);
  w.U64(wp);
  w.I64(lp);
  auto reply = Ask(hwnd, w, timeout_s);
  // A dead process, a refusal and a timeout all end here. Since 0 can also be a genuine result,
  // only the last error tells them apart.
  if (!reply) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  WireReader r(*reply);
  return static_cast<LRESULT>(r.I64());
}

BOOL RemotePost(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return static_cast<BOOL>(RemoteMessage(kPost, hwnd, msg, wp, lp, 10));
}

// Waits up to 60 seconds where the other requests allow 10, because the reply comes only after the
// window procedure has finished.
LRESULT RemoteSend(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return RemoteMessage(kSend, hwnd, msg, wp, lp, 60); }

BOOL RemoteForeground(HWND hwnd) {
  if (!Ask(hwnd, Start(kForeground, hwnd), 10)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return 1;
}

// A result of 1 means that the key was handed to the window's thread, not that it has been
// handled.
BOOL RemoteKey(HWND hwnd, BYTE vk, bool up) {
  auto w = Start(kKey, hwnd);
  w.U32(vk);
  w.U32(up ? 1 : 0);
  return Ask(hwnd, w, 10) ? 1 : 0;
}

BOOL RemoteChar(HWND hwnd, char16_t c) {
  auto w = Start(kChar, hwnd);
  w.U32(c);
  return Ask(hwnd, w, 10) ? 1 : 0;
}

bool RemoteDescribe(HWND window, operate::WindowInfo* info) {
  auto reply = Ask(window, Start(kDescribe, window), 10);
  if (!reply) return false;
  WireReader r(*reply);
  return ReadWindowInfo(r, info);
}

bool RemoteRender(HWND window, operate::Image* image) {
  auto reply = Ask(window, Start(kRender, window), 10);
  if (!reply) return false;
  WireReader r(*reply);
  int width = static_cast<int>(r.U32()), height = static_cast<int>(r.U32());
  std::string bytes = r.Bytes();
  // Everything is checked before image is touched, so a failure leaves the caller's image as it
  // was. The product starts from a size_t to avoid int overflow.
  if (!r.Ok() || width <= 0 || height <= 0 || bytes.size() != static_cast<std::size_t>(width) * height * 4)
    return false;
  image->width = width;
  image->height = height;
  image->pixels.resize(static_cast<std::size_t>(width) * height);
  std::memcpy(image->pixels.data(), bytes.data(), bytes.size());
  return true;
}

// The click is answered before its input is handled, so on success this polls kInputPending,
// sleeping 500 * 4 ms = 2 seconds at most besides the time the requests take.
operate::Result RemoteClick(HWND window, std::u16string_view control) {
  auto w = Start(kClick, window);
  w.Text(control);
  auto reply = Ask(window, w, 10);
  if (!reply) return {false, "the window's program does not answer"};
  WireReader r(*reply);
  bool ok = r.U32() != 0;
  std::u16string error = r.Text();
  if (ok) {
    // Waits until the program has taken the tap in (or has ended).
    for (int i = 0; i < 500; ++i) {
      auto pending = Ask(window, Start(kInputPending, window), 10);
      // No answer is taken as the program having ended, which a tap on its last button may well
      // cause.
      if (!pending || WireReader(*pending).U32() == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
  }
  return {ok, std::string(error.begin(), error.end())};
}

BOOL RemoteDeactivate(HWND hwnd) { return Ask(hwnd, Start(kDeactivate, hwnd), 10) ? 1 : 0; }

}  // namespace ce::win
