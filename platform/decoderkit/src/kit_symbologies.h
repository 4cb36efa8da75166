// From what the decoder found to what the kit delivers: which symbology a
// decoded symbol is, whether the kit's settings let it through, and its
// message, code letter and AIM identifier under those settings (check
// characters, start/stop characters, full ASCII, UPC-E expansion, system
// number, add-ons, lengths, the centering window, the 4096-byte cap).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "decode_worker.h"
#include "kit_settings.h"

namespace ce::decoderkit {

struct KitRead {
  int id = -1;          // SymbologyId
  std::string message;  // code page 932, at most kMaxMessageBytes
  char code_letter = 0;
  char aim_letter = 0;
  char aim_modifier = 0;
  int left = 0, top = 0, right = 0, bottom = 0;  // bounds in the frame
};

// The kit's code letter and the AIM letter of a symbology.
char KitLetterOf(int id);
char AimLetterOf(int id);

// What to ask the decoder for under `settings` (DecodedFormat bits and
// request options); 0 formats when nothing the decoder reads is enabled.
std::uint32_t FormatsFor(const KitSettings& settings);
std::uint32_t DecodeOptionsFor(const KitSettings& settings);

// One decoded symbol under the settings; nullopt when they refuse it.
std::optional<KitRead> ApplySettings(const DecodedSymbol& symbol, const KitSettings& settings);

// Every symbol of a frame that the settings let through, each once (a symbol
// also found without its add-on counts once), ordered top to bottom, then
// left to right.
std::vector<KitRead> AcceptedReads(const std::vector<DecodedSymbol>& symbols, const KitSettings& settings);

// The read nearest the frame's centre (the one under the aimer).
const KitRead* NearestCentre(const std::vector<KitRead>& reads, int frame_width, int frame_height);

// Pieces of the rules, exposed for their tests.
bool Code39CheckValid(const std::string& data);
std::optional<std::string> Code39FullAscii(const std::string& data);
bool CodabarCheckValid(const std::string& with_start_stop);
bool Mod10CheckValid(const std::string& digits);
std::string ExpandUpcE(const std::string& upce8);
std::string Gs1FromBracketed(const std::string& text);
// Cuts 932 text to at most `limit` bytes without splitting a double-byte character.
std::string CapCp932(std::string text, std::size_t limit);

}  // namespace ce::decoderkit
