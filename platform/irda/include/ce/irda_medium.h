// The infrared medium: the terminals of one machine share one simulated
// infrared space, as terminals lying side by side share the air.
//
// A terminal is a device of the space while one of its processes has the
// IrDA stack open (a Station: in practice, while a program holds an IrDA
// socket). Its device id and nickname come from its terminal.conf (`irda_id`,
// `irda_nickname`); a device can be taken out of range and back
// (`termsim range DIR out|in`), and terminals stand in rooms (`termsim range
// DIR in ROOM`): a device sees only the devices of its own room, and all
// terminals not put in a room stand together on the open floor. Discovery
// lists the other devices in range in the same room;
// each device has an IAS database in which a listening service publishes its
// LSAP selector (class = service name, attribute "IrDA:TinyTP:LsapSel",
// integer); a connection to a device's LSAP selector carries the byte stream
// over a Unix socket, in pieces of at most the send PDU size. A link breaks
// for both ends as soon as either end is out of range.
//
// The space is a folder (mode 0700) of the host: $ORVIK_IRDA_SPACE when set
// (tests give each run its own), else $XDG_RUNTIME_DIR/orvik-irda, else
// /tmp/orvik-irda-<uid>. It holds the device table (a SharedRegion) and one
// socket file per listening service.
//
// terminal.conf keys read here: irda_id (number, e.g. 0x1A2B3C4D; without it
// an id derived from the terminal's folder), irda_nickname (at most 21
// bytes; default "ORVIK-" and the id's low four hex digits), irda_pdu_size
// (largest piece of one send, 64..65535, default 2045), irda_9wire (0: the
// stack refuses the nine-wire mode).
//
// Calls return 0 or a socket error number (ce/socket_error.h).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ce::irda {

inline constexpr std::size_t kNicknameMax = 21;      // bytes, without the NUL
inline constexpr std::size_t kClassNameMax = 63;     // bytes, without the NUL
inline constexpr std::size_t kAttribNameMax = 255;   // bytes, without the NUL
inline constexpr std::size_t kAttribValueMax = 256;  // bytes of an octet sequence or a user string
inline constexpr std::size_t kRoomMax = 31;          // bytes of a room's name
inline constexpr std::uint32_t kDefaultPduSize = 2045;
inline constexpr std::uint8_t kLsapMin = 1;
inline constexpr std::uint8_t kLsapMax = 0x6F;
inline constexpr const char* kLsapSelAttribute = "IrDA:TinyTP:LsapSel";
inline constexpr const char* kLsapSelPrefix = "LSAP-SEL";

// Where the space of this process is.
std::filesystem::path SpaceDir();

// What terminal.conf says about a terminal's IrDA side.
struct Identity {
  std::uint32_t id = 0;
  std::string nickname;
  std::uint32_t pdu_size = kDefaultPduSize;
  bool nine_wire = true;  // the stack offers the nine-wire mode
};
Identity IdentityOf(const std::filesystem::path& terminal_root);

// A device that discovery found.
struct DeviceInfo {
  std::uint32_t id = 0;
  std::string nickname;
};

// An IAS attribute.
enum class AttribType : std::uint32_t {
  kMissing = 0,  // the class is there, the attribute is not
  kInteger = 1,
  kOctets = 2,
  kString = 3,
  kNoClass = 0x10,  // the device has no such class
};
struct AttribValue {
  AttribType type = AttribType::kMissing;
  std::int32_t integer = 0;
  std::string bytes;          // octets or the user string
  std::uint32_t charset = 0;  // of a user string
};

// Takes a terminal out of range or back into it. It holds for the terminal's
// present and later stations until changed again; links of the terminal
// break when it goes out. False (with the reason) when the space cannot be used.
bool SetInRange(const std::filesystem::path& terminal_root, bool in_range, std::string* why);
// Whether a terminal is in range (true unless it was taken out).
bool InRange(const std::filesystem::path& terminal_root);
// Puts a terminal into range in a room (empty: the open floor). Like the
// range, it holds for the terminal's present and later stations until
// changed; links to devices of the room it leaves break. False (with the
// reason) for a bad name (ValidRoomName) or when the space cannot be used.
bool PutInRoom(const std::filesystem::path& terminal_root, const std::string& room, std::string* why);
// The room a terminal stands in (empty: the open floor).
std::string RoomOf(const std::filesystem::path& terminal_root);
// A room's name: at most kRoomMax bytes, no spaces or control characters.
bool ValidRoomName(const std::string& room);
// Whether a service of the terminal listens on the medium now (a program
// there waits for its peer): a peer that looks for it before then finds no
// one. For those who start both ends of a link (tests, benchmarks, scripts).
bool ServiceListening(const std::filesystem::path& terminal_root);

class Space;
class Station;

