// A terminal's presence in the space: discovery, its IAS, binding services
// and connecting to other devices' services; and taking terminals out of range.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "ce/irda_medium.h"
#include "ce/own_ids.h"
#include "ce/socket_error.h"
#include "ce/unix_address.h"
#include "space.h"

namespace ce::irda {

namespace {

// The selector of a "LSAP-SEL<n>" name; 0 when the name is not of that form
// or the number is out of range.
std::uint32_t LsapOfName(const std::string& service) {
  const std::string prefix = kLsapSelPrefix;
  if (service.compare(0, prefix.size(), prefix) != 0) return 0;
  const std::string digits = service.substr(prefix.size());
  // At most three digits keep strtoul far from overflow, and the digit test refuses signs and
  // spaces that it would skip or accept. "LSAP-SEL" and "LSAP-SEL12x" both give 0.
  if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  const unsigned long n = std::strtoul(digits.c_str(), nullptr, 10);
  return n >= kLsapMin && n <= kLsapMax ? static_cast<std::uint32_t>(n) : 0;
}

// Looks at the prefix alone, so a name with a bad number still counts as a selector name. Bind and
// Connect then fail on it instead of looking it up as a service class.
bool IsLsapName(const std::string& service) { return service.compare(0, 8, kLsapSelPrefix) == 0; }

// True for a selector that is bound, whether or not Listen was called on it. A slot left by an
// ended process does not count, even before a sweep has cleared it.
bool ListenerAt(const DeviceRow& r, std::uint32_t lsap) {
  for (const ListenerSlot& l : r.listeners)
    if (l.lsap == lsap && OwnerAlive(l.owner)) return true;
  return false;
}

IasSlot* FindIas(DeviceRow& r, const std::string& class_name, const std::string& attribute) {
  for (IasSlot& a : r.ias)
    if (OwnerAlive(a.owner) && class_name == a.class_name && attribute == a.attribute) return &a;
  return nullptr;
}

IasSlot* FreeIas(DeviceRow& r) {
  for (IasSlot& a : r.ias)
    if (!OwnerAlive(a.owner)) return &a;
  return nullptr;
}

// The selector published for a service class.
std::uint32_t LsapOfClass(DeviceRow& r, const std::string& class_name) {
  const IasSlot* a = FindIas(r, class_name, kLsapSelAttribute);
  // SetIas lets a caller publish this attribute with another type or with any number, so both are
  // checked before the value is used as a selector.
  if (a == nullptr || a->type != static_cast<std::uint32_t>(AttribType::kInteger)) return 0;
  return a->integer >= kLsapMin && a->integer <= kLsapMax ? static_cast<std::uint32_t>(a->integer) : 0;
}

// SOCK_SEQPACKET gives a connection that keeps message bounds, which lets the hello be read as one
// message. Being non-blocking, accept4 and connect return at once instead of waiting.
int NewSeqPacketSocket() { return ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0); }

// The space's socket paths fit an address (Space::SocketPath sees to it).
sockaddr_un UnixAddress(const std::filesystem::path& path) {
  sockaddr_un addr;
  FillUnixAddress(path.native(), &addr);
  return addr;
}

}  // namespace

Station::Station(std::shared_ptr<Space> space, std::filesystem::path root, Identity identity, int row,
                 std::uint32_t gen, std::uint32_t token)
    : space_(std::move(space)), root_(std::move(root)), identity_(std::move(identity)), row_(row), gen_(gen),
      token_(token) {}

