// The scrambler engine's registry: its paths in order, the plain one first and the fastest
// last, and the scramblers, which run the last (see engines/common/paths.h). Each path lives
// in a file of its own: scramblers_plain.cpp, scramblers_sse41.cpp, scramblers_avx2.cpp,
// scramblers_avx512vbmi.cpp and scramblers_neon.cpp.
#include "engines/scramblers/scramblers.h"

#include "engines/common/paths.h"
#include "engines/scramblers/scramblers_paths.h"

namespace tessaly::scramblers {
namespace {

const cpu::PathList<Path, 4>& paths() {
    static const cpu::PathList<Path, 4> list = [] {
        cpu::PathList<Path, 4> list;
        list.offer(plainPath());
#if TESSALY_X86
        list.offer(sse41Path());
        list.offer(avx2Path());
        list.offer(avx512VbmiPath());
#endif
#if TESSALY_ARM64
        list.offer(neonPath());
#endif
        return list;
    }();
    return list;
}

}  // namespace

std::span<const Path> availablePaths() { return paths().all(); }

const Path& activePath() { return paths().active(); }

void chainXor(std::uint8_t* data, std::size_t length, std::uint8_t seed) { activePath().chainXor(data, length, seed); }

void unchainXor(std::uint8_t* data, std::size_t length, std::uint8_t seed) {
    activePath().unchainXor(data, length, seed);
}

// Whole bytes first, then the remaining bits; a whole-byte part beyond the length is taken
// modulo the length, so the result is the rotation by count mod (8 * length).
void rotateBits(std::uint8_t* data, std::size_t length, unsigned count, bool towardsStart) {
    if (length == 0) return;
    const std::size_t wholeBytes = (count & 0xFF) / 8 % length;
    const unsigned bits = count % 8;
    if (wholeBytes > 0 || bits > 0) activePath().rotate(data, length, wholeBytes, bits, towardsStart);
}

void substitute(std::uint8_t* data, std::size_t length, bool inverse) {
    activePath().substitute(data, length, inverse);
}

}  // namespace tessaly::scramblers
