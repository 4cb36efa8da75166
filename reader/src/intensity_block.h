// The shared intensity block IMGIntensity (IntensityShare) as this library
// keeps it: mapped at connect, released at disconnect, its two intensity
// words written and read without a lock by the write-then-verify and
// read-twice rules.
#pragma once
#include <cstdint>

namespace kx {

// Maps the block, creating it when no one has (an existing one is opened).
// False, with nothing held, when it cannot be made or mapped, or when the
// block found under the name is not 16 bytes or not this user's alone. A
// block already mapped by this process is kept.
bool OpenIntensityShare();
void CloseIntensityShare();

// Stores the library's illumination into word 0 and aimer into word 1 and
// reads both back: true only when both hold what was stored.
bool WriteIntensityPair();
// Reads words 0 and 1 into the library's pair and reads them again: true only
// when both readings agree.
bool ReadIntensityPair();
// Word 3, the imager kind (call only after a successful ReadIntensityPair).
std::uint32_t ReadImagerKind();

}  // namespace kx
