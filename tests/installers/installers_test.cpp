// The installers as an operator has them: a terminal made with the terminal
// tool, AutoSetup started in its folder with the CABs beside it, message
// boxes answered, and the terminal started with its device host where the
// installation resets it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ce/cabinet.h"
#include "ce/file.h"
#include "ce/handle.h"
#include "ce/io_object.h"
#include "ce/operate.h"
#include "ce/process.h"
#include "ce/registry.h"
#include "ce/sync.h"
#include "ce/terminal.h"
#include "ce/window.h"
#include "ce/testing/run_tool.h"
#include "ce/testing/temp_terminal.h"
#include "ce/testing/tree_contents.h"
#include "ce/testing/wait_until.h"
#include "ce/text.h"
#include "install/box_answerer.h"

namespace {

using ce::test::Exists;

void Write(std::u16string_view path, std::string_view bytes) {
  ASSERT_TRUE(ce::test::WriteTreeFile(path, bytes)) << ce::Utf16ToUtf8(path);
}

using ce::test::WaitUntil;

constexpr char16_t kSetupFolder[] = u"\\FlashDisk\\CE\\ARM";
constexpr char kAutoSetup[] = "\\FlashDisk\\CE\\ARM\\AutoSetup.exe";
constexpr char16_t kStartup[] = u"\\Windows\\スタートアップ";
constexpr char16_t kSuccessText[] = u"インストールが成功しました。\n5秒後に自動的にデバイスがリセットされます。|";
constexpr char16_t kInstallErrorText[] = u"インストールでエラーが発生しました。\nリセット後、もう一度行って下さい。|";






// A package of our own making, as a third party's would be.
std::string Package(const std::string& description, std::vector<ce::CabinetMember> files = {}) {
  files.insert(files.begin(), {"package.txt", "ORVIK package 1\n" + description});
  auto cab = ce::WriteCabinet(files);
  return cab ? *cab : std::string();
}

class InstallersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Termsim({"init", dir_}), 0);
    ce::Terminal::SetCurrent(term_.Root());
    ce::CreateDirectory(u"\\FlashDisk\\CE");
    ce::CreateDirectory(kSetupFolder);
    Write(u"\\FlashDisk\\CE\\ARM\\AutoSetup.exe", ce::ProgramImageContent("AutoSetup"));
  }
  void TearDown() override {
    if (started_) Termsim({"stop", dir_});
  }
  int Termsim(std::vector<std::string> args) {
    args.insert(args.begin(), "termsim");
    const auto r = ce::test::RunTool(args, {{ce::kTerminalEnv, std::nullopt}});
    if (r.status != 0) ADD_FAILURE() << r;
    return r.status;
  }
  void Start() {
    ASSERT_EQ(Termsim({"start", dir_}), 0);
    started_ = true;
  }
  // A CAB the build made, put into AutoSetup's folder.
  void PutBuiltPackage(const std::string& name) {
    const auto built = ce::ProgramDir().parent_path() / "packages" / name;
    const auto host = ce::HostPathOf(kSetupFolder);
    ASSERT_TRUE(host);
    std::filesystem::copy_file(built, *host / name, std::filesystem::copy_options::overwrite_existing);
  }
  void PutPackage(const std::u16string& name, const std::string& bytes) {
    Write(std::u16string(kSetupFolder) + u"\\" + name, bytes);
  }
  // AutoSetup run to its end: its exit code.
  ce::DWORD RunAutoSetup() {
    const auto r = ce::test::RunTool({"termsim", "run", dir_, kAutoSetup});
    return r.code;
  }

  ce::test::TempTerminal term_;
  std::string dir_ = term_.Root().string();
  bool started_ = false;
};

