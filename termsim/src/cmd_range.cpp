// termsim range DIR [in [ROOM]|out]: takes the terminal out of the infrared
// range of the machine's other terminals, or back into it (its IrDA links
// break when it goes out; discovery finds it again when it comes back).
// `in ROOM` puts it in a room: it sees only the terminals of that room, as
// terminals standing in one room see each other and no others; `in ""`
// brings it back to the open floor, where every terminal stands that was
// not put in a room; `in` alone leaves the room as it is. Without in or out
// it prints "in", "in ROOM" or "out". The infrared space is the one of this
// process ($ORVIK_IRDA_SPACE, see ce/irda_medium.h).
#include <cstdio>

#include "ce/irda_medium.h"
#include "ce/terminal.h"
#include "command.h"

namespace {

int RunRange(const std::vector<std::string>& args) {
  const bool well_formed = !args.empty() && args.size() <= 3 &&
                           (args.size() == 1 || args[1] == "in" || (args[1] == "out" && args.size() == 2));
  if (!well_formed) {
    termsim::Complain("usage: termsim range DIR [in [ROOM]|out]");
    return 2;
  }
  if (args.size() == 3 && !ce::irda::ValidRoomName(args[2])) {
    termsim::Complain("a room's name is at most " + std::to_string(ce::irda::kRoomMax) +
                      " bytes without spaces or control characters");
    return 2;
  }
  if (!termsim::UseTerminal(args[0])) return 2;
  const auto& root = ce::Terminal::Current().Root();
  if (args.size() == 1) {
    if (!ce::irda::InRange(root)) {
      std::printf("out\n");
    } else if (const std::string room = ce::irda::RoomOf(root); !room.empty()) {
      std::printf("in %s\n", room.c_str());
    } else {
      std::printf("in\n");
    }
    return 0;
  }
  std::string why;
  const bool done = args.size() == 3 ? ce::irda::PutInRoom(root, args[2], &why)
                                     : ce::irda::SetInRange(root, args[1] == "in", &why);
  if (!done) {
    termsim::Complain(why);
    return 1;
  }
  return 0;
}

}  // namespace

TERMSIM_COMMAND("range", "DIR [in [ROOM]|out]",
                "takes the terminal into or out of the infrared range of the machine's other terminals; "
                "in ROOM: into a room, where it sees only the terminals of that room (\"\": the open floor); "
                "without in|out: prints where it is",
                RunRange);