// Claims one station slot in the terminal's row, taking a row first when it has none. The lookup,
// the id check and the claim share one hold of the lock, so two processes cannot both pass the
// check with the same id. The caller's token and the row's gen are kept to recognise the slot
// later.
std::shared_ptr<Station> Station::Open(const std::filesystem::path& terminal_root, int* error) {
  auto space = Space::Open(error);
  if (!space) return nullptr;
  const Identity identity = IdentityOf(terminal_root);
  const std::string key = RootKey(terminal_root);
  int row = -1;
  std::uint32_t gen = 0, token = 0;
  {
    SharedRegion::Guard lock(space->Region());
    space->Sweep();
    for (int i = 0; i < kMaxDevices; ++i) {
      const DeviceRow& r = space->Table().rows[i];
      // The same terminal may be opened several times, so only a row with another root clashes. A
      // row without a live station does not block the id; it may be there just for its range or
      // room.
      if (r.id == identity.id && key != r.root && space->RowPresent(i)) {
        *error = WSAEADDRINUSE;
        return nullptr;
      }
    }
    row = space->FindRow(key);
    if (row < 0) row = space->TakeFreeRow(key, identity);
    if (row < 0) {
      *error = WSAENOBUFS;
      return nullptr;
    }
    DeviceRow& r = space->Table().rows[row];
    Owner* slot = nullptr;
    // The sweep above zeroed the slots of ended processes, so pid 0 is enough to find a free one.
    // A row just taken is all free, so the failure below can only concern a row that existed
    // before.
    for (Owner& s : r.stations)
      if (s.pid == 0) slot = &s;
    if (slot == nullptr) {
      *error = WSAENOBUFS;
      return nullptr;
    }
    // A row kept for its range or room may hold an older identity, so it is refreshed. While
    // another station is open the row's values stay as they are, since peers already go by them.
    if (!space->RowPresent(row)) {  // the first station of the terminal says who it is
      r.id = identity.id;
      CopyText(r.nickname, sizeof r.nickname, identity.nickname);
      r.pdu_size = identity.pdu_size;
    }
    token = space->NewToken();
    *slot = Owner{ce::OwnPid(), token};
    gen = r.gen;
  }
  return std::shared_ptr<Station>(new Station(std::move(space), terminal_root, identity, row, gen, token));
}

Station::~Station() {
  SharedRegion::Guard lock(space_->Region());
  DeviceRow& r = space_->Table().rows[row_];
  // With another gen the row has been freed or belongs to a later use, and nothing in it is this
  // station's to clear.
  if (r.gen != gen_) return;
  for (Owner& s : r.stations)
    if (s.pid == ce::OwnPid() && s.token == token_) {
      s = Owner{};
      space_->NoteChange();
    }
  space_->FreeRowIfUnused(row_);
}

// Takes the lock itself. Code that already holds it, such as Open and Bind, calls Space::NewToken
// instead.
std::uint32_t Station::NewToken() {
  SharedRegion::Guard lock(space_->Region());
  return space_->NewToken();
}

// Takes no lock, so the caller must hold the region's. The two gen tests catch a row that was
// freed and taken again: the number is the same, but the link belonged to its earlier use.
bool Station::LinkUp(int row, std::uint32_t gen) {
  const DeviceRow& own = space_->Table().rows[row_];
  const DeviceRow& peer = space_->Table().rows[row];
  return own.gen == gen_ && peer.gen == gen && space_->SeeEachOther(row_, row) && space_->RowPresent(row);
}

std::vector<DeviceInfo> Station::Discover() {
  std::vector<DeviceInfo> found;
  SharedRegion::Guard lock(space_->Region());
  space_->Sweep();
  // SeeEachOther would refuse each row anyway when this terminal is out of range; the early return
  // saves the walk.
  if (space_->Table().rows[row_].out_of_range != 0) return found;
  for (int i = 0; i < kMaxDevices; ++i) {
    const DeviceRow& r = space_->Table().rows[i];
    if (i == row_ || r.root[0] == '\0' || !space_->SeeEachOther(row_, i) || !space_->RowPresent(i)) continue;
    found.push_back(DeviceInfo{r.id, r.nickname});
  }
  return found;
}

