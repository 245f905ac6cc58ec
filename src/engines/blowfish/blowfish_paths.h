// Inside the Blowfish engine: the round function every path computes, and the offer of each
// path's file, which blowfish.cpp lists (see engines/common/paths.h).
#pragma once

#include "engines/blowfish/blowfish.h"
#include "engines/common/isa.h"

#include <optional>

namespace tessaly::blowfish {

// F with S0 chosen by the least significant byte: the library's order, not the published one.
inline std::uint32_t roundFunction(const BlowfishEngine& engine, std::uint32_t x) {
    return ((engine.s[0][x & 0xFF] + engine.s[1][(x >> 8) & 0xFF]) ^ engine.s[2][(x >> 16) & 0xFF]) +
           engine.s[3][x >> 24];
}

// Each returns its path, or nothing where this processor lacks what the path needs.
Path plainPath();  // blowfish_plain.cpp
#if TESSALY_X86
std::optional<Path> avx512GatherPath();  // blowfish_avx512.cpp
#endif

}  // namespace tessaly::blowfish
