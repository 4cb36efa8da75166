// CodeIdMap: the decoder kit's code letter and the AIM identifier letter of
// each symbology.
#pragma once

namespace kx {

struct CodeIdRow {
  int id;  // SymbologyId; 34 closes the table
  char aim_letter;
  char kit_letter;
};

// 34 rows in SymbologyId order, then the closing row {34, 0, 0}.
extern const CodeIdRow kCodeIdMap[35];

// The AIM letter of the first row (in SymbologyId order) whose kit letter is
// `letter`; 0 when none is.
char KitLetterToAim(char letter);

}  // namespace kx
