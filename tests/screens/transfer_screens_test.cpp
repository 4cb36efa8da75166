// The screens of KIRP_MRL and Mirrel: KIRP_MRL's command-line dialog, its
// transfer dialog waiting and showing each thing a host has it do, the end
// status box; Mirrel's main window and menu, its settings dialogs, a receive
// that fails for want of a sender, and a backup of the registry from one
// terminal to another in dialog mode with its progress, KIRP_MRL's transfer
// and the closing questions.
#include <fstream>
#include <future>

#include "ce/testing/irda_space.h"
#include "ce/testing/wait_until.h"
#include "screen_tour.h"
#include "vanto/host_peer.h"

namespace screens {
namespace {

using namespace std::chrono_literals;
using ce::test::WaitUntil;

constexpr const char* kTransferDialog = "KIRP_MRL for Windows CE .NET";
constexpr int kFunction = 401, kStatus = 403;

vanto::Bytes Pattern(std::size_t size) {
  vanto::Bytes b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(i * 131 + i / 251);
  return b;
}

class TransferScreens : public ScreenTour {
 protected:
  TransferScreens() { program = "KIRP_MRL"; }
  // The transfer dialog shows `function` in its first field: the screen then.
  void ShotFunction(const std::string& function, const std::string& what) {
    ASSERT_TRUE(term.ShowsText(kTransferDialog, kFunction, function));
    Shot(what);
  }
};

TEST_F(TransferScreens, CommandLineDialogWaitingAndEndStatus) {
  term.SetTransferSetting("DISP", 1);
  auto run = term.Run("KIRP_MRL");
  ASSERT_TRUE(term.Shows("Input Command Line"));
  Shot("command-line");
  term.Must("click", {"Input Command Line", "2"});
  ASSERT_TRUE(term.Shows(kTransferDialog));
  Shot("waiting-for-host");
  term.Must("click", {kTransferDialog, "2"});
  ASSERT_TRUE(term.Shows("End Status"));
  Shot("end-status");
  term.Must("answer", {"OK"});
  EXPECT_FALSE(run->Wait(60s).timed_out);
}

TEST_F(TransferScreens, EveryRequestOfAHost) {
  vanto::HostPeer host;
  term.SetTransferSetting("PORT", host.Port());
  term.SetTransferSetting("DISP", 1);
  std::filesystem::create_directories(term.Files() / "Temp");
  const vanto::Bytes outgoing = Pattern(177596);
  std::ofstream(term.Files() / "Temp" / "outgoing.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(outgoing.data()), static_cast<std::streamsize>(outgoing.size()));
  std::ofstream(term.Files() / "Temp" / "old.txt") << "to be moved";
  std::ofstream(term.Files() / "Temp" / "gone.txt") << "to be deleted";

  auto run = term.Run("KIRP_MRL", {"/Y={LAN,127.0.0.1,}"});
  ASSERT_TRUE(host.Accept()) << host.Error();
  ASSERT_TRUE(host.AnswerIdentity()) << host.Error();
  ASSERT_TRUE(host.AwaitIdle()) << host.Error();

  ASSERT_TRUE(host.SendFiles({vanto::HostFile{"C:\\Temp\\incoming.bin", Pattern(204800)}})) << host.Error();
  ASSERT_TRUE(term.ShowsText(kTransferDialog, kStatus, "204800Bytes of 204800Bytes"));
  ShotFunction("( Receive : VANTO <----- HOST )", "receive");
  ASSERT_TRUE(host.RequestFiles("C:\\Temp\\outgoing.bin", false)) << host.Error();
  ASSERT_TRUE(term.ShowsText(kTransferDialog, kStatus, "177596Bytes of 177596Bytes"));
  ShotFunction("( Sending : VANTO -----> HOST )", "send");
  ASSERT_TRUE(host.Append("C:\\Temp\\incoming.bin", Pattern(5000)).Answered()) << host.Error();
  ShotFunction("( Append : VANTO <----- HOST )", "append");
  ASSERT_TRUE(host.Delete({"C:\\Temp\\gone.txt"}, false, false).Answered()) << host.Error();
  ShotFunction("( Delete : VANTO <----- HOST )", "delete");
  ASSERT_TRUE(host.Move("C:\\Temp\\old.txt", "C:\\Temp\\Moved\\").Answered()) << host.Error();
  ShotFunction("( Move/Change : VANTO <--- HOST )", "move");
  ASSERT_TRUE(host.TimeSet(kirp::TimeRecord{2, 1, 2030, 6, 4, 3}).Answered()) << host.Error();
  ShotFunction("(Set Sys.Time:VANTO <-- HOST)", "set-time");
  ASSERT_TRUE(host.TimeGet().Answered()) << host.Error();
  ShotFunction("(Get Sys.Time:VANTO <-- HOST)", "get-time");
  ASSERT_TRUE(host.Buzzer().Answered()) << host.Error();
  ShotFunction("( Beep : VANTO <----- HOST )", "beep");
  const vanto::Reply info = host.FileInfoGet("C:\\Temp\\outgoing.bin");
  ASSERT_TRUE(info.Answered()) << host.Error();
  ShotFunction("(Get FileInfo.:VANTO <-- HOST)", "get-file-info");
  auto record = kirp::UnpackFileInfo(info.answer->data);
  ASSERT_TRUE(record);
  ASSERT_TRUE(host.FileInfoSet(*record).Answered()) << host.Error();
  ShotFunction("(Set FileInfo.:VANTO <-- HOST)", "set-file-info");
  ASSERT_TRUE(host.DiskInfo('C').Answered()) << host.Error();
  ShotFunction("(Get DiskInfo.:VANTO <-- HOST)", "disk-info");

  ASSERT_TRUE(host.End()) << host.Error();
  ASSERT_TRUE(term.Shows("End Status"));
  Shot("end-status");
  term.Must("answer", {"OK"});
  EXPECT_EQ(run->Wait(60s).status, 0);
}

class BackupScreens : public ScreenTour {
 protected:
  BackupScreens() {
    program = "Mirrel";
    others.push_back(&receiver);
    // The receiver waits while the sender's operator goes through its dialogs.
    for (const TourTerminal* t : {&term, &receiver}) t->SetTransferSetting("CONWAIT", 60);
  }
  // Sets a check box of a dialog as `checked` says.
  void Check(const TourTerminal& t, const std::string& dialog, int id, bool checked) {
    const std::u16string wanted = checked ? u"checked" : u"unchecked";
    const auto box = t.Control(dialog, id);
    ASSERT_TRUE(box) << id;
    if (box->state != wanted) t.Must("click", {dialog, std::to_string(id)});
    ASSERT_TRUE(WaitUntil([&] { return t.Control(dialog, id)->state == wanted; }, "box " + std::to_string(id)));
  }

  ce::test::TempIrdaSpace space_;  // before the terminals: their processes take it over
  TourTerminal receiver;
};

TEST_F(BackupScreens, MainWindowMenuSettingsAndABackupInDialogMode) {
  auto sending = term.Run("Mirrel");
  ASSERT_TRUE(term.Shows("Mirrel"));
  Shot("main");
  ShotMenu("Mirrel", 0, "menu");
  term.Must("click", {"Mirrel", "4003"});
  ASSERT_TRUE(term.Shows("受信設定"));
  Shot("receive-settings");
  // A receives with no one sending: the wait runs out and the failure asks
  // whether to try again.
  term.SetTransferSetting("CONWAIT", 2);
  term.Must("click", {"受信設定", "3"});
  ASSERT_TRUE(term.Says("受信に失敗しました", 60s));
  Shot("receive-failed");
  term.Must("answer", {"Cancel"});
  ASSERT_TRUE(term.Gone("受信"));
  term.SetTransferSetting("CONWAIT", 60);

  // B receives; A sends its registry.
  receiver.Must("reg", {"set", "HKCU\\Software\\Backup\\Demo", "Owner", "REG_SZ", "B"});
  term.Must("reg", {"set", "HKCU\\Software\\Backup\\Demo", "Owner", "REG_SZ", "ターミナル A"});
  auto receiving = receiver.Run("Mirrel");
  ASSERT_TRUE(receiver.Shows("Mirrel"));
  receiver.Must("click", {"Mirrel", "4003"});
  ASSERT_TRUE(receiver.Shows("受信設定"));
  receiver.Must("click", {"受信設定", "3"});
  ASSERT_TRUE(receiver.Shows(kTransferDialog));
  Shot(receiver, "receiving-waits");

  term.Must("click", {"Mirrel", "4001"});
  ASSERT_TRUE(term.Shows("送信設定"));
  Shot("send-settings");
  for (int box : {4100, 4101, 4102, 4106}) Check(term, "送信設定", box, false);
  Check(term, "送信設定", 4103, true);  // the registry alone
  term.Must("click", {"送信設定", "3"});
  ASSERT_TRUE(term.Shows(kTransferDialog, 60s));
  Shot("sending");
  ASSERT_TRUE(term.Says("終了しました", 3min));
  Shot("sent");
  term.Must("answer", {"OK"});
  ASSERT_TRUE(receiver.Says("終了しました", 3min));
  Shot(receiver, "received");
  receiver.Must("answer", {"OK"});
  ASSERT_TRUE(receiver.Says("再起動しますか？"));
  Shot(receiver, "restart");
  receiver.Must("answer", {"7"});  // No
  term.Must("click", {"Mirrel", "close"});
  receiver.Must("click", {"Mirrel", "close"});
  EXPECT_EQ(sending->Wait(60s).status, 0);
  EXPECT_EQ(receiving->Wait(60s).status, 0);
}

}  // namespace
}  // namespace screens
