// The entry every fuzz target defines: one input, whatever its bytes. The
// libFuzzer build calls it with generated inputs; the ordinary build links it
// with replay_main.cpp, which feeds it every file of the target's corpus.
#pragma once
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
