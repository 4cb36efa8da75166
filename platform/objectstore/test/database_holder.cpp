// A program for the object store tests: it opens the database named on its
// command line, sets the event named after it, and holds the database open
// until it is ended.
//   database_holder NAME READY
#include <sstream>
#include <string>

#include "ce/object_store.h"
#include "ce/process.h"
#include "ce/sync.h"
#include "ce/text.h"
#include "ce/testing/stay_until_ended.h"

int main(int argc, char** argv) {
  return ce::RunProgram(argc, argv, u"database_holder", [](const std::u16string& line) -> ce::DWORD {
    std::istringstream words(ce::Utf16ToUtf8(line));
    std::string name, ready;
    if (!(words >> name >> ready)) return 2;
    ce::CEOID oid = 0;
    ce::HANDLE db = ce::CeOpenDatabase(&oid, ce::Utf8ToUtf16(name), 0, 0);
    ce::HANDLE event = ce::OpenEvent(ce::Utf8ToUtf16(ready));
    if (!ce::IsValidHandle(db) || !event || !ce::SetEvent(event)) return 3;
    ce::test::StayUntilEnded();
  });
}
