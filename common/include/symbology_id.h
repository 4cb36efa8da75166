/* The symbology numbers of the code reader: they index the library's
 * selection masks, its setup functions and the settings file's sections, and
 * the reader programs' tables. Usable from C and C++. */
#pragma once

typedef enum SymbologyId {
  SYM_AZTEC = 0,
  SYM_AZTEC_MESA = 1,
  SYM_CODABAR = 2,
  SYM_CODE11 = 3,
  SYM_CODE128 = 4,
  SYM_CODE39 = 5,
  SYM_CODE49 = 6,
  SYM_CODE93 = 7,
  SYM_COMPOSITE = 8,
  SYM_DATAMATRIX = 9,
  SYM_EAN8 = 10,
  SYM_EAN13 = 11,
  SYM_INT25 = 12,
  SYM_MAXICODE = 13,
  SYM_MICROPDF = 14,
  SYM_OCR = 15,
  SYM_PDF417 = 16,
  SYM_POSTNET = 17,
  SYM_QR = 18,
  SYM_RSS = 19,
  SYM_UPCA = 20,
  SYM_UPCE0 = 21,
  SYM_UPCE1 = 22,
  SYM_ISBT = 23,
  SYM_BRITISH_POST = 24,
  SYM_CANADIAN_POST = 25,
  SYM_AUSTRALIAN_POST = 26,
  SYM_IATA = 27,
  SYM_CODABLOCK = 28,
  SYM_JAPANESE_POST = 29,
  SYM_PLANET = 30,
  SYM_DUTCH_POST = 31,
  SYM_MSI = 32,
  SYM_TLCODE39 = 33,
  SYMBOLOGY_COUNT = 34
} SymbologyId;
