// Processes of a terminal, with real child processes (the probe program).
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>

#include "ce/last_error.h"
#include "ce/process.h"
#include "ce/sync.h"
#include "ce/text.h"
#include "ce/thread.h"
#include <fstream>

#include "ce/file.h"
#include "ce/testing/temp_terminal.h"

namespace {

constexpr ce::DWORD kLongWait = 60000;  // a bound for the test's safety only

// A terminal with \Windows and \Temp, and host access to its files.
class ProbeTerminal : public ce::test::TempTerminal {
 public:
  // The directories must exist before WriteFile runs, because an output stream creates a file but
  // not its missing parent folders.
  ProbeTerminal() {
    std::filesystem::create_directories(Files() / "Windows");
    std::filesystem::create_directories(Files() / "Temp");
  }
  // The stream is a temporary that closes at the end of the statement, so the content is in the
  // file before a following CreateProcess looks at it. Truncation makes a second write replace the
  // first.
  void WriteFile(const std::string& relative, const std::string& content) const {
    std::ofstream(Files() / relative, std::ios::binary | std::ios::trunc) << content;
  }
  // A missing file reads as an empty string, so a report the child did not write shows up as a
  // failed comparison rather than an exception.
  std::string ReadFile(const std::string& relative) const {
    std::ifstream in(Files() / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void InstallProgram(const std::string& name) const {
    WriteFile("Windows/" + name + ".exe", ce::ProgramImageContent(name));
  }
};

// Tests start the probe with Start, steer it through named objects or its command line, and
// collect its exit code with Finish. The handles stay open in between, so a test can still query a
// process that has ended.
class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { terminal_.InstallProgram("ceprobe"); }

  // Starts the probe with a command line; the handles are closed at the end.
  ce::PROCESS_INFORMATION Start(const std::u16string& command_line) {
    ce::PROCESS_INFORMATION pi{};
    // The check is an EXPECT because gtest's ASSERT macros need a function returning void. After a
    // failed start, the handles in the returned structure are not those of a running child.
    EXPECT_TRUE(ce::CreateProcess(u"ceprobe", command_line, &pi)) << ce::GetLastError();
    handles_.emplace_back(pi.hProcess);
    handles_.emplace_back(pi.hThread);
    return pi;
  }
  // The wait comes first because a process that is still running reports STILL_ACTIVE instead of
  // its exit code. The handles are left open for further checks.
  ce::DWORD Finish(const ce::PROCESS_INFORMATION& pi) {
    EXPECT_EQ(ce::WaitForSingleObject(pi.hProcess, kLongWait), ce::WAIT_OBJECT_0);
    ce::DWORD code = 0;
    EXPECT_TRUE(ce::GetExitCodeProcess(pi.hProcess, &code));
    return code;
  }

  // Members are destroyed in reverse order, so the handles declared below are closed before the
  // terminal goes away.
  ProbeTerminal terminal_;
  std::vector<ce::UniqueHandle> handles_;
};

TEST_F(ProcessTest, FullExitCodeReachesTheParentThroughBothHandles) {
  // A POSIX exit status carries eight bits, so these values show that the code travels by another
  // way: 0x12345678 would arrive as 0x78, and 0xF800 as 0, which looks like success.
  for (ce::DWORD code : {0u, 1u, 255u, 0xF800u, 0x0F02u, 0x12345678u, 0xFFFFFFFEu}) {
    char line[32];
    std::snprintf(line, sizeof line, "exit 0x%X", code);
    auto pi = Start(ce::Utf8ToUtf16(line));
    EXPECT_EQ(Finish(pi), code);
    ce::DWORD thread_code = 0;
    // The time-out is zero because Finish has already seen the process end, and its thread must be
    // signalled by then too.
    EXPECT_EQ(ce::WaitForSingleObject(pi.hThread, 0), ce::WAIT_OBJECT_0);
    EXPECT_TRUE(ce::GetExitCodeThread(pi.hThread, &thread_code));
    EXPECT_EQ(thread_code, code);
  }
}

TEST_F(ProcessTest, LinkedLibrariesAttachAtStartAndDetachAtTheEnd) {
  // The probe's library cetestmod (and cetestdep, which it brings) count their
  // entries here: attach and detach of each, and their order.
  struct Run {
    const char16_t* line;
    ce::DWORD code;
  };
  // The probe ends in two different ways here, and both must run the detach entries. The codes 5
  // and 0x10005 share their low byte, so a truncated code would fail in the second run.
  for (const Run& run : {Run{u"exit 5", 5}, Run{u"exit-process 0x10005", 0x10005}}) {
    // The mapping is made before the child starts and closed at the end of each round, so the
    // second run counts from zero again and does not add to the first.
    ce::UniqueHandle mapping(ce::CreateFileMapping(32, u"cetestmod-counts"));
    auto* counts = static_cast<std::uint32_t*>(ce::MapViewOfFile(mapping.get()));
    ASSERT_NE(counts, nullptr);
    EXPECT_EQ(Finish(Start(run.line)), run.code);
    EXPECT_EQ(counts[0], 1u);
    EXPECT_EQ(counts[1], 1u);
    EXPECT_EQ(counts[2], 1u);
    EXPECT_EQ(counts[3], 1u);
    EXPECT_EQ(counts[4], 2112u);
    ce::UnmapViewOfFile(counts);
  }
}

TEST_F(ProcessTest, ProgramFileIsInUseWhileItsProgramRuns) {
  // Both events are manual-reset and start unset. They are made before the child starts, so the
  // names exist whichever side gets to them first.
  ce::UniqueHandle go(ce::CreateEvent(1, 0, u"probe-go"));
  ce::UniqueHandle ready(ce::CreateEvent(1, 0, u"probe-ready"));
  auto running = Start(u"wait-event probe-go probe-ready");
  ASSERT_EQ(ce::WaitForSingleObject(ready.get(), kLongWait), ce::WAIT_OBJECT_0);  // it runs its program
  const char16_t* image = u"\\Windows\\ceprobe.exe";
  EXPECT_EQ(ce::CreateFile(image, ce::GENERIC_WRITE, 0, ce::OPEN_EXISTING, 0), ce::InvalidHandle());
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(ce::DeleteFile(image));
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_SHARING_VIOLATION);
  ce::UniqueHandle reader(ce::CreateFile(image, ce::GENERIC_READ, ce::FILE_SHARE_READ, ce::OPEN_EXISTING, 0));
  EXPECT_TRUE(reader);  // reading it is fine
  reader.reset();
  // The child is held until here; releasing it earlier would let it end while the sharing checks
  // still expect the file to be in use.
  ce::SetEvent(go.get());
  EXPECT_EQ(Finish(running), 0u);
  // The same call that failed above succeeds now, which shows that the file's use ends with the
  // process.
  EXPECT_TRUE(ce::DeleteFile(image));
}

TEST_F(ProcessTest, EventsCrossProcessesBothWays) {
  // A manual-reset event stays set, so the child gets through even if it begins its wait only
  // after SetEvent.
  ce::UniqueHandle go(ce::CreateEvent(1, 0, u"probe-go"));
  auto waiter = Start(u"wait-event probe-go");
  ce::DWORD code = 0;
  ASSERT_TRUE(ce::GetExitCodeProcess(waiter.hProcess, &code));
  EXPECT_EQ(code, ce::STILL_ACTIVE);
  EXPECT_EQ(ce::WaitForSingleObject(waiter.hProcess, 0), ce::WAIT_TIMEOUT);
  ASSERT_TRUE(ce::SetEvent(go.get()));
  EXPECT_EQ(Finish(waiter), 0u);

  ce::UniqueHandle back(ce::CreateEvent(0, 0, u"probe-back"));
  auto setter = Start(u"set-event probe-back");
  EXPECT_EQ(ce::WaitForSingleObject(back.get(), kLongWait), ce::WAIT_OBJECT_0);
  EXPECT_EQ(Finish(setter), 0u);
  EXPECT_EQ(ce::WaitForSingleObject(back.get(), 0), ce::WAIT_TIMEOUT);  // auto-reset, taken once
}

TEST_F(ProcessTest, NamedMutexIsAbandonedWhenItsHolderIsKilled) {
  struct Kill {
    const char* how;
    bool terminate;
    ce::DWORD expected_code;
  };
  // TerminateProcess hands over its full code, while a child killed by a signal reports 128 plus
  // the signal number: 128 + 9 = 137 for SIGKILL.
  for (const Kill& k : {Kill{"TerminateProcess", true, 0x4711}, Kill{"SIGKILL", false, 128 + SIGKILL}}) {
    SCOPED_TRACE(k.how);
    // The event is made anew in each round; one left set from the first round would let the second
    // go on before its child holds the mutex.
    ce::UniqueHandle ready(ce::CreateEvent(1, 0, u"probe-ready"));
    auto holder = Start(u"hold-mutex probe-mutex probe-ready");
    ASSERT_EQ(ce::WaitForSingleObject(ready.get(), kLongWait), ce::WAIT_OBJECT_0);
    // Opened after the ready event, so the mutex already exists and belongs to the child. The
    // first argument 0 asks for no ownership.
    ce::UniqueHandle mutex(ce::CreateMutex(0, u"probe-mutex"));
    ASSERT_TRUE(mutex);
    EXPECT_EQ(ce::GetLastError(), ce::ERROR_ALREADY_EXISTS);
    EXPECT_EQ(ce::WaitForSingleObject(mutex.get(), 0), ce::WAIT_TIMEOUT);
    EXPECT_FALSE(ce::ReleaseMutex(mutex.get()));
    EXPECT_EQ(ce::GetLastError(), ce::ERROR_NOT_OWNER);

    if (k.terminate) {
      ASSERT_TRUE(ce::TerminateProcess(holder.hProcess, k.expected_code));
    } else {
      ASSERT_EQ(::kill(static_cast<pid_t>(holder.dwProcessId), SIGKILL), 0);
    }
    EXPECT_EQ(Finish(holder), k.expected_code);
    EXPECT_FALSE(ce::TerminateProcess(holder.hProcess, 1));  // already ended

    // An abandoned wait still grants ownership. The next wait adds a second level, so two releases
    // succeed and the third finds no owner.
    EXPECT_EQ(ce::WaitForSingleObject(mutex.get(), kLongWait), ce::WAIT_ABANDONED);
    EXPECT_EQ(ce::WaitForSingleObject(mutex.get(), 0), ce::WAIT_OBJECT_0);  // ours now, recursively
    EXPECT_TRUE(ce::ReleaseMutex(mutex.get()));
    EXPECT_TRUE(ce::ReleaseMutex(mutex.get()));
    EXPECT_FALSE(ce::ReleaseMutex(mutex.get()));
  }
}

TEST_F(ProcessTest, NamedMappingIsSharedWithAChild) {
  ce::UniqueHandle mapping(ce::CreateFileMapping(32, u"probe-map"));
  ASSERT_TRUE(mapping);
  auto* view = static_cast<char*>(ce::MapViewOfFile(mapping.get()));
  ASSERT_NE(view, nullptr);
  // The new mapping must start zeroed.
  EXPECT_EQ(view[0], 0);
  EXPECT_EQ(Finish(Start(u"map-write probe-map hello")), 0u);
  EXPECT_STREQ(view, "hello");
  EXPECT_TRUE(ce::UnmapViewOfFile(view));
}

TEST_F(ProcessTest, ChildGetsTheWholeCommandLineAndItsModulePath) {
  // Double spaces, quotes and non-ASCII characters would show any splitting, rejoining or lossy
  // conversion of the line on its way to the child.
  const std::u16string line = u"report \\Temp\\r.txt  two  spaces \"quoted arg\" 日本";
  EXPECT_EQ(Finish(Start(line)), 0u);
  EXPECT_EQ(terminal_.ReadFile("Temp/r.txt"), ce::Utf16ToUtf8(line) + "\n\\Windows\\ceprobe.exe\n");

  // Start passes the bare program name, so the full path is tried by hand here; both forms must
  // give the same module path.
  ce::PROCESS_INFORMATION pi{};
  ASSERT_TRUE(ce::CreateProcess(u"\\Windows\\ceprobe.exe", u"report \\Temp\\s.txt", &pi));
  handles_.emplace_back(pi.hProcess);
  handles_.emplace_back(pi.hThread);
  EXPECT_EQ(Finish(pi), 0u);
  EXPECT_EQ(terminal_.ReadFile("Temp/s.txt"), "report \\Temp\\s.txt\n\\Windows\\ceprobe.exe\n");
}

TEST_F(ProcessTest, ProgramFilesThatNameNoProgramAreRefused) {
  ce::PROCESS_INFORMATION pi{};
  EXPECT_FALSE(ce::CreateProcess(u"NoSuchProgram", u"", &pi));
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_FILE_NOT_FOUND);

