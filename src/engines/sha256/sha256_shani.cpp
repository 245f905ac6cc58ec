// The SHA-256 compression on the SHA extensions (x86 only).
#include "engines/common/cpu_features.h"
#include "engines/sha256/sha256_paths.h"

#include <immintrin.h>

#include <utility>

namespace tessaly::sha256 {
namespace {

// Four rounds, group g (rounds 4g..4g+3), with the message schedule held as four vectors of
// four words, m[g mod 4] holding W[4g..4g+3]. While the rounds run, the schedule for later
// groups is advanced: msg2 completes group g + 1, msg1 starts group g + 3.
template <int Group>
TESSALY_TARGET_SHANI inline void fourRounds(__m128i& abef, __m128i& cdgh, __m128i* m) {
    __m128i& current = m[Group % 4];
    const __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(&roundConstants[4 * Group]));
    __m128i words = _mm_add_epi32(current, k);
    cdgh = _mm_sha256rnds2_epu32(cdgh, abef, words);
    if constexpr (Group >= 3 && Group <= 14) {
        __m128i& next = m[(Group + 1) % 4];
        next = _mm_add_epi32(next, _mm_alignr_epi8(current, m[(Group + 3) % 4], 4));
        next = _mm_sha256msg2_epu32(next, current);
    }
    words = _mm_shuffle_epi32(words, 0x0E);
    abef = _mm_sha256rnds2_epu32(abef, cdgh, words);
    if constexpr (Group >= 1 && Group <= 12) {
        __m128i& later = m[(Group + 3) % 4];
        later = _mm_sha256msg1_epu32(later, current);
    }
}

template <std::size_t... Groups>
TESSALY_TARGET_SHANI inline void allGroups(__m128i& abef, __m128i& cdgh, __m128i* m, std::index_sequence<Groups...>) {
    (fourRounds<Groups>(abef, cdgh, m), ...);
}

TESSALY_TARGET_SHANI void compressShaNi(std::array<std::uint32_t, 8>& state, const std::uint8_t* blocks,
                                        std::size_t blockCount) {
    // The instructions keep the state as (a, b, e, f) and (c, d, g, h), high word first.
    const __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
    const __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    const __m128i bigEndianWords = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);

    for (; blockCount > 0; --blockCount, blocks += blockSize) {
        // The state at the block's start waits in memory, so that the working state can stay
        // in registers from block to block: with eight XMM registers (i686) the compiler kept it
        // in memory instead, and every block began by reloading what the last one had just
        // stored, on the chain of dependent rounds.
        alignas(16) __m128i before[2] = {abef, cdgh};
        __asm__ __volatile__("" : : "r"(before) : "memory");
        __m128i m[4];
        for (int i = 0; i < 4; ++i)
            m[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)), bigEndianWords);
        allGroups(abef, cdgh, m, std::make_index_sequence<16>{});
        abef = _mm_add_epi32(abef, before[0]);
        cdgh = _mm_add_epi32(cdgh, before[1]);
    }

    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), _mm_alignr_epi8(dchg, feba, 8));
}

}  // namespace

std::optional<Path> shaNiPath() {
    const auto& cpu = cpu::features();
    if (!cpu.sha || !cpu.sse41 || !cpu.ssse3) return std::nullopt;
    return Path{"sha-ni", compressShaNi};
}

}  // namespace tessaly::sha256
