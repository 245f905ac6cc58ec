// The portable SHA-256 compression, its 64 rounds unrolled at compile time.
#include "engines/common/bytes.h"
#include "engines/sha256/sha256_paths.h"

#include <utility>

namespace tessaly::sha256 {
namespace {

constexpr std::uint32_t rotateRight(std::uint32_t x, int n) { return x >> n | x << (32 - n); }

// The schedule lives in a 16-word ring: w[t mod 16] holds W[t].
template <int Round>
inline std::uint32_t scheduleWord(std::uint32_t* w) {
    if constexpr (Round >= 16) {
        const std::uint32_t w15 = w[(Round - 15) & 15], w2 = w[(Round - 2) & 15];
        const std::uint32_t s0 = rotateRight(w15, 7) ^ rotateRight(w15, 18) ^ (w15 >> 3);
        const std::uint32_t s1 = rotateRight(w2, 17) ^ rotateRight(w2, 19) ^ (w2 >> 10);
        w[Round & 15] += s0 + w[(Round - 7) & 15] + s1;
    }
    return w[Round & 15];
}

// One round with the eight working variables renamed instead of moved: round t treats
// v[(8 - t) mod 8] as a, v[(9 - t) mod 8] as b, and so on.
template <int Round>
inline void shaRound(std::uint32_t* v, std::uint32_t* w) {
    std::uint32_t& a = v[(8 - Round % 8) % 8];
    std::uint32_t& b = v[(9 - Round % 8) % 8];
    std::uint32_t& c = v[(10 - Round % 8) % 8];
    std::uint32_t& d = v[(11 - Round % 8) % 8];
    std::uint32_t& e = v[(12 - Round % 8) % 8];
    std::uint32_t& f = v[(13 - Round % 8) % 8];
    std::uint32_t& g = v[(14 - Round % 8) % 8];
    std::uint32_t& h = v[(15 - Round % 8) % 8];
    const std::uint32_t sigma1 = rotateRight(e, 6) ^ rotateRight(e, 11) ^ rotateRight(e, 25);
    const std::uint32_t choose = g ^ (e & (f ^ g));
    const std::uint32_t t1 = h + sigma1 + choose + roundConstants[Round] + scheduleWord<Round>(w);
    const std::uint32_t sigma0 = rotateRight(a, 2) ^ rotateRight(a, 13) ^ rotateRight(a, 22);
    const std::uint32_t majority = (a & b) | (c & (a | b));
    d += t1;
    h = t1 + sigma0 + majority;
}

template <std::size_t... Rounds>
inline void allRounds(std::uint32_t* v, std::uint32_t* w, std::index_sequence<Rounds...>) {
    (shaRound<Rounds>(v, w), ...);
}

void compressPortable(std::array<std::uint32_t, 8>& state, const std::uint8_t* blocks, std::size_t blockCount) {
    for (; blockCount > 0; --blockCount, blocks += blockSize) {
        std::uint32_t w[16];
        for (int i = 0; i < 16; ++i) w[i] = load32_be(blocks + 4 * i);
        std::uint32_t v[8];
        for (int i = 0; i < 8; ++i) v[i] = state[i];
        allRounds(v, w, std::make_index_sequence<64>{});
        for (int i = 0; i < 8; ++i) state[i] += v[i];
    }
}

}  // namespace

std::optional<Path> portablePath() { return Path{"portable", compressPortable}; }

}  // namespace tessaly::sha256
