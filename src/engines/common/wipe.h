// Wiping secrets from memory in a way the optimiser may not drop.
#pragma once

#include "engines/common/isa.h"

#include <cstddef>
#include <cstring>
#include <optional>
#include <span>

namespace tessaly {

// Zeroes n bytes at p. The empty asm statement claims to read the memory, so the stores
// stay even when p is never read again.
inline void wipe(void* p, std::size_t n) {
    std::memset(p, 0, n);
    __asm__ __volatile__("" : : "r"(p) : "memory");
}

template <typename T>
void wipeObject(T& object) {
    wipe(&object, sizeof object);
}

// Zeroes an area as wipe does, but in wider stores where the processor has them: the stack
// scrub of the exports, which runs on every keyed call.
void zeroStackArea(void* area, std::size_t size);

// The ways zeroStackArea stores: "plain" (wipe) always, "avx2" and "avx512" where the processor
// has them; the last runs (see engines/common/paths.h).
namespace zeroing {
struct Path {
    const char* name;
    void (*zero)(void* area, std::size_t size);
};
std::span<const Path> availablePaths();
const Path& activePath();
#if TESSALY_X86
std::optional<Path> avx2Path();    // wipe_avx2.cpp
std::optional<Path> avx512Path();  // wipe_avx512.cpp
#endif
}  // namespace zeroing

}  // namespace tessaly