// One end of a link. One thread sends and one receives at a time; Readable,
// WaitReadable, Writable, Shutdown and Broken may be called by any thread
// meanwhile (a wait for bytes on one thread while another takes them).
class Connection {
 public:
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Sends up to `size` bytes in pieces of at most the send PDU size (in the
  // nine-wire mode one send must fit into one piece: WSAEMSGSIZE). Returns
  // the bytes taken (at least one; a send of 0 bytes only tests the link)
  // or -1 with *error. Without `wait` it takes what the link has room for
  // now (WSAEWOULDBLOCK when nothing).
  long Send(const void* data, std::size_t size, bool wait, int* error);
  // Takes up to `size` received bytes: at least one, 0 when the peer closed
  // its end, or -1 with *error (WSAEWOULDBLOCK without `wait` when nothing
  // has come). A broken link gives WSAECONNRESET.
  long Receive(void* data, std::size_t size, bool wait, int* error);
  // Waits up to `timeout_ms` (0 looks once) until Receive would not block.
  bool WaitReadable(int timeout_ms);
  // True when Receive would not block now.
  bool Readable();
  // True when a piece can be sent without blocking now (or the link is
  // broken, which the send then reports).
  bool Writable();
  // how: 0 receiving, 1 sending, 2 both.
  void Shutdown(int how);
  // True once the link is broken (out of range, or the peer is gone).
  bool Broken();

  std::uint32_t SendPduSize() const { return pdu_size_; }
  std::uint32_t PeerId() const { return peer_id_; }
  bool NineWire() const { return nine_wire_; }
  // The host descriptor, for waits on several sockets at once (read only).
  int HostFd() const { return fd_; }

 private:
  friend class Station;
  friend class Listener;
  Connection(std::shared_ptr<Station> station, int fd, int peer_row, std::uint32_t peer_gen, std::uint32_t peer_id,
             std::uint32_t pdu_size, bool nine_wire);
  bool CheckLink(int* error);

  std::shared_ptr<Station> station_;
  int fd_;
  int peer_row_;
  std::uint32_t peer_gen_;
  std::uint32_t peer_id_;
  std::uint32_t pdu_size_;
  bool nine_wire_;
  std::atomic<bool> broken_{false};
  // The space's change count when the link was last found up (bit 32 set
  // once it has been looked at), and when, in steady-clock nanoseconds.
  std::atomic<std::uint64_t> seen_changes_{0};
  std::atomic<std::int64_t> seen_at_ns_{0};
  bool shut_send_ = false;
  std::mutex piece_lock_;  // over the rest of a received piece, for Readable on another thread
  std::vector<std::uint8_t> piece_;  // the rest of a received piece
  std::size_t piece_at_ = 0;
};

// A bound service of this device: its LSAP selector, its IAS entry and the
// socket file on which connections come in.
class Listener {
 public:
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  int Listen(int backlog);
  // A connection that came in, or null with *error (WSAEWOULDBLOCK without
  // `wait` when none is waiting; WSAEINVAL before Listen).
  std::unique_ptr<Connection> Accept(bool wait, int* error);
  bool WaitAcceptable(int timeout_ms);
  // Wakes and fails a waiting Accept, and every later one.
  void Shutdown();
  std::uint8_t Lsap() const { return lsap_; }
  int HostFd() const { return fd_; }

 private:
  friend class Station;
  Listener(std::shared_ptr<Station> station, std::uint32_t token, std::uint8_t lsap, int fd,
           std::filesystem::path path, bool nine_wire);
  std::shared_ptr<Station> station_;
  std::uint32_t token_;
  std::uint8_t lsap_;
  int fd_;
  std::filesystem::path path_;
  bool nine_wire_;
  bool listening_ = false;
};

// A terminal's presence in the space (its IrDA stack, open).
class Station : public std::enable_shared_from_this<Station> {
 public:
  // Makes `terminal_root` a device of the space; null with *error when the
  // space cannot be used (WSAENETDOWN), it is full (WSAENOBUFS) or another
  // terminal present has the same device id (WSAEADDRINUSE).
  static std::shared_ptr<Station> Open(const std::filesystem::path& terminal_root, int* error);
  ~Station();
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  const Identity& Self() const { return identity_; }
  const std::filesystem::path& Root() const { return root_; }

  // The other devices in range in this terminal's room, in the order they
  // came (none while this terminal is out of range).
  std::vector<DeviceInfo> Discover();
  // Asks the IAS of a device in range. WSAETIMEDOUT when it is not in range.
  int QueryIas(std::uint32_t device, const std::string& class_name, const std::string& attribute,
               AttribValue* value);
  // Sets an attribute in this device's IAS for as long as `owner` (a token
  // from NewToken) lives or until RemoveIas.
  int SetIas(std::uint32_t owner, const std::string& class_name, const std::string& attribute,
             const AttribValue& value);
  void RemoveIas(std::uint32_t owner);
  std::uint32_t NewToken();

  // Binds a service: "LSAP-SEL<n>" takes that selector, any other name gets
  // a free one and an IAS entry for its class. WSAEADDRINUSE when taken.
  std::unique_ptr<Listener> Bind(const std::string& service, bool nine_wire, int* error);
  // Connects to a service of a device in range ("LSAP-SEL<n>" or a class
  // name looked up in the device's IAS). WSAETIMEDOUT when the device is not
  // in range, WSAECONNREFUSED when nothing listens there.
  std::unique_ptr<Connection> Connect(std::uint32_t device, const std::string& service, bool nine_wire,
                                      int* error);

 private:
  friend class Connection;
  friend class Listener;
  Station(std::shared_ptr<Space> space, std::filesystem::path root, Identity identity, int row,
          std::uint32_t gen, std::uint32_t token);
  // With the table locked: this device and the device of `row` (its
  // generation `gen`) are both present and in range.
  bool LinkUp(int row, std::uint32_t gen);
  std::shared_ptr<Space> space_;
  std::filesystem::path root_;
  Identity identity_;
  int row_;
  std::uint32_t gen_;
  std::uint32_t token_;
};

}  // namespace ce::irda
