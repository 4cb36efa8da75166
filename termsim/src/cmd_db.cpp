// termsim db DIR list|dump|load FILE: the terminal's object-store databases.
//
//   list        one line per database: id, name, type, records, bytes, sort orders
//   dump [FILE] every database with its records as text (to FILE, or standard output)
//   load FILE   makes the databases of such a text (FILE "-": standard input),
//               each in place of a database of its name
// The text form is described in ce/object_store_text.h.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "ce/object_store.h"
#include "ce/object_store_text.h"
#include "command.h"

namespace {

constexpr const char* kUsage = "usage: termsim db DIR list | dump [FILE] | load FILE";

int RunDb(const std::vector<std::string>& args) {
  if (args.size() < 2) {
    termsim::Complain(kUsage);
    return 2;
  }
  const std::string& verb = args[1];
  const bool fits = (verb == "list" && args.size() == 2) || (verb == "dump" && args.size() <= 3) ||
                    (verb == "load" && args.size() == 3);
  if (!fits) {
    termsim::Complain(kUsage);
    return 2;
  }
  if (!termsim::UseTerminal(args[0])) return 2;
  // A store that is damaged or of another kind is named, and left as it is.
  if (auto problem = ce::ObjectStoreProblem()) {
    termsim::Complain(*problem + "; nothing was read from it or written to it");
    return 1;
  }
  std::string text, error;
  if (verb == "load") {
    std::stringstream content;
    if (args[2] == "-") {
      content << std::cin.rdbuf();
    } else {
      std::ifstream in(args[2], std::ios::binary);
      if (!in) {
        termsim::Complain("cannot read " + args[2]);
        return 1;
      }
      content << in.rdbuf();
    }
    if (!ce::LoadObjectStoreText(content.str(), &error)) {
      termsim::Complain("load: " + error);
      return 1;
    }
    return 0;
  }
  if (!(verb == "list" ? ce::ListObjectStoreText(&text, &error) : ce::DumpObjectStoreText(&text, &error))) {
    termsim::Complain(verb + ": " + error);
    return 1;
  }
  if (args.size() == 3) {
    std::ofstream out(args[2], std::ios::binary | std::ios::trunc);
    if (!(out << text)) {
      termsim::Complain("cannot write " + args[2]);
      return 1;
    }
    return 0;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

}  // namespace

TERMSIM_COMMAND("db", "DIR list | dump [FILE] | load FILE",
                "the terminal's object-store databases: list them, dump them with their records as text, or load "
                "databases from such a text (each replaces a database of its name)",
                RunDb);
