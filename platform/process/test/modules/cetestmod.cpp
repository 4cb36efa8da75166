// A test library: exports by name and ordinal; counts its entries in words 0 and 1.
#include "counting_entry.h"

extern "C" int CeTestDepValue();

// An inline variable, as the set's libraries get from shared headers and the
// standard library: the library must still unload on its last FreeLibrary.
inline int g_calls = 0;

namespace {

int AddOne(int x) {
  ++g_calls;
  return x + 1;
}
int Twice(int x) { return 2 * x; }
int DepValue() { return CeTestDepValue(); }

}  // namespace

CE_MODULE_EXPORTS({"AddOne", 3, reinterpret_cast<void*>(&AddOne)},
                  {nullptr, 17, reinterpret_cast<void*>(&Twice)},
                  {"DepValue", 4, reinterpret_cast<void*>(&DepValue)})
CE_MODULE_ENTRY((CountingEntry<0, 1>))
