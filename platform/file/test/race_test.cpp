// Paths that a race cannot bend: while calls run on names inside a folder of
// the terminal, another thread swaps that folder again and again for a link
// to a host folder outside the tree (one renameat2 RENAME_EXCHANGE at a
// time). Every call either acts inside the tree or fails; nothing outside is
// read, written, made, moved or deleted, with the kernel's openat2 and
// without it (component by component, as on a kernel that has none).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <stdio.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "ce/file.h"
#include "ce/testing/temp_terminal.h"
#include "ce/testing/wait_until.h"
#include "file_test_util.h"

namespace {

using filetest::Get;
using filetest::HostRead;
using filetest::Put;
namespace fs = std::filesystem;

constexpr int kRounds = 300;
constexpr int kBaits = 8;

// Everything in a host folder: names and contents.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    out[fs::relative(e.path(), dir).string()] = e.is_regular_file() ? HostRead(e.path()) : "<folder>";
  return out;
}

std::u16string Name(const char16_t* stem, int i) {
  return u"\\Data\\" + std::u16string(stem) + std::u16string(1, char16_t(u'0' + i % kBaits)) + u".txt";
}

// Swaps fs/Data (the folder) and fs/Bait (a link to the host folder) until it ends.
class Swapper {
 public:
  Swapper(const fs::path& files) : data_(files / "Data"), bait_(files / "Bait") {
    thread_ = std::thread([this] {
      while (!stop_) {
        if (::renameat2(AT_FDCWD, data_.c_str(), AT_FDCWD, bait_.c_str(), RENAME_EXCHANGE) == 0) ++swaps_;
      }
    });
  }
  ~Swapper() {
    stop_ = true;
    thread_.join();
    if (swaps_ % 2 == 1) ::renameat2(AT_FDCWD, data_.c_str(), AT_FDCWD, bait_.c_str(), RENAME_EXCHANGE);
  }
  long Swaps() const { return swaps_; }

 private:
  fs::path data_, bait_;
  std::atomic<bool> stop_{false};
  std::atomic<long> swaps_{0};
  std::thread thread_;
};

struct RacedCall {
  const char* what;
  std::function<void(int)> call;  // round i
};

class RaceTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { ce::UseOpenat2ForTest(GetParam()); }
  void TearDown() override { ce::UseOpenat2ForTest(true); }
};

TEST_P(RaceTest, AFolderSwappedForALinkOutLeadsNoCallOutside) {
  ce::test::TempTerminal term;
  const fs::path outside = term.Root() / "outside";
  fs::create_directory(outside);
  ASSERT_TRUE(ce::CreateDirectory(u"\\Data"));
  for (int i = 0; i < kBaits; ++i) {
    const std::string name = "bait" + std::to_string(i) + ".txt";
    std::ofstream(outside / name) << "host file " << i;
    ASSERT_TRUE(Put(Name(u"bait", i), "terminal file"));
  }
  std::ofstream(outside / "secret.txt") << "host data";
  std::ofstream(outside / "outside-only.txt") << "host data";
  ASSERT_TRUE(Put(u"\\Data\\secret.txt", "terminal data"));
  fs::create_directory_symlink(outside, term.Files() / "Bait");
  const auto before = Snapshot(outside);

  std::atomic<int> read_outside{0};
  std::atomic<int> found_outside{0};
  const RacedCall calls[] = {
      {"create and write",
       [](int i) { Put(u"\\Data\\new" + std::u16string(1, char16_t(u'a' + i % 26)) + u".txt", "x"); }},
      {"read",
       [&](int) {
         if (Get(u"\\Data\\secret.txt") == "host data") ++read_outside;
       }},
      {"attributes", [](int i) { ce::SetFileAttributes(Name(u"bait", i), ce::FILE_ATTRIBUTE_HIDDEN); }},
      {"find",
       [&](int) {
         ce::WIN32_FIND_DATA data;
         ce::HANDLE find = ce::FindFirstFile(u"\\Data\\*", &data);
         if (!ce::IsValidHandle(find)) return;
         do {
           if (data.cFileName == u"outside-only.txt") ++found_outside;
         } while (ce::FindNextFile(find, &data));
         ce::FindClose(find);
       }},
      {"copy", [](int i) { ce::CopyFile(u"\\Data\\secret.txt", Name(u"copy", i), 0); }},
      {"rename",
       [](int i) {
         ce::MoveFile(Name(u"bait", i), Name(u"moved", i)) || ce::MoveFile(Name(u"moved", i), Name(u"bait", i));
       }},
      {"replace", [](int i) { ce::MoveFileOver(Name(u"copy", i), Name(u"bait", i)); }},
      {"folder", [](int i) { ce::CreateDirectory(Name(u"dir", i)) || ce::RemoveDirectory(Name(u"dir", i)); }},
      {"delete", [](int i) { ce::DeleteFile(Name(u"bait", i)); }},
  };
  {
    Swapper swapper(term.Files());
    ASSERT_TRUE(ce::test::WaitUntil([&] { return swapper.Swaps() > 10; }, "the folder is being swapped"));
    for (const RacedCall& c : calls) {
      SCOPED_TRACE(c.what);
      for (int i = 0; i < kRounds; ++i) c.call(i);
    }
  }
  EXPECT_EQ(Snapshot(outside), before) << "nothing outside the tree changed";
  EXPECT_EQ(read_outside, 0) << "no read reached the host's file";
  EXPECT_EQ(found_outside, 0) << "no find showed the host's folder";
}

INSTANTIATE_TEST_SUITE_P(Resolution, RaceTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Openat2" : "ComponentByComponent"; });

}  // namespace
