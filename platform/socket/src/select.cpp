// select over the process's sockets, TCP and IrDA alike: each socket says
// whether it is ready; between looks the thread sleeps on the sockets' host
// descriptors, a short slice at a time, so that IrDA links going out of
// range are seen while it waits.
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "ce/last_error.h"
#include "ce/socket.h"
#include "socket_object.h"

namespace ce {

namespace {

// The longest sleep between two looks, and so about the longest delay in noticing a change that
// wakes no descriptor.
constexpr int kSliceMs = 20;

// Ties one of the caller's sets to the question asked of its sockets and to the poll events that
// may end a sleep early.
struct Watched {
  fd_set* set;
  sockets::Readiness kind;
  short events;
};

}  // namespace

void FdSet(SOCKET s, fd_set* set) {
  for (UINT i = 0; i < set->fd_count; ++i)
    if (set->fd_array[i] == s) return;
  // A set that already holds 64 sockets stays as it is.
  if (set->fd_count < kSocketSetSize) set->fd_array[set->fd_count++] = s;
}

void FdClr(SOCKET s, fd_set* set) {
  for (UINT i = 0; i < set->fd_count; ++i) {
    if (set->fd_array[i] != s) continue;
    // Closes the gap and keeps the order: clearing 7 from {5, 7, 9} leaves {5, 9}.
    std::copy(set->fd_array + i + 1, set->fd_array + set->fd_count, set->fd_array + i);
    --set->fd_count;
    return;
  }
}

bool FdIsSet(SOCKET s, const fd_set* set) {
  for (UINT i = 0; i < set->fd_count; ++i)
    if (set->fd_array[i] == s) return true;
  return false;
}

int select(int, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout) {
  const Watched watched[] = {{readfds, sockets::Readiness::kRead, POLLIN},
                             {writefds, sockets::Readiness::kWrite, POLLOUT},
                             {exceptfds, sockets::Readiness::kExcept, POLLPRI}};
  // Resolve every socket once; an unknown one fails the call.
  std::vector<std::vector<std::shared_ptr<sockets::SocketObject>>> objects(3);
  std::vector<pollfd> waits;
  UINT total = 0;
  for (int w = 0; w < 3; ++w) {
    fd_set* set = watched[w].set;
    if (set == nullptr) continue;
    for (UINT i = 0; i < set->fd_count; ++i) {
      auto object = sockets::FindSocket(set->fd_array[i]);
      if (!object) {
        SetLastError(WSAENOTSOCK);
        return SOCKET_ERROR;
      }
      if (const int fd = object->WaitFd(); fd >= 0) waits.push_back(pollfd{fd, watched[w].events, 0});
      objects[w].push_back(std::move(object));
      ++total;
    }
  }
  // Null and empty sets count alike, so select cannot serve as a plain sleep.
  if (total == 0) {
    SetLastError(WSAEINVAL);
    return SOCKET_ERROR;
  }
  const bool forever = timeout == nullptr;
  // Whole milliseconds, rounded down: {1, 500000} gives 1500, and {0, 999} gives 0, a single look.
  const long long limit_ms = forever ? 0 : timeout->tv_sec * 1000LL + timeout->tv_usec / 1000;
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    int ready = 0;
    std::vector<std::vector<bool>> hits(3);
    for (int w = 0; w < 3; ++w) {
      for (const auto& object : objects[w]) {
        const bool hit = object->Ready(watched[w].kind);
        hits[w].push_back(hit);
        // Counted per set, so a socket ready for both reading and writing adds 2.
        ready += hit ? 1 : 0;
      }
    }
    const long long spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start).count();
    // Tested after the look, so even a zero timeout examines each socket once. On a timeout
    // nothing was ready and the sets come back empty.
    if (ready > 0 || (!forever && spent >= limit_ms)) {
      for (int w = 0; w < 3; ++w) {
        fd_set* set = watched[w].set;
        if (set == nullptr) continue;
        fd_set kept{};
        for (UINT i = 0; i < set->fd_count; ++i)
          if (hits[w][i]) kept.fd_array[kept.fd_count++] = set->fd_array[i];
        *set = kept;
      }
      return ready;
    }
    // The last slice is shortened to fit: with a limit of 50 and 45 spent, it sleeps 5 ms.
    const int slice = forever ? kSliceMs : static_cast<int>(std::min<long long>(kSliceMs, limit_ms - spent));
    // The poll is just a sleep that host activity can cut short. Its result is not read, since
    // Ready decides on the next round.
    for (pollfd& p : waits) p.revents = 0;
    ::poll(waits.data(), waits.size(), slice);
  }
}

}  // namespace ce
