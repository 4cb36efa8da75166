// A scriptable VANTO host for tests. It listens on 127.0.0.1 with a port of
// the system's choice; the terminal connects to it (over TCP the terminal
// always connects to its host). A test plays the host's side frame by
// frame, or by whole exchanges (identity, sending and receiving files,
// every command), or lets the host serve whatever the terminal asks
// (Serve). Frames are built and read with the protocol's own codec and
// records; on request a frame goes out spoiled: a wrong check word, a length
// that does not match, stray bytes before it, written in pieces, or cut off
// (a stall).
#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ce/testing/host_tcp.h"
#include "kirp/records.h"

namespace vanto {

using Bytes = std::vector<std::uint8_t>;

struct Frame {
  std::uint8_t lead = 0;
  std::uint8_t kind = 0;
  std::uint8_t sub = 0;
  Bytes data;
  // "S t", "X x", "D 0", ... for messages.
  std::string Name() const;
};

// How a frame is spoiled on its way out.
struct Faults {
  bool bad_check = false;               // the check word is off by one
  std::optional<std::uint16_t> length;  // the length field says this, whatever data follows
  Bytes stray_before;                   // bytes that go out before the frame
  std::size_t split = 0;                // written in pieces of this many bytes, a pause between them
  std::size_t cut_after = 0;            // only this many bytes of the frame go out (0: all)
};

// A file as the host keeps it.
struct HostFile {
  std::string name;  // 8-bit text in the system code page
  Bytes content;
  kirp::TimeRecord time{6, 8, 2005, 30, 7, 14};
  std::uint8_t attributes = 0x20;
  bool folder = false;
};

// How the file-data frames of SendFiles or an append go out, and one of
// them spoiled. After a frame that is spoiled (anything but stray bytes and
// pieces) the host sends nothing more.
struct DataFaults {
  std::size_t piece = 3062;     // file bytes per frame (a host may send up to 64998)
  int frame = -1;               // which frame of the transfer (0-based, over all files); -1 none
  Faults faults;                // how it goes out
  std::optional<std::uint8_t> sequence;  // the sequence number it carries instead
  bool end_instead = false;     // an EndIndication (key stop) goes out in its place
  bool close_instead = false;   // the host drops the link in its place
  bool Spoils() const {
    return faults.bad_check || faults.length || faults.cut_after != 0 || sequence || end_instead || close_instead;
  }
};

// What a command brought back: the answer, or the terminal's EndIndication.
struct Reply {
  std::optional<Frame> answer;
  std::optional<std::uint16_t> end_status;  // the terminal ended the session with this
  bool Answered() const { return answer.has_value(); }
};

class HostPeer {
 public:
  HostPeer();
  ~HostPeer();
  HostPeer(const HostPeer&) = delete;
  HostPeer& operator=(const HostPeer&) = delete;

  std::uint16_t Port() const { return listener_.Port(); }
  // Takes the terminal's connection: false when none came within the time.
  bool Accept(std::chrono::milliseconds wait = std::chrono::seconds(30));
  void Close();
  // True when the terminal has dropped the link within the time.
  bool TerminalClosed(std::chrono::milliseconds wait = std::chrono::seconds(10));
  // What went wrong last (for test messages).
  const std::string& Error() const { return error_; }

  // ---- frames ----
  bool Send(std::uint8_t lead, std::uint8_t kind, std::uint8_t sub, const Bytes& data = {}, const Faults& faults = {});
  bool SendRaw(const Bytes& bytes);
  // The next whole frame; nothing on time-out, a closed link or a wrong check word.
  std::optional<Frame> Read(std::chrono::milliseconds wait = std::chrono::seconds(20));
  // The next frame, which must be of this kind and sub-code.
  std::optional<Frame> Expect(std::uint8_t lead, std::uint8_t kind, std::uint8_t sub,
                              std::chrono::milliseconds wait = std::chrono::seconds(20));
  // An answer with two zero bytes.
  bool Answer(std::uint8_t kind, std::uint8_t sub) { return Send(0, kind, sub, Bytes(2, 0)); }

