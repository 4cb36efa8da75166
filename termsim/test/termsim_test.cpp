// The terminal tool driven as a person would: init a terminal, run programs in it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ce/file.h"
#include "ce/process.h"
#include "ce/terminal.h"
#include "ce/testing/run_tool.h"

namespace {

// Runs termsim on a terminal folder inside a temporary directory of the test's own and checks the
// exit code, the printed text and the files left behind. Tests call init themselves, because some
// check what init does with a folder that is not there yet. Codes follow a pattern: 0 for success,
// 1 for a request that could not be met, 2 for a wrong command line or terminal, while run passes
// on the program's own code.
class TermsimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "orvik-termsim-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so it needs the string's own writable
    // buffer. root_ is only named here and is left for init to create.
    work_ = ::mkdtemp(tmpl.data());
    root_ = work_ / "term";
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the teardown.
    std::filesystem::remove_all(work_, ec);
  }

  // Runs termsim with `args`; standard output and error go to out_ and err_.
  // Returns the tool's exit code.
  ce::DWORD Termsim(std::vector<std::string> args, const ce::test::ToolEnv& env = {}) {
    args.insert(args.begin(), "termsim");
    const auto r = ce::test::RunTool(args, env);
    // Each call overwrites both texts, so a test must check them before it runs the tool again.
    out_ = r.out;
    err_ = r.err;
    return r.code;
  }
  // A file that cannot be opened reads as an empty string.
  static std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path work_, root_;
  std::string out_, err_;
};

TEST_F(TermsimTest, HelpListsTheCommands) {
  EXPECT_EQ(Termsim({"help"}), 0u);
  for (const char* word : {"termsim init DIR", "termsim run DIR", "termsim help"})
    EXPECT_NE(out_.find(word), std::string::npos) << word;
  EXPECT_EQ(Termsim({"no-such-command"}), 2u);
  EXPECT_NE(err_.find("unknown command"), std::string::npos);
}

TEST_F(TermsimTest, InitMakesTheLayoutAndKeepsWhatExists) {
  ASSERT_EQ(Termsim({"init", root_.string()}), 0u) << err_;
  for (const char* dir : {"fs/Windows", "fs/Windows/\u30B9\u30BF\u30FC\u30C8\u30A2\u30C3\u30D7", "fs/Temp",
                          "fs/My Documents", "fs/FlashDisk", "hardware", "run"})
    EXPECT_TRUE(std::filesystem::is_directory(root_ / dir)) << dir;
  struct stat st {};
  ASSERT_EQ(::stat((root_ / "run").c_str(), &st), 0);
  // The mask drops the file type bits, leaving the permissions: the run folder is open to its
  // owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(std::filesystem::is_regular_file(root_ / "registry.db"));
  // The ce file calls below take paths with no terminal in them, so root_ has to be made current
  // first.
  ce::Terminal::SetCurrent(root_);
  // 0x110 is FILE_ATTRIBUTE_DIRECTORY (0x10) with FILE_ATTRIBUTE_TEMPORARY (0x100), the pair by
  // which Windows CE marks a storage card; an ordinary folder has only the first.
  EXPECT_EQ(ce::GetFileAttributes(u"\\FlashDisk"), 0x110u);
  EXPECT_EQ(ce::GetFileAttributes(u"\\My Documents"), ce::FILE_ATTRIBUTE_DIRECTORY);
  ce::Terminal terminal(root_);
  auto conf = terminal.Conf();
  for (const char* key : {"irda_id", "irda_nickname", "tz_bias", "mounts"}) EXPECT_TRUE(conf.Get(key)) << key;

  // One setting and one file are changed before init runs again, so a second init that wrote its
  // defaults over them would show.
  ASSERT_TRUE(terminal.UpdateConf([](ce::TerminalConf& c) { c.Set("irda_nickname", "MINE"); }));
  std::ofstream(root_ / "fs/Temp/keep.txt") << "kept";
  ASSERT_EQ(Termsim({"init", root_.string()}), 0u) << err_;
  EXPECT_EQ(terminal.Conf().Get("irda_nickname"), "MINE");
  EXPECT_EQ(Read(root_ / "fs/Temp/keep.txt"), "kept");
}