TEST_F(InstallersTest, TheServicePackPatchAndAnotherCabInstallResetAndAreCleanedUpAtTheNextStart) {
  PutBuiltPackage("ServicePackRK410.CAB");
  PutBuiltPackage("PatchRK410_007.cab");
  PutPackage(u"Extra.cab", Package("app\tORVIK Extra\nfile\tExtra.txt\t\\FlashDisk\\ORVIK\n", {{"Extra.txt", "extra"}}));
  Start();
  install::test::BoxAnswerer boxes;
  ce::test::RunningTool run({"termsim", "run", dir_, kAutoSetup}, {{ce::kTerminalEnv, std::nullopt}});
  ASSERT_TRUE(WaitUntil(
      [&] {
        for (const auto& b : boxes.Seen())
          if (b.text == kSuccessText) return true;
        return false;
      },
      "the success message", std::chrono::seconds(60)));
  // The reset ends AutoSetup; at the next start the cleanup program runs.
  EXPECT_FALSE(run.Wait(std::chrono::seconds(60)).timed_out);
  ASSERT_TRUE(WaitUntil([&] { return Exists(u"\\Temp\\ServicePackOld\\Sweeplet.exe"); }, "the cleanup program ran",
                        std::chrono::seconds(30)));
  ASSERT_TRUE(WaitUntil([&] { return !Exists(u"\\FlashDisk\\CE\\ARM\\PatchRK410_007.cab"); }, "the patch CAB is deleted"));

  EXPECT_EQ(ce::test::ReadTreeFile(u"\\Windows\\KXRead.exe"), ce::ProgramImageContent("KXRead"));
  EXPECT_EQ(ce::test::ReadTreeFile(u"\\Windows\\QmsSys.dll"), "ORVIK library: QmsSys\r\n");
  EXPECT_EQ(ce::test::ReadTreeFile(u"\\FlashDisk\\ORVIK\\Extra.txt"), "extra");
  EXPECT_FALSE(Exists(std::u16string(kStartup) + u"\\Sweeplet.exe")) << "parked after its one run";
  EXPECT_FALSE(Exists(u"\\Temp\\ServicePackOld\\KXRead.exe")) << "the backups are gone";
  EXPECT_FALSE(Exists(u"\\Temp\\ServicePack"));
  EXPECT_TRUE(Exists(u"\\Temp"));
  EXPECT_EQ(ce::test::RegistryText(u"SOFTWARE\\ORVIK\\Service Pack", u"Version"), u"2.03");
  for (auto app : {u"ORVIK RK410 ServicePack 2.03", u"ORVIK RK410 Patch 007", u"ORVIK Extra"})
    EXPECT_TRUE(ce::test::RegistryText(std::u16string(u"SOFTWARE\\Apps\\") + app, u"CabFile")) << ce::Utf16ToUtf8(app);
  EXPECT_TRUE(Exists(u"\\FlashDisk\\CE\\ARM\\ServicePackRK410.CAB")) << "only the package's own CAB goes";
  EXPECT_TRUE(Exists(u"\\FlashDisk\\CE\\ARM\\Extra.cab"));
  // The touch calibration kept on the flash disk, as the registry has it.
  const auto calibration = ce::test::RegistryText(u"HARDWARE\\DEVICEMAP\\TOUCH", u"CalibrationData");
  ASSERT_TRUE(calibration);
  const std::string kept = ce::test::ReadTreeFile(u"\\FlashDisk\\Calibrate.dat");
  std::u16string line;
  for (std::size_t i = 0; i + 1 < kept.size(); i += 2)
    line += static_cast<char16_t>(static_cast<unsigned char>(kept[i]) | static_cast<unsigned char>(kept[i + 1]) << 8);
  EXPECT_EQ(line, u"78:" + *calibration + u":145:");
  EXPECT_FALSE(Exists(u"\\FlashDisk\\CalibrateB.dat"));
  EXPECT_FALSE(Exists(u"\\FlashDisk\\CalibrateC.dat"));

  // Run again: everything is registered, nothing is installed.
  boxes.Clear();
  ASSERT_TRUE(WaitUntil(
      [&] {
        ce::HANDLE held = ce::OpenMutex(u"Setup");
        if (held) ce::CloseHandle(held);
        return held == nullptr;
      },
      "the reset ended the first run"));
  EXPECT_EQ(RunAutoSetup(), 1u);
  EXPECT_TRUE(boxes.Seen().empty());
}

