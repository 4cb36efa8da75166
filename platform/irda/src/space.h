// The space's shared device table and the folder it lives in.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "ce/irda_medium.h"
#include "ce/shared_region.h"

namespace ce::irda {

inline constexpr int kMaxDevices = 128;
inline constexpr int kMaxStations = 8;   // per device
inline constexpr int kMaxListeners = 8;  // per device
inline constexpr int kMaxIas = 16;       // per device
inline constexpr std::size_t kRootMax = 1023;

// Every slot has an owner: a process and a token that is unique in the space.
// A slot whose process has ended is free.
struct Owner {
  std::int32_t pid;
  std::uint32_t token;
};

struct ListenerSlot {
  Owner owner;
  std::uint32_t lsap;
};

struct IasSlot {
  Owner owner;
  char class_name[kClassNameMax + 1];
  char attribute[kAttribNameMax + 1];
  std::uint32_t type;
  std::int32_t integer;
  std::uint32_t length;
  std::uint32_t charset;
  std::uint8_t value[kAttribValueMax];
};

// One terminal. A row is in use while its root is not empty; it is kept while
// a station of the terminal is open, while the terminal is out of range or
// while it stands in a room.
struct DeviceRow {
  char root[kRootMax + 1];
  std::uint32_t gen;  // new each time the row is taken, so links can tell a reused row
  std::uint32_t id;
  char nickname[kNicknameMax + 1];
  std::uint32_t out_of_range;
  char room[kRoomMax + 1];  // empty: the open floor
  std::uint32_t pdu_size;
  Owner stations[kMaxStations];
  ListenerSlot listeners[kMaxListeners];
  IasSlot ias[kMaxIas];
};

struct DeviceTable {
  std::uint32_t next_token;
  std::uint32_t next_gen;
  // Goes up with every change that can take a link down (a row taken or
  // freed, put out of range or back, a station slot cleared); read without
  // the lock, so that a link looks at the table only when it changed.
  std::uint32_t changes;
  DeviceRow rows[kMaxDevices];
};

// The first message of every link, from the connecting side.
struct Hello {
  std::uint32_t magic;
  std::uint32_t version;
  std::int32_t row;
  std::uint32_t gen;
  std::uint32_t id;
  std::uint32_t pdu_size;
};
inline constexpr std::uint32_t kHelloMagic = 0x5249524F;  // "ORIR"
inline constexpr std::uint32_t kHelloVersion = 1;

class Space {
 public:
  // Opens (making when needed) the space of this process; null with *error
  // (WSAENETDOWN) when its folder is not a private folder of this user or
  // the table cannot be mapped.
  static std::shared_ptr<Space> Open(int* error);

  const std::filesystem::path& Dir() const { return dir_; }
  SharedRegion& Region() { return *region_; }
  DeviceTable& Table() { return *static_cast<DeviceTable*>(region_->Payload()); }

  // The socket file of a device's LSAP selector (empty when the path would
  // be too long for a Unix socket).
  std::filesystem::path SocketPath(std::uint32_t id, std::uint32_t lsap) const;

  // The rest need the region's lock held.
  // Frees the slots of ended processes and the rows nobody keeps.
  void Sweep();
  int FindRow(const std::string& root);
  // A row in use with an open station, in range, with that device id, that
  // the device of row `from` sees: both in range and in one room.
  int FindVisibleRow(std::uint32_t id, int from);
  // The devices of rows `a` and `b` are in range and in one room.
  bool SeeEachOther(int a, int b);
  bool RowPresent(int row);
  int TakeFreeRow(const std::string& root, const Identity& identity);
  void FreeRowIfUnused(int row);
  std::uint32_t NewToken() { return ++Table().next_token; }
  void NoteChange();
  // Without the lock.
  std::uint32_t Changes();

 private:
  std::filesystem::path dir_;
  std::unique_ptr<SharedRegion> region_;
};

// The canonical form of a terminal root by which rows are found.
std::string RootKey(const std::filesystem::path& root);
bool OwnerAlive(const Owner& owner);
void CopyText(char* to, std::size_t room, const std::string& text);

}  // namespace ce::irda