TEST_F(TermsimTest, InitGivesTheImagerTheSensorAskedForAndKeepsItAfter) {
  const std::string dir = root_.string();
  ce::Terminal terminal(root_);
  // Each step runs init on the same terminal; the sensor it then has.
  struct Step {
    std::vector<std::string> extra;
    const char* sensor;
  };
  // The order matters, since each step starts from the sensor the last one left. The third gives
  // no option and must find icmedia, not the mt9v022 of a new terminal; the last leaves mt9v022,
  // which the refused command lines below must not change.
  const Step steps[] = {
      {{}, "mt9v022"},                       // a new terminal's
      {{"--sensor", "icmedia"}, "icmedia"},  // asked for
      {{}, "icmedia"},                       // kept when init runs again
      {{"--sensor", "none"}, "none"},        // frames straight from the scene
      {{"--sensor", "mt9v022"}, "mt9v022"},
  };
  for (const auto& step : steps) {
    std::vector<std::string> args{"init", dir};
    args.insert(args.end(), step.extra.begin(), step.extra.end());
    ASSERT_EQ(Termsim(args), 0u) << err_;
    EXPECT_EQ(terminal.Conf().Get("imager.sensor"), step.sensor);
  }
  // A sensor the board does not have, or none named, is a usage error and
  // leaves the terminal's alone; so is a terminal folder given twice.
  const std::vector<std::string> refused[] = {
      {"init", dir, "--sensor", "ov7670"},
      {"init", dir, "--sensor", ""},
      {"init", dir, "--sensor"},
      {"init", dir, dir},
  };
  for (const auto& args : refused) {
    EXPECT_EQ(Termsim(args), 2u) << args.back();
    EXPECT_NE(err_.find("--sensor mt9v022|icmedia|none"), std::string::npos) << err_;
    EXPECT_EQ(terminal.Conf().Get("imager.sensor"), "mt9v022");
  }
  // Nothing is made for a refused command line.
  const auto fresh = work_ / "fresh";
  EXPECT_EQ(Termsim({"init", fresh.string(), "--sensor", "ov7670"}), 2u);
  EXPECT_FALSE(std::filesystem::exists(fresh));
}

TEST_F(TermsimTest, RunGivesTheProgramsExitCode) {
  ASSERT_EQ(Termsim({"init", root_.string()}), 0u) << err_;
  std::ofstream(root_ / "fs/Windows/ceprobe.exe") << ce::ProgramImageContent("ceprobe");
  const std::string dir = root_.string();

  EXPECT_EQ(Termsim({"run", dir, "ceprobe", "exit", "42"}), 42u);
  // 0xF800 does not fit the 8 bits of a process exit status, and its low byte is 0, which would
  // look like success. The tool ends with 255 instead and prints the whole code on standard error.
  EXPECT_EQ(Termsim({"run", dir, "ceprobe", "exit", "0xF800"}), 255u);
  EXPECT_NE(err_.find("0x0000F800"), std::string::npos) << err_;
  EXPECT_EQ(Termsim({"run", dir, "\\Windows\\ceprobe.exe", "exit", "7"}), 7u);

  // After -- comes a host command rather than a program of the terminal. The trailing dir becomes
  // $0 of the shell script, so 3 comes back only if ORVIK_TERMINAL holds this terminal's folder.
  EXPECT_EQ(Termsim({"run", dir, "--", "sh", "-c", "test \"$ORVIK_TERMINAL\" = \"$0\" && exit 3", dir}), 3u);
  EXPECT_EQ(Termsim({"run", dir, "--", (ce::ProgramDir() / "ceprobe").string(), "exit", "0x10001"}), 255u);
  EXPECT_NE(err_.find("0x00010001"), std::string::npos) << err_;

  // 127 is also what a shell gives for a command it cannot find.
  EXPECT_EQ(Termsim({"run", dir, "NoSuchProgram"}), 127u);
  EXPECT_NE(err_.find("no such program file"), std::string::npos) << err_;
  EXPECT_EQ(Termsim({"run", (work_ / "not-a-terminal").string(), "ceprobe", "exit", "1"}), 2u);
}