TEST_F(InstallersTest, RefusedPackagesInstallNothingAndSayWhy) {
  struct Case {
    const char* what;
    std::u16string cab;
    std::string bytes;  // empty: the built service pack
    std::string platform_type;
    const char16_t* version;  // installed before, or null
    std::vector<std::u16string> boxes;
  };
  const std::u16string refused_platform = u"このデバイスにはインストールできません。|";
  const std::u16string refused_version = u"このバージョンのファイルはすでにインストールされています。|";
  const Case cases[] = {
      {"not a Cabinet file", u"Junk.cab", "MSCF but nothing more", "KORMAST", nullptr, {kInstallErrorText}},
      {"a malformed description", u"Bad.cab",
       Package("app\tBad\nfile\tx.txt\t\\Windows\\..\\..\\outside\n", {{"x.txt", "x"}}), "KORMAST", nullptr,
       {kInstallErrorText}},
      {"a member the description names is missing", u"Short.cab",
       Package("app\tShort\nfile\tx.txt\t\\Windows\n"), "KORMAST", nullptr, {kInstallErrorText}},
      // x.txt, placed first, goes again: a failed installation is not kept,
      // nor registered, so that the next run tries it again.
      {"a file that cannot be placed", u"Stuck.cab",
       Package("app\tStuck\nfile\tx.txt\t\\Windows\nfile\ty.txt\t\\Windows\\NoFolder.txt\n", {{"x.txt", "x"}, {"y.txt", "y"}}),
       "KORMAST", nullptr, {kInstallErrorText}},
      {"another platform", u"ServicePackRK410.CAB", "", "OTHERBOARD", nullptr, {refused_platform, kInstallErrorText}},
      {"the same version installed", u"ServicePackRK410.CAB", "", "KORMAST", u"2.03",
       {refused_version, kInstallErrorText}},
      {"a newer version installed", u"ServicePackRK410.CAB", "", "KORMAST", u"2.10",
       {refused_version, kInstallErrorText}},
  };
  Write(u"\\Windows\\NoFolder.txt", "a file where a folder would go");
  install::test::BoxAnswerer boxes;
  const std::string original = ce::test::ReadTreeFile(u"\\Windows\\KXRead.exe");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.Clear();
    term_.SetConf("platform_type", c.platform_type);
    ce::RegDeleteKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ORVIK\\Service Pack");
    if (c.version) ce::test::SetRegistryText(u"SOFTWARE\\ORVIK\\Service Pack", u"Version", c.version);
    if (c.bytes.empty()) {
      PutBuiltPackage("ServicePackRK410.CAB");
    } else {
      PutPackage(c.cab, c.bytes);
    }
    EXPECT_EQ(RunAutoSetup(), 0u);
    std::vector<std::u16string> seen;
    for (const auto& b : boxes.Seen()) {
      EXPECT_EQ(b.caption, u"Setup");
      seen.push_back(b.text);
    }
    EXPECT_EQ(seen, c.boxes);
    EXPECT_EQ(ce::test::ReadTreeFile(u"\\Windows\\KXRead.exe"), original) << "nothing placed";
    EXPECT_FALSE(Exists(u"\\Temp\\ServicePack\\KXRead.exe"));
    EXPECT_FALSE(Exists(u"\\Windows\\x.txt"));
    EXPECT_FALSE(ce::test::RegistryText(u"SOFTWARE\\Apps\\Stuck", u"CabFile")) << "not registered";
    EXPECT_EQ(ce::test::RegistryText(u"SOFTWARE\\ORVIK\\Service Pack", u"Version").value_or(u"none"), c.version ? c.version : u"none");
    EXPECT_EQ(ce::test::RegistryText(u"SOFTWARE\\ORVIK\\Service Pack", u"Reset").has_value(), true) << "Reset is back to 1";
    ce::DeleteFile(std::u16string(kSetupFolder) + u"\\" + c.cab);
  }
}