  // ---- exchanges ----
  // The terminal's IdGetRequest, answered with the host's record; the terminal's record.
  std::optional<kirp::IdRecord> AnswerIdentity();
  // The host asks the terminal's identity.
  std::optional<kirp::IdRecord> AskIdentity();
  // The terminal's IdleNotice; its text (empty without one).
  std::optional<std::string> AwaitIdle();
  // The host sends files (folders have no data): TransInformation, then each
  // entry. Stops at the terminal's EndIndication (its status in `end`).
  bool SendFiles(const std::vector<HostFile>& files, std::uint8_t overwrite = 0, const DataFaults& faults = {},
                 std::optional<std::uint16_t>* end = nullptr);
  // Receives a transfer whose TransInformation comes next (or was read: `first`).
  std::optional<std::vector<HostFile>> ReceiveFiles(std::optional<Frame> first = std::nullopt);
  // Asks for files (FileReceiveList "r" or "w") and receives them.
  std::optional<std::vector<HostFile>> RequestFiles(const std::string& names, bool tree);
  // Appends `content` to the terminal's file `name`.
  Reply Append(const std::string& name, const Bytes& content, const DataFaults& faults = {});
  // A command: the request, then its answer or the terminal's EndIndication.
  Reply Command(std::uint8_t kind, std::uint8_t sub, const Bytes& data);
  Reply Delete(const std::vector<std::string>& names, bool read_only_too, bool tree);
  Reply Move(const std::string& old_name, const std::string& new_name);
  Reply MakeDirectory(const std::string& name);
  Reply FileInfoGet(const std::string& name, bool first = true);
  Reply FileInfoSet(const kirp::FileInfoRecord& record);
  Reply DiskInfo(char letter);
  Reply TimeSet(const kirp::TimeRecord& time);
  Reply TimeGet();
  Reply Display(const std::string& text);
  Reply Buzzer();
  // The host's EndIndication; then it drops the link at once, or waits for the terminal to.
  bool End(std::uint16_t status = 0, bool close_at_once = false);
  // The terminal's EndIndication: its status.
  std::optional<std::uint16_t> AwaitEnd(std::chrono::milliseconds wait = std::chrono::seconds(20));

  // ---- serving the terminal ----
  // The host's files, by name.
  std::map<std::string, HostFile> files;
  // The times set by the terminal's SystemTimeSetRequests, in order.
  std::vector<kirp::TimeRecord> times_set;
  // The commands served, in order ("D 1 \x.txt::\y.txt", "M 0 a::b", ...).
  std::vector<std::string> served;
  // Serves what the terminal asks until its EndIndication: answers its
  // identity request, takes the files it sends, sends the files it asks for,
  // takes its appends, deletes, moves, file information questions and
  // times. The terminal's end status, or nothing when it did something else.
  std::optional<std::uint16_t> Serve(std::chrono::milliseconds wait = std::chrono::seconds(20));
  // The host's IdRecord.
  static kirp::IdRecord HostIdRecord();

 private:
  bool Write(const Bytes& bytes, std::size_t split);
  bool SendFileData(std::uint8_t kind, const Bytes& content, int* frame_number, const DataFaults& faults, bool* stop);
  std::optional<Bytes> ReceiveFileData(std::uint8_t kind);
  Reply ReplyTo(std::uint8_t kind);
  // Serves one request; `end` gets the terminal's status when it ends the session in the middle.
  bool ServeOne(const Frame& request, std::optional<std::uint16_t>* end);

  ce::test::HostTcpListener listener_;
  ce::test::HostTcpConnection link_;
  std::string error_;
};

// Helpers for scripts.
Bytes TextBytes(std::string_view text, std::size_t zeros = 1);
Bytes InfoBytes(const kirp::FileInfoRecord& record);  // with the NUL behind the name
Bytes Pattern(std::size_t count, unsigned seed = 1);

}  // namespace vanto
