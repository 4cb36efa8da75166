// wceload run as the auto-installer runs it: the CAB path as its command
// line; and a removal.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "ce/cabinet.h"
#include "ce/file.h"
#include "ce/handle.h"
#include "ce/io_object.h"
#include "ce/registry.h"
#include "ce/terminal.h"
#include "ce/testing/run_tool.h"
#include "ce/testing/temp_terminal.h"
#include "ce/testing/tree_contents.h"
#include "ce/text.h"

namespace {

using ce::test::Exists;

// Must return void, because ASSERT_TRUE leaves a function with a plain return. It ends only this
// helper; the test that called it runs on, marked as failed.
void Write(std::u16string_view path, std::string_view bytes) {
  ASSERT_TRUE(ce::test::WriteTreeFile(path, bytes)) << ce::Utf16ToUtf8(path);
}





// googletest builds a new fixture for each test, so both tests start with their own term_. Within
// one test, all runs of wceload share that terminal.
class WceloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ce::CreateDirectory(u"\\Windows");
    ce::CreateDirectory(u"\\Temp");
    // A single line of text that names the program, put where the terminal keeps its programs.
    Write(u"\\Windows\\wceload.exe", "ORVIK program: wceload\r\n");
  }
  // The whole line travels as one argument, so the spaces in "\Temp\My Tool.cab" or "/remove ORVIK
  // Tool 1.0" need no quoting here.
  ce::test::ToolResult Wceload(const std::string& line) {
    return ce::test::RunTool({"termsim", "run", term_.Root().string(), "wceload", line});
  }
  ce::test::TempTerminal term_;
};