TEST_F(InstallersTest, PatchesInstallInNameOrderUpToTheLimitOfThirtyCabs) {
  for (int i = 0; i < 29; ++i) {
    const std::u16string app = u"SOFTWARE\\Apps\\Installed " + ce::Utf8ToUtf16(std::to_string(i));
    const ce::DWORD one = 1;
    ce::test::SetRegistryValue(app, u"Instl", ce::REG_DWORD, &one, sizeof one);
    ce::test::SetRegistryText(app, u"CabFile", u"\\Somewhere\\" + ce::Utf8ToUtf16(std::to_string(i)) + u".cab");
  }
  auto patch = [](const std::string& name) {
    return Package("app\t" + name + "\nvalue\tHKLM\\SOFTWARE\\Test\tLast\tsz\t" + name + "\nvalue\tHKLM\\SOFTWARE\\Test\t" +
                   name + "\tdword\t1\n");
  };
  PutPackage(u"PatchB.cab", patch("PatchB"));
  PutPackage(u"PatchA.cab", patch("PatchA"));
  install::test::BoxAnswerer boxes;
  EXPECT_EQ(RunAutoSetup(), 0u);
  EXPECT_EQ(ce::test::RegistryText(u"SOFTWARE\\Test", u"Last"), u"PatchA");
  EXPECT_FALSE(ce::test::RegistryText(u"SOFTWARE\\Test", u"PatchB")) << "the second is over the limit";
  ASSERT_EQ(boxes.Seen().size(), 1u);
  EXPECT_EQ(boxes.Seen()[0].text, u"Cabﾌｧｲﾙの数が30個を超えました。\nCabﾌｧｲﾙの移動または削除を行い、手動でﾘｾｯﾄを行ってください。|");

  // One more registered and nothing new fits: the message for nothing installed.
  boxes.Clear();
  PutPackage(u"PatchC.cab", patch("PatchC"));
  EXPECT_EQ(RunAutoSetup(), 0u);
  ASSERT_EQ(boxes.Seen().size(), 1u);
  EXPECT_EQ(boxes.Seen()[0].text, u"Cabファイルの数が30個を超えています。|");

  // Under the limit the patches go in name order (case counting): A before B.
  ce::RegDeleteKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps");
  ce::test::SetRegistryText(u"SOFTWARE\\Apps\\Not installed", u"CabFile", u"\\FlashDisk\\CE\\ARM\\PatchA.cab");
  ce::RegDeleteKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Test");
  ce::DeleteFile(u"\\FlashDisk\\CE\\ARM\\PatchC.cab");
  boxes.Clear();
  EXPECT_EQ(RunAutoSetup(), 1u);
  EXPECT_EQ(ce::test::RegistryText(u"SOFTWARE\\Test", u"Last"), u"PatchB");
  ASSERT_EQ(boxes.Seen().size(), 1u);
  EXPECT_EQ(boxes.Seen()[0].text, kSuccessText);
}