  struct Case {
    const char* file;
    std::string content;
  };
  // The files exist but are no valid program: foreign bytes, nothing at all, a name that leads out
  // through a path, and a name with no built program. Each must give the format error, not the
  // file-not-found error above.
  for (const Case& c : {Case{"Windows/junk.exe", "MZ\x90\x00 not ours"}, Case{"Windows/empty.exe", ""},
                        Case{"Windows/escape.exe", ce::ProgramImageContent("../../bin/sh")},
                        Case{"Windows/unbuilt.exe", ce::ProgramImageContent("NotBuiltAnywhere")}}) {
    SCOPED_TRACE(c.file);
    terminal_.WriteFile(c.file, c.content);
    std::string path = std::string("\\") + c.file;
    for (auto& ch : path)
      if (ch == '/') ch = '\\';
    EXPECT_FALSE(ce::CreateProcess(ce::Utf8ToUtf16(path), u"", &pi));
    EXPECT_EQ(ce::GetLastError(), ce::ERROR_BAD_EXE_FORMAT);
  }
}

TEST(ProgramImage, ContentNamesItsProgram) {
  ProbeTerminal terminal;
  terminal.WriteFile("Windows/KIRP_MRL.exe", ce::ProgramImageContent("KIRP_MRL"));
  // ProgramNamedBy takes a host path, hence the "fs" folder. Text of another kind and a missing
  // file both give nullopt.
  EXPECT_EQ(ce::ProgramNamedBy(terminal.Root() / "fs/Windows/KIRP_MRL.exe"), "KIRP_MRL");
  terminal.WriteFile("Windows/other.exe", "plain text");
  EXPECT_EQ(ce::ProgramNamedBy(terminal.Root() / "fs/Windows/other.exe"), std::nullopt);
  EXPECT_EQ(ce::ProgramNamedBy(terminal.Root() / "fs/Windows/missing.exe"), std::nullopt);
}

TEST(HostStatus, FullCodesThatDoNotFitBecome255) {
  EXPECT_EQ(ce::HostExitStatus(0), 0);
  EXPECT_EQ(ce::HostExitStatus(255), 255);
  // The low byte of 0xF800 is 0, so plain truncation would report success to the host; 0x100 is
  // the first value that does not fit.
  EXPECT_EQ(ce::HostExitStatus(0xF800), 255);
  EXPECT_EQ(ce::HostExitStatus(0x100), 255);
}

}  // namespace
