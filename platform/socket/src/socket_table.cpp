/*
 * Hands out socket values and maps them to shared objects, with one mutex around each lookup and
 * change. Callers get a shared_ptr of their own, so an object that one thread removes lives on
 * while another still uses it.
 */
#include <map>
#include <mutex>

#include "socket_object.h"

namespace ce::sockets {

namespace {

constexpr std::size_t kMaxSockets = 1024;

struct Table {
  std::mutex lock;
  std::map<std::uintptr_t, std::shared_ptr<SocketObject>> sockets;
  std::uintptr_t next = 0x100;
};

Table& TheTable() {
  static Table* table = new Table;  // lives to the end of the process, past static destructors
  return *table;
}

}  // namespace

std::uintptr_t AddSocket(std::shared_ptr<SocketObject> object) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  if (t.sockets.size() >= kMaxSockets) return 0;
  const std::uintptr_t value = t.next;
  // Values run 0x100, 0x104, 0x108 and are not given back on removal, so a stale value finds
  // nothing rather than a newer socket.
  t.next += 4;
  t.sockets.emplace(value, std::move(object));
  return value;
}

std::shared_ptr<SocketObject> FindSocket(std::uintptr_t value) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.sockets.find(value);
  return it == t.sockets.end() ? nullptr : it->second;
}

std::shared_ptr<SocketObject> RemoveSocket(std::uintptr_t value) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.sockets.find(value);
  if (it == t.sockets.end()) return nullptr;
  auto object = std::move(it->second);
  t.sockets.erase(it);
  return object;
}

}  // namespace ce::sockets