TEST_F(InstallersTest, TheDeleteListDeletesPlainNamesOfItsFolderUpToAnEmptyLine) {
  for (auto name : {u"A.CAB", u"B.CAB", u"C.CAB", u"D.CAB"}) PutPackage(name, "not installed");
  Write(u"\\Windows\\Keep.txt", "keep");
  ce::SetFileAttributes(u"\\FlashDisk\\CE\\ARM\\B.CAB", ce::FILE_ATTRIBUTE_READONLY);
  Write(u"\\FlashDisk\\CE\\ARM\\DeleteCab.ini",
        "A.CAB\r\n..\\..\\..\\Windows\\Keep.txt\r\n\\Windows\\Keep.txt\r\nB.CAB\r\n\r\nC.CAB\r\n");
  install::test::BoxAnswerer boxes;
  // D.CAB is no package: its installation fails, after the list was done.
  EXPECT_EQ(RunAutoSetup(), 0u);
  EXPECT_FALSE(Exists(u"\\FlashDisk\\CE\\ARM\\A.CAB"));
  EXPECT_FALSE(Exists(u"\\FlashDisk\\CE\\ARM\\B.CAB")) << "read-only is no protection from the list";
  EXPECT_TRUE(Exists(u"\\FlashDisk\\CE\\ARM\\C.CAB")) << "after the empty line";
  EXPECT_TRUE(Exists(u"\\Windows\\Keep.txt")) << "paths are not names of the folder";
  EXPECT_TRUE(Exists(u"\\FlashDisk\\CE\\ARM\\DeleteCab.ini"));
}

TEST_F(InstallersTest, QuietRunsWelcomeWindowCalibrationAndASecondStart) {
  // A second AutoSetup while one runs ends at once and says nothing.
  {
    ce::HANDLE setup = ce::CreateMutex(1, u"Setup");
    ASSERT_NE(setup, nullptr);
    install::test::BoxAnswerer boxes;
    EXPECT_EQ(RunAutoSetup(), 0u);
    EXPECT_TRUE(boxes.Seen().empty());
    EXPECT_FALSE(Exists(u"\\FlashDisk\\Calibrate.dat")) << "it did nothing";
    ce::ReleaseMutex(setup);
    ce::CloseHandle(setup);
  }
  // A calibration whose line is shorter than 40 bytes is not kept.
  term_.SetConf("touch_points", "1 2");
  ce::test::RunningTool welcome({"termsim", "run", dir_, "Welcome"}, {{ce::kTerminalEnv, std::nullopt}});
  ASSERT_TRUE(WaitUntil([&] { return ce::FindWindow(u"WELCOME", {}) != nullptr; }, "the welcome window"));
  {
    // A plain first-start window: its caption, and its greeting on a white
    // client area (no black screen).
    const ce::HWND window = ce::FindWindow(u"WELCOME", {});
    const auto info = ce::operate::DescribeWindow(window);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->title, u"Welcome");
    const ce::RECT r = info->rect;
    const int area = (r.right - r.left) * (r.bottom - r.top);
    EXPECT_TRUE(WaitUntil(
        [&] {
          const ce::operate::Image screen = ce::operate::CaptureScreen();
          int white = 0, ink = 0;
          for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
              white += screen.At(x, y) == 0xFFFFFF;
              ink += screen.At(x, y) == 0x000000;
            }
          return white > area * 4 / 5 && ink > 100;
        },
        "the welcome window shows its greeting"));
  }
  install::test::BoxAnswerer boxes;
  EXPECT_EQ(RunAutoSetup(), 1u) << "no CAB: nothing to do, no message, no reset";
  EXPECT_TRUE(boxes.Seen().empty());
  EXPECT_FALSE(welcome.Wait(std::chrono::seconds(20)).timed_out) << "the welcome program was ended";
  EXPECT_FALSE(Exists(u"\\FlashDisk\\Calibrate.dat"));
  EXPECT_EQ(ce::test::RegistryText(u"HARDWARE\\DEVICEMAP\\TOUCH", u"CalibrationData"), u"1 2");

  // A calibration already kept stays as it is.
  term_.SetConf("touch_points", "511,518 186,189 190,846 833,846 833,188");
  Write(u"\\FlashDisk\\Calibrate.dat", "kept");
  EXPECT_EQ(RunAutoSetup(), 1u);
  EXPECT_EQ(ce::test::ReadTreeFile(u"\\FlashDisk\\Calibrate.dat"), "kept");
}

}  // namespace
