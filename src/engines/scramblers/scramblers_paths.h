// Inside the scrambler engine: the plain loops, which the vector paths run on the bytes they
// leave, and the offer of each path's file, which scramblers.cpp lists (see
// engines/common/paths.h).
#pragma once

#include "engines/common/isa.h"
#include "engines/scramblers/scramblers.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tessaly::scramblers {

// scramblers_plain.cpp
void chainXorPlain(std::uint8_t* data, std::size_t length, std::uint8_t seed);
void unchainXorPlain(std::uint8_t* data, std::size_t length, std::uint8_t seed);
void rotatePlain(std::uint8_t* data, std::size_t length, std::size_t wholeBytes, unsigned bits, bool towardsStart);
void substitutePlain(std::uint8_t* data, std::size_t length, bool inverse);

// Each returns its path, or nothing where this processor lacks what the path needs.
std::optional<Path> plainPath();  // scramblers_plain.cpp
#if TESSALY_X86
std::optional<Path> sse41Path();       // scramblers_sse41.cpp
std::optional<Path> avx2Path();        // scramblers_avx2.cpp
std::optional<Path> avx512VbmiPath();  // scramblers_avx512vbmi.cpp
#endif
#if TESSALY_ARM64
std::optional<Path> neonPath();  // scramblers_neon.cpp
#endif

}  // namespace tessaly::scramblers
