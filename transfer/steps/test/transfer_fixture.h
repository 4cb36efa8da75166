// The transfer thread of a scratch terminal against the scriptable host
// peer over TCP: the terminal connects to the host (its PORT setting names
// the host's port), the host plays its side of each test.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <string_view>

#include "ce/file.h"
#include "kirp/clock_timer_flags.h"
#include "kirp/command_line.h"
#include "kirp/file_access.h"
#include "kirp/lan_transport.h"
#include "kirp/recording_dialog.h"
#include "kirp/scratch_terminal.h"
#include "kirp/stored_settings.h"
#include "kirp/test_files.h"
#include "kirp/transfer_thread.h"
#include "vanto/host_peer.h"

namespace kirp::test {

using vanto::Bytes;
using namespace std::chrono_literals;

inline constexpr std::string_view kWaitForHost = "/Y={LAN,127.0.0.1,}";

inline std::string AsText(const Bytes& b) { return std::string(b.begin(), b.end()); }
inline Bytes AsBytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

class TransferFixture : public ::testing::Test {
 protected:
  TransferFixture() { StoreNumber(u"PORT", host_.Port()); }
  ~TransferFixture() override {
    if (run_.valid()) {
      flags_->SetStopFlag();
      host_.Close();
      run_.wait();
    }
  }

  // The transfer thread, on a thread of its own, for the command line `line`.
  void Start(std::string_view line) {
    Fresh();
    ASSERT_GT(ParseCommandLine(table_, line), 0) << line;
    Launch();
  }
  // As Start, with the link under the steps TCP to the host whatever link the
  // line chose: the host plays a terminal on that link.
  void StartOverHost(std::string_view line) {
    Fresh();
    ASSERT_GT(ParseCommandLine(table_, line), 0) << line;
    table_.link.transport = std::make_unique<LanTransport>(LanHost{"127.0.0.1", host_.Port()});
    Launch();
  }
  // A terminal that waits for the host's requests: connected, identities
  // exchanged, its IdleNotice read.
  void OpenSession(std::string_view line = kWaitForHost) {
    ASSERT_NO_FATAL_FAILURE(Start(line));
    ASSERT_TRUE(host_.Accept()) << host_.Error();
    ASSERT_TRUE(host_.AnswerIdentity()) << host_.Error();
    ASSERT_TRUE(host_.AwaitIdle()) << host_.Error();
  }
  TransferOutcome Finish() {
    if (run_.wait_for(60s) != std::future_status::ready) {
      ADD_FAILURE() << "the transfer thread did not end";
      flags_->SetStopFlag();
      host_.Close();
    }
    return run_.get();
  }
  // The host ends the session; the run's outcome.
  TransferOutcome EndSession(std::uint16_t status = 0) {
    host_.End(status);
    return Finish();
  }
  // The terminal refused the last request with an EndIndication: the host
  // drops the link, as the end of a session asks.
  TransferOutcome Refused() {
    host_.Close();
    return Finish();
  }
  // One command of the host in a session of its own: 0 when the terminal
  // answered it, else the status of the terminal's EndIndication.
  template <class Command>
  std::uint16_t ServeOne(Command command) {
    OpenSession();
    const vanto::Reply reply = command();
    std::uint16_t status = 0xFFFF;
    if (reply.Answered()) {
      status = 0;
      EndSession();
    } else {
      EXPECT_TRUE(reply.end_status) << host_.Error();
      status = reply.end_status.value_or(0xFFFF);
      Refused();
    }
    run_ = {};
    return status;
  }

  ScratchTerminal terminal_;
  vanto::HostPeer host_;
  JobTable table_;
  StatusLog log_;
  ClockTimerFlags clock_flags_;
  TransferFlags* flags_ = &clock_flags_;
  RecordingDialog dialog_;
  std::future<TransferOutcome> run_;

 private:
  // Each run starts as a program does: the job table and the log as they are at its start.
  void Fresh() {
    table_ = JobTable{};
    log_ = StatusLog{};
  }
  void Launch() {
    const TransferThreadSetup setup{&table_, &log_, flags_, &dialog_};
    run_ = std::async(std::launch::async, [setup] { return RunTransfer(setup); });
  }
};

inline void Folder(const std::string& path) { ASSERT_TRUE(ce::CreateDirectory(*ToPlatformPath(path))) << path; }
inline void File(const std::string& path, std::string_view content, ce::DWORD attributes = ce::FILE_ATTRIBUTE_NORMAL) {
  ASSERT_TRUE(WriteTestFile(path, content, attributes)) << path;
}
inline bool Exists(const std::string& path) { return TestFileAttributes(path) != ce::INVALID_FILE_ATTRIBUTES; }
inline std::string Content(const std::string& path) { return ReadTestFile(path).value_or("<missing>"); }

}  // namespace kirp::test