int Station::QueryIas(std::uint32_t device, const std::string& class_name, const std::string& attribute,
                      AttribValue* value) {
  SharedRegion::Guard lock(space_->Region());
  // There is no sweep here, so liveness is tested on the way: FindVisibleRow wants a live station
  // and the entries below want a live owner. On a timeout *value is left untouched.
  const int row = space_->FindVisibleRow(device, row_);
  if (row < 0) return WSAETIMEDOUT;
  DeviceRow& r = space_->Table().rows[row];
  *value = AttribValue{};
  bool class_there = false;
  for (const IasSlot& a : r.ias)
    if (OwnerAlive(a.owner) && class_name == a.class_name) class_there = true;
  // A device that answers gives 0 even when it has nothing to tell; the type carries the outcome.
  // An unknown class gives kNoClass, a known class without this attribute gives kMissing.
  if (!class_there) {
    value->type = AttribType::kNoClass;
    return 0;
  }
  const IasSlot* a = FindIas(r, class_name, attribute);
  if (a == nullptr) return 0;  // kMissing
  value->type = static_cast<AttribType>(a->type);
  value->integer = a->integer;
  // The length comes from shared memory, so it is held to the size of the value array before bytes
  // are copied.
  value->bytes.assign(reinterpret_cast<const char*>(a->value), std::min<std::size_t>(a->length, kAttribValueMax));
  value->charset = a->charset;
  return 0;
}

int Station::SetIas(std::uint32_t owner, const std::string& class_name, const std::string& attribute,
                    const AttribValue& value) {
  // These limits are what make the later copies fit: the names are stored uncut and the memcpy
  // stays within the value array.
  if (class_name.empty() || class_name.size() > kClassNameMax || attribute.empty() ||
      attribute.size() > kAttribNameMax || value.bytes.size() > kAttribValueMax)
    return WSAEINVAL;
  if (value.type != AttribType::kInteger && value.type != AttribType::kOctets && value.type != AttribType::kString)
    return WSAEINVAL;
  SharedRegion::Guard lock(space_->Region());
  DeviceRow& r = space_->Table().rows[row_];
  // An entry that exists already gets the new value but keeps its owner, so it still goes when
  // that owner does. Only a newly taken slot is given the caller's token.
  IasSlot* slot = FindIas(r, class_name, attribute);
  if (slot == nullptr) {
    slot = FreeIas(r);
    if (slot == nullptr) return WSAENOBUFS;
    std::memset(slot, 0, sizeof *slot);
    slot->owner = Owner{ce::OwnPid(), owner};
    CopyText(slot->class_name, sizeof slot->class_name, class_name);
    CopyText(slot->attribute, sizeof slot->attribute, attribute);
  }
  slot->type = static_cast<std::uint32_t>(value.type);
  slot->integer = value.integer;
  // Bytes of an older, longer value may remain after the new ones; readers go by length.
  slot->length = static_cast<std::uint32_t>(value.bytes.size());
  slot->charset = value.charset;
  std::memcpy(slot->value, value.bytes.data(), value.bytes.size());
  return 0;
}

void Station::RemoveIas(std::uint32_t owner) {
  SharedRegion::Guard lock(space_->Region());
  // Clearing the owner is enough to free the slot, as lookups skip entries without a live owner
  // and SetIas and Bind zero a slot when they take it.
  for (IasSlot& a : space_->Table().rows[row_].ias)
    if (a.owner.pid == ce::OwnPid() && a.owner.token == owner) a.owner = Owner{};
}