// The bytes of a library built beside the tests.
std::string BuiltLibrary(const std::string& name) {
  // Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string,
  // not an error, so the caller has to check for that.
  std::ifstream in(ce::LibraryDir() / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Tells whether the setup library left a value of this name. A missing key and a missing value
// both give false, and the number stored is not looked at.
bool SetupCalled(std::u16string_view call) {
  ce::HKEY key = nullptr;
  if (ce::RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"SOFTWARE\\OwnSetup", 0, &key) != ce::ERROR_SUCCESS) return false;
  // size goes in as the room available in value and comes back as the length stored, so it must be
  // set before the query.
  ce::DWORD value = 0, size = sizeof value, type = 0;
  // The result is kept rather than returned at once, so that the key is closed whether or not the
  // value exists.
  const bool called = ce::RegQueryValueEx(key, call, &type, &value, &size) == ce::ERROR_SUCCESS;
  ce::RegCloseKey(key);
  return called;
}

TEST_F(WceloadTest, InstallsFilesAndValuesRegistersTheApplicationAndRemovesItAgain) {
  // The package brings its own setup library, which no build folder has.
  const std::string own_setup = BuiltLibrary("libwceloadownsetup.so");
  // Stops here if the library was not built; otherwise the failure would show up later as a fault
  // of the installation.
  ASSERT_FALSE(own_setup.empty());
  auto cab = ce::WriteCabinet({{"package.txt",
                                "ORVIK package 1\napp\tORVIK Tool 1.0\n"
                                "setup\tOwnSetup.dll\n"
                                "file\tTool.txt\t\\Program Files\\Tool\\Data\n"
                                "file\tReadme.txt\t\\Windows\n"
                                "value\tHKLM\\SOFTWARE\\ORVIK\\Tool\tLevel\tdword\t3\n"
                                "value\tHKCU\\Software\\Tool\tName\tsz\tツール\n"},
                               {"Tool.txt", "tool"},
                               {"Readme.txt", "readme"},
                               {"OwnSetup.dll", own_setup}});
  ASSERT_TRUE(cab);
  Write(u"\\Temp\\My Tool.cab", *cab);
  // Stands in the way of the package's own Readme.txt, so the installation has to replace a file
  // and not only create one.
  Write(u"\\Windows\\Readme.txt", "old readme");
  auto r = Wceload("\\Temp\\My Tool.cab");
  ASSERT_EQ(r.code, 0u) << r;
  EXPECT_EQ(ce::test::ReadTreeFile(u"\\Program Files\\Tool\\Data\\Tool.txt"), "tool");
  EXPECT_EQ(ce::test::ReadTreeFile(u"\\Windows\\Readme.txt"), "readme");
  EXPECT_FALSE(Exists(u"\\Windows\\Readme.txt.~new"));
  EXPECT_EQ(ce::test::RegistryText(u"SOFTWARE\\Apps\\ORVIK Tool 1.0", u"CabFile"), u"\\Temp\\My Tool.cab");
  // The folder of the first file entry; the second entry's \Windows plays no part.
  EXPECT_EQ(ce::test::RegistryText(u"SOFTWARE\\Apps\\ORVIK Tool 1.0", u"InstlDir"), u"\\Program Files\\Tool\\Data");
  ce::HKEY key = nullptr;
  // Only the key's existence is checked for the current user, not the value Name in it.
  ASSERT_EQ(ce::RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Tool", 0, &key), ce::ERROR_SUCCESS);
  ce::RegCloseKey(key);
  // Its setup library was called, from the copy taken out of the CAB, which
  // is gone with the installation's work folder; a copy stays for removal.
  EXPECT_TRUE(SetupCalled(u"Install_Init"));
  EXPECT_TRUE(SetupCalled(u"Install_Exit"));
  EXPECT_FALSE(Exists(u"\\Temp\\wceload"));
  const auto kept = ce::test::RegistryText(u"SOFTWARE\\Apps\\ORVIK Tool 1.0", u"SetupDll");
  // Has to stop the test, since kept is dereferenced below to find the library's copy.
  ASSERT_TRUE(kept);
  EXPECT_EQ(ce::test::ReadTreeFile(*kept), own_setup);

  // The application is named as in the app entry of its description, not by its CAB.
  r = Wceload("/remove ORVIK Tool 1.0");
  ASSERT_EQ(r.code, 0u) << r;
  // Read after the removal has ended, so what the library writes while being removed must outlast
  // it.
  EXPECT_TRUE(SetupCalled(u"Uninstall_Init"));
  EXPECT_TRUE(SetupCalled(u"Uninstall_Exit"));
  EXPECT_FALSE(Exists(*kept));
  EXPECT_FALSE(Exists(u"\\Program Files\\Tool\\Data\\Tool.txt"));
  // The replaced file goes too: removal does not bring "old readme" back.
  EXPECT_FALSE(Exists(u"\\Windows\\Readme.txt"));
  EXPECT_FALSE(ce::test::RegistryText(u"SOFTWARE\\Apps\\ORVIK Tool 1.0", u"CabFile"));
  EXPECT_NE(Wceload("/remove ORVIK Tool 1.0").code, 0u) << "no longer installed";
}

TEST_F(WceloadTest, RefusesWhatItCannotInstallWithAReasonAndPlacesNothing) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  // Should a cabinet fail to be written, the bytes are empty and the loop below makes no file. The
  // case then fails on its reason instead of passing by accident.
  auto cab = [](std::vector<ce::CabinetMember> m) { return ce::WriteCabinet(m).value_or(""); };
  // The cases go deeper step by step: reading the CAB, its format, the description, the members,
  // the setup library and at last the placing of files. Where the description can be read, the
  // application is X and the file x.txt, which lets the loop check the same traces for every case.
  const Case cases[] = {
      {"no file", "", "cannot be read"},
      {"not a Cabinet file", "PK\x03\x04 a zip", "not a Cabinet file"},
      {"no description", cab({{"x.txt", "x"}}), "no installation description"},
      {"a malformed description", cab({{"package.txt", "ORVIK package 1\napp\tX\nfile\tx.txt\t\\Windows\\..\\..\n"}, {"x.txt", "x"}}),
       "line 3: the folder"},
      {"a member missing", cab({{"package.txt", "ORVIK package 1\napp\tX\nfile\tx.txt\t\\Windows\n"}}),
       "lacks the member x.txt"},
      {"a setup library missing", cab({{"package.txt", "ORVIK package 1\napp\tX\nsetup\tNone.dll\nfile\tx.txt\t\\Windows\n"}, {"x.txt", "x"}}),
       "lacks its setup library"},
      {"a setup library that does not load", cab({{"package.txt", "ORVIK package 1\napp\tX\nsetup\tNone.dll\nfile\tx.txt\t\\Windows\n"}, {"x.txt", "x"}, {"None.dll", "?"}}),
       "cannot be loaded"},
      // Placed first, x.txt goes again with the installation that failed.
      {"a file that cannot be placed",
       cab({{"package.txt", "ORVIK package 1\napp\tX\nfile\tx.txt\t\\Windows\nfile\ty.txt\t\\Windows\\Readme.txt\n"},
            {"x.txt", "x"},
            {"y.txt", "y"}}),
       "could not be installed whole"},
  };
  // Blocks the last case, which wants this path as the folder for y.txt. By then x.txt has been
  // placed, so there is something to undo.
  Write(u"\\Windows\\Readme.txt", "a file, no folder");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases use one path, so the CAB of the case before has to go. "no file" has no bytes and
    // relies on the path staying empty.
    ce::DeleteFile(u"\\Temp\\P.cab");
    if (!c.bytes.empty()) Write(u"\\Temp\\P.cab", c.bytes);
    auto r = Wceload("\\Temp\\P.cab");
    EXPECT_NE(r.code, 0u);
    // The reason may stand anywhere in the error output. EXPECT rather than ASSERT lets the
    // remaining cases run after a failure.
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r;
    // The terminal is shared by the cases, so a file left by one would also fail those after it.
    EXPECT_FALSE(Exists(u"\\Windows\\x.txt"));
    EXPECT_FALSE(ce::test::RegistryText(u"SOFTWARE\\Apps\\X", u"CabFile")) << "not registered";
    EXPECT_FALSE(Exists(u"\\Temp\\wceload"));
  }
}

}  // namespace
