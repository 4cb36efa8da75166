// A test library brought along by cetestmod; counts its entries in words 2 and 3.
#include "counting_entry.h"

extern "C" int CeTestDepValue() { return 7; }

CE_MODULE_ENTRY((CountingEntry<2, 2>))
