// termsim drag DIR WINDOW CONTROL-ID X,Y X,Y [X,Y...]: drags a finger over a
// control of a window as a person would: down at the first point, moved
// through the others, lifted at the last. Points are in the control's client
// coordinates and may lie outside it (a finger that leaves the control).
#include <cstdlib>

#include "ce/operate.h"
#include "command.h"
#include "window_commands.h"

namespace {

bool ParsePoint(const std::string& text, ce::POINT* p) {
  const auto comma = text.find(',');
  if (comma == std::string::npos) return false;
  const std::string xs = text.substr(0, comma), ys = text.substr(comma + 1);
  char* end = nullptr;
  const long x = std::strtol(xs.c_str(), &end, 10);
  if (xs.empty() || *end) return false;
  const long y = std::strtol(ys.c_str(), &end, 10);
  if (ys.empty() || *end) return false;
  if (x < -30000 || x > 30000 || y < -30000 || y > 30000) return false;
  *p = ce::POINT{static_cast<ce::LONG>(x), static_cast<ce::LONG>(y)};
  return true;
}

int RunDrag(const std::vector<std::string>& args) {
  if (args.size() < 5) {
    termsim::Complain("usage: termsim drag DIR WINDOW CONTROL-ID X,Y X,Y [X,Y...]");
    return 2;
  }
  char* end = nullptr;
  const long id = std::strtol(args[2].c_str(), &end, 0);
  if (args[2].empty() || *end) {
    termsim::Complain("the control is named by its id, not \"" + args[2] + "\"");
    return 2;
  }
  std::vector<ce::POINT> path;
  for (std::size_t i = 3; i < args.size(); ++i) {
    ce::POINT p;
    if (!ParsePoint(args[i], &p)) {
      termsim::Complain("bad point \"" + args[i] + "\" (write X,Y)");
      return 2;
    }
    path.push_back(p);
  }
  if (!termsim::UseTerminal(args[0])) return 2;
  ce::HWND window = termsim::WindowNamed(args[0], args[1]);
  if (!window) return 1;
  return termsim::Outcome(ce::operate::Drag(window, static_cast<int>(id), path));
}

}  // namespace

TERMSIM_COMMAND("drag", "DIR WINDOW CONTROL-ID X,Y X,Y [X,Y...]",
                "drags a finger over a control (points in its client coordinates: down, moved, lifted)", RunDrag);