std::unique_ptr<Listener> Station::Bind(const std::string& service, bool nine_wire, int* error) {
  if (service.empty() || service.size() > 24) {
    *error = WSAEINVAL;
    return nullptr;
  }
  // The lock is held to the end, so the selector and slots chosen below cannot be taken by another
  // process before they are written. The table is written only after the socket is bound, so a
  // failure on the way leaves no half-made service in it.
  SharedRegion::Guard lock(space_->Region());
  space_->Sweep();
  DeviceRow& r = space_->Table().rows[row_];
  std::uint32_t lsap = 0;
  const bool by_number = IsLsapName(service);
  if (by_number) {
    lsap = LsapOfName(service);
    if (lsap == 0) {
      *error = WSAEINVAL;
      return nullptr;
    }
    if (ListenerAt(r, lsap)) {
      *error = WSAEADDRINUSE;
      return nullptr;
    }
  } else {
    // A class is taken only while a live listener stands at its published selector. An entry
    // without one does not block the bind; it is found again below and overwritten.
    if (const std::uint32_t taken = LsapOfClass(r, service); taken != 0 && ListenerAt(r, taken)) {
      *error = WSAEADDRINUSE;
      return nullptr;
    }
    // Picks the lowest selector without a live listener. When all are in use lsap stays 0, which
    // becomes WSAENOBUFS below.
    for (std::uint32_t n = kLsapMin; n <= kLsapMax && lsap == 0; ++n)
      if (!ListenerAt(r, n)) lsap = n;
  }
  ListenerSlot* slot = nullptr;
  for (ListenerSlot& l : r.listeners)
    if (!OwnerAlive(l.owner)) slot = &l;
  // A service bound by number publishes no IAS entry, so peers reach it by its selector name only.
  IasSlot* ias = by_number ? nullptr : FindIas(r, service, kLsapSelAttribute);
  if (!by_number && ias == nullptr) ias = FreeIas(r);
  if (lsap == 0 || slot == nullptr || (!by_number && ias == nullptr)) {
    *error = WSAENOBUFS;
    return nullptr;
  }
  const std::filesystem::path path = space_->SocketPath(r.id, lsap);
  if (path.empty()) {
    *error = WSAENAMETOOLONG;
    return nullptr;
  }
  const int fd = NewSeqPacketSocket();
  if (fd < 0) {
    *error = SocketErrorFromErrno(errno);
    return nullptr;
  }
  ::unlink(path.c_str());
  // bind fails with EADDRINUSE when a file is already at the path. No live listener holds this
  // selector, so the file removed just before could only be a leftover.
  const sockaddr_un addr = UnixAddress(path);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    *error = SocketErrorFromErrno(errno);
    ::close(fd);
    return nullptr;
  }
  // One token marks both the listener slot and the IAS entry, which is how ~Listener finds the two
  // and frees them together.
  const std::uint32_t token = space_->NewToken();
  *slot = ListenerSlot{Owner{ce::OwnPid(), token}, lsap};
  if (ias != nullptr) {
    std::memset(ias, 0, sizeof *ias);
    ias->owner = Owner{ce::OwnPid(), token};
    CopyText(ias->class_name, sizeof ias->class_name, service);
    CopyText(ias->attribute, sizeof ias->attribute, kLsapSelAttribute);
    ias->type = static_cast<std::uint32_t>(AttribType::kInteger);
    ias->integer = static_cast<std::int32_t>(lsap);
  }
  // The listener holds a reference to the station, so the station's slot, and with it the row,
  // stays until the listener is gone.
  return std::unique_ptr<Listener>(
      new Listener(shared_from_this(), token, static_cast<std::uint8_t>(lsap), fd, path, nine_wire));
}

std::unique_ptr<Connection> Station::Connect(std::uint32_t device, const std::string& service, bool nine_wire,
                                             int* error) {
  std::filesystem::path path;
  int peer_row = -1;
  std::uint32_t peer_gen = 0, pdu = 0;
  {
    // The lock covers the lookup only. What the link needs is copied out, so the socket calls
    // below run without holding up other processes.
    SharedRegion::Guard lock(space_->Region());
    space_->Sweep();
    peer_row = space_->FindVisibleRow(device, row_);
    if (peer_row < 0) {
      *error = WSAETIMEDOUT;
      return nullptr;
    }
    DeviceRow& r = space_->Table().rows[peer_row];
    // A bad selector number and an unpublished class both give 0 and end as a refusal, the same
    // answer as for a selector nobody has bound.
    const std::uint32_t lsap = IsLsapName(service) ? LsapOfName(service) : LsapOfClass(r, service);
    if (lsap == 0 || !ListenerAt(r, lsap)) {
      *error = WSAECONNREFUSED;
      return nullptr;
    }
    path = space_->SocketPath(r.id, lsap);
    peer_gen = r.gen;
    pdu = std::min(r.pdu_size, identity_.pdu_size);
  }
  const int fd = NewSeqPacketSocket();
  if (fd < 0) {
    *error = SocketErrorFromErrno(errno);
    return nullptr;
  }
  const sockaddr_un addr = UnixAddress(path);
  // Row and gen together name this terminal's current use of its row, so the accepting side can
  // tell later whether it is still the same one.
  const Hello hello{kHelloMagic, kHelloVersion, row_, gen_, identity_.id, identity_.pdu_size};
  // On a Unix socket connect succeeds once the connection is queued, before the other side accepts
  // it. The hello can therefore be sent at once and waits there for Accept to read it.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      ::send(fd, &hello, sizeof hello, MSG_NOSIGNAL | MSG_DONTWAIT) != static_cast<ssize_t>(sizeof hello)) {
    // Nobody takes connections there (or its queue is full).
    ::close(fd);
    *error = WSAECONNREFUSED;
    return nullptr;
  }
  return std::unique_ptr<Connection>(new Connection(shared_from_this(), fd, peer_row, peer_gen, device, pdu, nine_wire));
}

