// Inside the AES engine, x86 only: what the shuffled and the AES-NI paths share, the round
// keys in the instructions' byte order, their wiping, and the two halves of a key expansion
// step.
#pragma once

#include "engines/common/isa.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace tessaly::aes {

// Round keys as bytes in block order, the form the rounds here and the AES-NI instructions
// take, from the schedule's big-endian words.
TESSALY_TARGET_SSSE3 inline void loadRoundKeys(const std::uint32_t* words, int rounds, __m128i* keys) {
    const __m128i wordsToBytes = _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    for (int i = 0; i <= rounds; ++i)
        keys[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(words + 4 * i)), wordsToBytes);
}

// Round keys in vector registers are wiped by vector stores: memset's string store starts
// slowly, and a call on one block costs only a few dozen cycles besides. (A barrier after each
// store, or the compiler makes the loop a memset again.)
template <typename Vector, std::size_t Count>
[[gnu::always_inline]] inline void wipeRoundKeys(Vector (&keys)[Count]) {
    for (Vector& key : keys) {
        key = Vector{};
        __asm__ __volatile__("" : : "r"(&key) : "memory");
    }
}

// A 128- or 256-bit key expanded four words at a time, in block byte order: the next round key
// is the previous one's prefix XOR (three shifted copies) and one word, broadcast: SubWord of
// the last word of `source` (rotated first where Rotate) and the round constant. These two
// halves serve the AES-NI path as well, which takes SubWord from AESENCLAST.
template <bool Rotate>
TESSALY_TARGET_SSSE3 inline __m128i broadcastLastWord(__m128i source) {
    const __m128i lastWord = Rotate ? _mm_setr_epi8(13, 14, 15, 12, 13, 14, 15, 12, 13, 14, 15, 12, 13, 14, 15, 12)
                                    : _mm_setr_epi8(12, 13, 14, 15, 12, 13, 14, 15, 12, 13, 14, 15, 12, 13, 14, 15);
    return _mm_shuffle_epi8(source, lastWord);
}
TESSALY_TARGET_SSSE3 inline __m128i prefixXorWith(__m128i previous, __m128i word) {
    previous = _mm_xor_si128(previous, _mm_slli_si128(previous, 4));
    previous = _mm_xor_si128(previous, _mm_slli_si128(previous, 8));
    // The prefix is ready long before SubWord: one XOR after it, not the two GCC would
    // otherwise put there by reassociating.
    __asm__("" : "+x"(previous));
    return _mm_xor_si128(previous, word);
}

}  // namespace tessaly::aes