TEST_F(TermsimTest, InitGivesEveryBuiltProgramItsProgramFile) {
  // A programs folder of our own: the list names one program that is built
  // and one that is not.
  const auto bin = work_ / "bin";
  std::filesystem::create_directories(bin);
  std::filesystem::create_symlink(ce::ProgramDir() / "ceprobe", bin / "ceprobe");
  // Both names are listed, but only ceprobe has a file in bin, so only it may get a program file.
  // The same environment goes to init and run, so both work from this folder.
  std::ofstream(bin / "programs.list") << "ceprobe\nNotBuilt\n";
  const ce::test::ToolEnv env{{"ORVIK_BIN", bin.string()}};
  const std::string dir = root_.string();
  ASSERT_EQ(Termsim({"init", dir}, env), 0u) << err_;
  EXPECT_EQ(Read(root_ / "fs/Windows/ceprobe.exe"), ce::ProgramImageContent("ceprobe"));
  EXPECT_FALSE(std::filesystem::exists(root_ / "fs/Windows/NotBuilt.exe"));
  EXPECT_EQ(Termsim({"run", dir, "ceprobe", "exit", "9"}, env), 9u) << err_;
}

TEST_F(TermsimTest, RegGetsSetsAndDeletesAsWritten) {
  ASSERT_EQ(Termsim({"init", root_.string()}), 0u) << err_;
  const std::string dir = root_.string();
  const std::string key = "HKCU\\Software\\ORVIK\\KIRP";
  EXPECT_EQ(Termsim({"reg", dir, "set", key, "BAUD", "REG_DWORD", "115200"}), 0u) << err_;
  EXPECT_EQ(Termsim({"reg", dir, "set", key, "DEVNM", "sz", "COM1"}), 0u) << err_;
  EXPECT_EQ(Termsim({"reg", dir, "set", key, "Raw", "REG_BINARY", "01 ff"}), 0u) << err_;
  // With no value name, set makes the key alone; it appears below as the subkey DRIVE.
  EXPECT_EQ(Termsim({"reg", dir, "set", "HKCU\\Software\\ORVIK\\KIRP\\DRIVE"}), 0u) << err_;
  EXPECT_EQ(Termsim({"reg", dir, "get", key, "BAUD"}), 0u);
  EXPECT_EQ(out_, "115200\n");
  // The long root name and lower case reach the same key. Without a value name, get lists subkeys
  // with a trailing backslash, then values as name, type and data split by tabs; the type given as
  // sz comes back as REG_SZ.
  EXPECT_EQ(Termsim({"reg", dir, "get", "hkey_current_user\\software\\orvik\\kirp"}), 0u);
  EXPECT_EQ(out_, "DRIVE\\\nBAUD\tREG_DWORD\t115200\nDEVNM\tREG_SZ\tCOM1\nRaw\tREG_BINARY\t01 ff\n");

  // Data that does not fit its type, an unknown type and an unknown root are usage errors (2),
  // while a value that is merely absent gives 1.
  EXPECT_EQ(Termsim({"reg", dir, "set", key, "BAUD", "REG_DWORD", "lots"}), 2u);
  EXPECT_EQ(Termsim({"reg", dir, "set", key, "BAUD", "REG_NOSUCH", "1"}), 2u);
  EXPECT_EQ(Termsim({"reg", dir, "get", "HKXX\\Software"}), 2u);
  EXPECT_EQ(Termsim({"reg", dir, "get", key, "Missing"}), 1u);
  EXPECT_NE(err_.find("not found"), std::string::npos) << err_;

  EXPECT_EQ(Termsim({"reg", dir, "del", key, "BAUD"}), 0u) << err_;
  EXPECT_EQ(Termsim({"reg", dir, "get", key, "BAUD"}), 1u);
  // Deleting a key takes everything below it, so KIRP is gone too. A root by itself is refused.
  EXPECT_EQ(Termsim({"reg", dir, "del", "HKCU\\Software\\ORVIK"}), 0u) << err_;
  EXPECT_EQ(Termsim({"reg", dir, "get", key}), 1u);
  EXPECT_EQ(Termsim({"reg", dir, "del", "HKCU"}), 2u);
}