namespace {

// Runs `change` on the row of a terminal, taking one for it when it has none
// and `needs_row` says the change must be kept; frees the row again when
// nothing keeps it.
template <typename Change>
bool ChangeRow(const std::filesystem::path& terminal_root, bool needs_row, std::string* why, Change change) {
  int error = 0;
  auto space = Space::Open(&error);
  if (!space) {
    if (why) *why = "the infrared space " + SpaceDir().string() + " cannot be used";
    return false;
  }
  const std::string key = RootKey(terminal_root);
  SharedRegion::Guard lock(space->Region());
  space->Sweep();
  int row = space->FindRow(key);
  if (row < 0) {
    // Without a row a terminal is in range and on the open floor, so a change back to that state
    // has nothing to do and counts as done.
    if (!needs_row) return true;
    row = space->TakeFreeRow(key, IdentityOf(terminal_root));
    if (row < 0) {
      if (why) *why = "the infrared space is full";
      return false;
    }
  }
  change(space->Table().rows[row]);
  space->NoteChange();
  // Putting a terminal without stations out of range takes a row that stays, since out_of_range is
  // 1. Bringing it back sets 0, and with no room either, the row is freed here.
  space->FreeRowIfUnused(row);
  return true;
}

// The row of a terminal as it stands now (a copy), or nothing when it has none.
std::optional<DeviceRow> RowOf(const std::filesystem::path& terminal_root) {
  int error = 0;
  auto space = Space::Open(&error);
  if (!space) return std::nullopt;
  SharedRegion::Guard lock(space->Region());
  const int row = space->FindRow(RootKey(terminal_root));
  if (row < 0) return std::nullopt;
  // Returned by value because the lock, and this function's hold on the space, end on return.
  return space->Table().rows[row];
}

}  // namespace

bool SetInRange(const std::filesystem::path& terminal_root, bool in_range, std::string* why) {
  return ChangeRow(terminal_root, !in_range, why, [&](DeviceRow& r) { r.out_of_range = in_range ? 0 : 1; });
}

bool InRange(const std::filesystem::path& terminal_root) {
  const auto row = RowOf(terminal_root);
  // No row means in range, the state a terminal starts in. The same answer is given when the space
  // cannot be opened.
  return !row || row->out_of_range == 0;
}

bool ValidRoomName(const std::string& room) {
  if (room.size() > kRoomMax) return false;
  // The bytes are taken as unsigned so that UTF-8 bytes from 0x80 up pass; as signed values they
  // would be negative and fall under the test for spaces and control characters. An empty name
  // passes and stands for the open floor.
  for (unsigned char c : room)
    if (c <= ' ' || c == 0x7F) return false;
  return true;
}

bool PutInRoom(const std::filesystem::path& terminal_root, const std::string& room, std::string* why) {
  if (!ValidRoomName(room)) {
    if (why) *why = "a room's name is at most " + std::to_string(kRoomMax) + " bytes without spaces or control characters";
    return false;
  }
  // Placing a terminal also brings it back in range, unlike SetInRange, which leaves the room
  // alone. An empty name needs no row, as the open floor is the default.
  return ChangeRow(terminal_root, !room.empty(), why, [&](DeviceRow& r) {
    r.out_of_range = 0;
    CopyText(r.room, sizeof r.room, room);
  });
}

std::string RoomOf(const std::filesystem::path& terminal_root) {
  const auto row = RowOf(terminal_root);
  // An empty result means the open floor, whether the row says so or there is no row.
  return row ? std::string(row->room) : std::string();
}

}  // namespace ce::irda
