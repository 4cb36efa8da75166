/*
 * Holds the fixed table that ties each symbology to its two code letters, and translates a kit
 * letter into its AIM letter by walking that table from the top. The walk ends at the closing row
 * and not at the array's size, so that row has to stay last.
 */
#include "code_id_map.h"

#include "symbology_id.h"

namespace kx {

// The middle letter of a row is the AIM one and the last is the kit's. Kit letters are not unique:
// 'd' stands in two rows, 'y' in two, 'j' in two and 'c' in three. Rows that share one also share
// the AIM letter, so taking the first match loses nothing; a new row that reuses a kit letter with
// another AIM letter would never be found by the search.
const CodeIdRow kCodeIdMap[35] = {
    {SYM_AZTEC, 'z', 'z'},         {SYM_AZTEC_MESA, 'z', 'Z'},      {SYM_CODABAR, 'F', 'a'},
    {SYM_CODE11, 'H', 'h'},        {SYM_CODE128, 'C', 'j'},         {SYM_CODE39, 'A', 'b'},
    {SYM_CODE49, 'T', 'l'},        {SYM_CODE93, 'G', 'i'},          {SYM_COMPOSITE, 'e', 'y'},
    {SYM_DATAMATRIX, 'd', 'w'},    {SYM_EAN8, 'E', 'd'},            {SYM_EAN13, 'E', 'd'},
    {SYM_INT25, 'I', 'e'},         {SYM_MAXICODE, 'U', 'x'},        {SYM_MICROPDF, 'L', 'R'},
    {SYM_OCR, 'o', 'O'},           {SYM_PDF417, 'L', 'r'},          {SYM_POSTNET, 'X', 'P'},
    {SYM_QR, 'Q', 's'},            {SYM_RSS, 'e', 'y'},             {SYM_UPCA, 'E', 'c'},
    {SYM_UPCE0, 'E', 'c'},         {SYM_UPCE1, 'E', 'c'},           {SYM_ISBT, 'C', 'j'},
    {SYM_BRITISH_POST, 'X', 'B'},  {SYM_CANADIAN_POST, 'X', 'C'},   {SYM_AUSTRALIAN_POST, 'X', 'A'},
    {SYM_IATA, 'R', 'f'},          {SYM_CODABLOCK, 'O', 'q'},       {SYM_JAPANESE_POST, 'X', 'J'},
    {SYM_PLANET, 'X', 'L'},        {SYM_DUTCH_POST, 'X', 'K'},      {SYM_MSI, 'M', 'g'},
    {SYM_TLCODE39, 'L', 'T'},      {SYMBOLOGY_COUNT, 0, 0},
};

// Case counts: 'a' gives 'F' from the Codabar row, while 'A' gives 'X' from the Australian post
// row. 'd' stops at the EAN-8 row and gives 'E', which is also the EAN-13 answer.
char KitLetterToAim(char letter) {
  for (const CodeIdRow* row = kCodeIdMap; row->id != SYMBOLOGY_COUNT; ++row)
    if (row->kit_letter == letter) return row->aim_letter;
  // The closing row is never compared, so a letter of 0 also ends here, as an unknown letter does.
  return 0;
}

}  // namespace kx