TEST_F(TermsimTest, DbLoadsDumpsAndListsTheDatabases) {
  ASSERT_EQ(Termsim({"init", root_.string()}), 0u) << err_;
  const std::string dir = root_.string();
  // Written exactly as dump prints it, because the dumps below are compared with it byte for byte.
  // The second record has no STRING, so records of one database may hold different properties.
  const std::string text =
      "database \"Stock\" type 0x00000003\nsort 0x00010003 0x00000001\nrecord\nI4 0x0001 12\n"
      "STRING 0x0002 \"\xE3\x83\x8D\xE3\x82\xB8\"\nrecord\nI4 0x0001 40\n";
  std::ofstream(work_ / "stock.txt") << text;
  EXPECT_EQ(Termsim({"db", dir, "list"}), 0u) << err_;
  EXPECT_EQ(out_, "");
  EXPECT_EQ(Termsim({"db", dir, "load", (work_ / "stock.txt").string()}), 0u) << err_;
  EXPECT_EQ(Termsim({"db", dir, "dump"}), 0u) << err_;
  EXPECT_EQ(out_, text);
  EXPECT_EQ(Termsim({"db", dir, "dump", (work_ / "again.txt").string()}), 0u) << err_;
  EXPECT_EQ(Read(work_ / "again.txt"), text);
  EXPECT_EQ(Termsim({"db", dir, "list"}), 0u) << err_;
  EXPECT_NE(out_.find("\"Stock\" type 0x00000003 records 2"), std::string::npos) << out_;

  std::ofstream(work_ / "bad.txt") << "database \"X\" type 1\nrecord\nI4 0x0001 lots\n";
  // The bad value stands on the third line of the file, after the database and record lines, and
  // the message must name that line.
  EXPECT_EQ(Termsim({"db", dir, "load", (work_ / "bad.txt").string()}), 1u);
  EXPECT_NE(err_.find("line 3: no I4 value"), std::string::npos) << err_;
  EXPECT_EQ(Termsim({"db", dir, "drop"}), 2u);
  EXPECT_EQ(Termsim({"db", (work_ / "none").string(), "list"}), 2u);
}

TEST_F(TermsimTest, ScenePutsPicturesInFrontOfTheImager) {
  ASSERT_EQ(Termsim({"init", root_.string()}), 0u) << err_;
  const auto picture = work_ / "dark.pgm";
  // At a maximum of 255 each pixel takes one byte, so 4 * 4 pixels need the 16 bytes after the
  // header.
  std::ofstream(picture, std::ios::binary) << "P5 4 4 255\n" << std::string(16, '\x10');
  const auto scene = root_ / "hardware" / "imager-scene.pgm";
  const std::string dir = root_.string();
  ASSERT_EQ(Termsim({"scene", dir, picture.string(), picture.string()}), 0u) << err_;
  const std::string frame = Read(scene);
  // rfind from position 0 tests for a prefix. The scene is a 640 by 480 frame although the
  // pictures are 4 by 4.
  EXPECT_EQ(frame.rfind("P5\n640 480\n255\n", 0), 0u);
  // A picture that cannot be read names itself and leaves the scene alone.
  EXPECT_EQ(Termsim({"scene", dir, (work_ / "missing.png").string()}), 1u);
  EXPECT_NE(err_.find("missing.png"), std::string::npos);
  EXPECT_EQ(Read(scene), frame);
  // The word none removes the scene file; giving no picture at all is a usage error.
  EXPECT_EQ(Termsim({"scene", dir, "none"}), 0u) << err_;
  EXPECT_FALSE(std::filesystem::exists(scene));
  EXPECT_EQ(Termsim({"scene", dir}), 2u);
}

}  // namespace
