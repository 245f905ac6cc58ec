// Inside the AES engine, x86 only: the AES-NI kernel (six blocks interleaved) and its key
// expansion, and the adaptors that make a path of kernels. The VAES paths run their short
// calls and their key set-up here too.
#pragma once

#include "engines/aes/aes.h"
#include "engines/aes/aes_circuit.h"
#include "engines/aes/aes_x86.h"

#include <cstring>
#include <span>

namespace tessaly::aes {

// Six blocks in flight: six states and one round key fit the eight XMM registers of i686.
inline constexpr std::size_t interleave = 6;

template <bool Forward>
TESSALY_TARGET_AESNI inline __m128i middleRound(__m128i state, __m128i key) {
    return Forward ? _mm_aesenc_si128(state, key) : _mm_aesdec_si128(state, key);
}
template <bool Forward>
TESSALY_TARGET_AESNI inline __m128i lastRound(__m128i state, __m128i key) {
    return Forward ? _mm_aesenclast_si128(state, key) : _mm_aesdeclast_si128(state, key);
}

// keys: the round keys of the direction, in use order.
template <bool Forward>
TESSALY_TARGET_AESNI void cryptBlocksNi(const __m128i* keys, int rounds, std::uint8_t* blocks, std::size_t blockCount) {
    auto* data = reinterpret_cast<__m128i*>(blocks);
    std::size_t i = 0;
    for (; i + interleave <= blockCount; i += interleave) {
        __m128i s[interleave];
        for (std::size_t b = 0; b < interleave; ++b) s[b] = _mm_xor_si128(_mm_loadu_si128(data + i + b), keys[0]);
        for (int round = 1; round < rounds; ++round) {
            const __m128i key = keys[round];
            for (std::size_t b = 0; b < interleave; ++b) s[b] = middleRound<Forward>(s[b], key);
        }
        for (std::size_t b = 0; b < interleave; ++b)
            _mm_storeu_si128(data + i + b, lastRound<Forward>(s[b], keys[rounds]));
    }
    for (; i < blockCount; ++i) {
        __m128i s = _mm_xor_si128(_mm_loadu_si128(data + i), keys[0]);
        for (int round = 1; round < rounds; ++round) s = middleRound<Forward>(s, keys[round]);
        _mm_storeu_si128(data + i, lastRound<Forward>(s, keys[rounds]));
    }
}

// SubWord by AESENCLAST on a register whose four columns are equal: ShiftRows then moves
// nothing, so the instruction is SubBytes and the XOR with its key operand. AESKEYGENASSIST
// computes the same, but is microcoded on many processors (on the Xeon of our benchmarks a
// key set-up with it took three times as long), and it sits on the key set-up's critical
// path. The instructions take the schedule's words as bytes in order.

// The next round key of a 128- or 256-bit key (see broadcastLastWord and prefixXorWith).
template <bool Rotate>
TESSALY_TARGET_AESNI inline __m128i nextRoundKey(__m128i previous, __m128i source, int roundConstant) {
    return prefixXorWith(previous,
                         _mm_aesenclast_si128(broadcastLastWord<Rotate>(source), _mm_set1_epi32(roundConstant)));
}

template <int Round>
TESSALY_TARGET_AESNI inline void expand128(__m128i* keys) {
    if constexpr (Round <= 10) {
        constexpr int roundConstant = static_cast<int>(roundConstants[Round - 1] >> 24);
        keys[Round] = nextRoundKey<true>(keys[Round - 1], keys[Round - 1], roundConstant);
        expand128<Round + 1>(keys);
    }
}

// Round keys 2i and 2i + 1 of a 256-bit key: RotWord and SubWord with the constant, then
// SubWord alone.
template <int Pair>
TESSALY_TARGET_AESNI inline void expand256(__m128i* keys) {
    if constexpr (Pair <= 7) {
        constexpr int roundConstant = static_cast<int>(roundConstants[Pair - 1] >> 24);
        keys[2 * Pair] = nextRoundKey<true>(keys[2 * Pair - 2], keys[2 * Pair - 1], roundConstant);
        if constexpr (Pair < 7) keys[2 * Pair + 1] = nextRoundKey<false>(keys[2 * Pair - 1], keys[2 * Pair], 0);
        expand256<Pair + 1>(keys);
    }
}

// A 192-bit key six words at a time: four in `quad`, two in the low half of `pair`. The pair's
// second word is the one RotWord and SubWord take. The next quad is the prefix XOR of the last
// one and that word, broadcast; the next pair is its own prefix XOR and the new quad's last
// word, broadcast. (The pair's upper half carries words no round key reads.)
TESSALY_TARGET_AESNI inline void nextSixWords(__m128i& quad, __m128i& pair, int roundConstant) {
    const __m128i secondWordRotated = _mm_setr_epi8(5, 6, 7, 4, 5, 6, 7, 4, 5, 6, 7, 4, 5, 6, 7, 4);
    quad = prefixXorWith(
        quad, _mm_aesenclast_si128(_mm_shuffle_epi8(pair, secondWordRotated), _mm_set1_epi32(roundConstant)));
    pair = _mm_xor_si128(_mm_xor_si128(pair, _mm_slli_si128(pair, 4)), _mm_shuffle_epi32(quad, 0xFF));
}

// Round keys 3n + 1 to 3n + 3 of a 192-bit key from steps 2n + 1 and 2n + 2: the words run on
// across round keys, so two steps' twelve words make three of them.
template <int N>
TESSALY_TARGET_AESNI inline void expand192(__m128i* keys, __m128i quad, __m128i pair) {
    if constexpr (N < 4) {
        const __m128i previousPair = pair;
        nextSixWords(quad, pair, static_cast<int>(roundConstants[2 * N] >> 24));
        keys[3 * N + 1] = _mm_unpacklo_epi64(previousPair, quad);
        keys[3 * N + 2] = _mm_alignr_epi8(pair, quad, 8);
        nextSixWords(quad, pair, static_cast<int>(roundConstants[2 * N + 1] >> 24));
        keys[3 * N + 3] = quad;
        expand192<N + 1>(keys, quad, pair);
    }
}

// The schedule as the engine keeps it (big-endian words) from the instructions' round keys.
TESSALY_TARGET_AESNI inline void storeRoundKeys(const __m128i* keys, int rounds, std::uint32_t* words) {
    const __m128i bytesToWords = _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    for (int i = 0; i <= rounds; ++i)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(words + 4 * i), _mm_shuffle_epi8(keys[i], bytesToWords));
}

// Equivalent inverse cipher, in place: the round keys reversed, the inner ones through AESIMC.
TESSALY_TARGET_AESNI inline void invertRoundKeys(__m128i* keys, int rounds) {
    for (int low = 0, high = rounds; low < high; ++low, --high) std::swap(keys[low], keys[high]);
    for (int round = 1; round < rounds; ++round) keys[round] = _mm_aesimc_si128(keys[round]);
}

// The round keys of the direction `use`, in the instructions' form and use order; 0 for a key
// of another size, else the number of rounds.
TESSALY_TARGET_AESNI inline int roundKeysNi(const std::uint8_t* key, std::size_t keySize, Direction use,
                                            __m128i (&keys)[15]) {
    int rounds = 0;
    if (keySize == 16) {
        rounds = 10;
        keys[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
        expand128<1>(keys);
    } else if (keySize == 32) {
        rounds = 14;
        keys[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
        keys[1] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key + 16));
        expand256<1>(keys);
    } else if (keySize == 24) {
        rounds = 12;
        keys[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
        expand192<0>(keys, keys[0], _mm_loadl_epi64(reinterpret_cast<const __m128i*>(key + 16)));
    } else {
        return 0;
    }
    if (use == Direction::decipher) invertRoundKeys(keys, rounds);
    return rounds;
}

TESSALY_TARGET_AESNI inline bool setKeyAesNi(AesEngine& engine, std::span<const std::uint8_t> key, Direction use) {
    alignas(16) __m128i keys[15];
    engine.rounds = roundKeysNi(key.data(), key.size(), Direction::encipher, keys);
    if (engine.rounds == 0) return false;
    storeRoundKeys(keys, engine.rounds, engine.encipherKeys.data());
    if (use == Direction::decipher) {
        invertRoundKeys(keys, engine.rounds);
        storeRoundKeys(keys, engine.rounds, engine.decipherKeys.data());
    }
    wipeRoundKeys(keys);
    return true;
}

// A kernel over round keys in the instructions' form, for one direction.
using KernelNi = void (*)(const __m128i* keys, int rounds, std::uint8_t* blocks, std::size_t blockCount);

// An AES-NI path's BlocksFunction and KeyAndCryptFunction over its kernels: the first takes
// the round keys from the engine's words, the second expands them in the call.
template <KernelNi Encipher, KernelNi Decipher>
TESSALY_TARGET_AESNI void cryptBlocksNiPath(const AesEngine& context, std::uint8_t* blocks, std::size_t blockCount,
                                            Direction direction) {
    const bool forward = direction == Direction::encipher;
    alignas(16) __m128i keys[15];
    loadRoundKeys(forward ? context.encipherKeys.data() : context.decipherKeys.data(), context.rounds, keys);
    (forward ? Encipher : Decipher)(keys, context.rounds, blocks, blockCount);
    wipeRoundKeys(keys);
}

template <KernelNi Encipher, KernelNi Decipher>
TESSALY_TARGET_AESNI bool keyAndCryptNiPath(const std::uint8_t* key, std::size_t keySize, Direction direction,
                                            std::uint8_t* blocks, std::size_t blockCount, std::uint8_t* more,
                                            std::size_t moreCount) {
    const KernelNi kernel = direction == Direction::encipher ? Encipher : Decipher;
    alignas(16) __m128i keys[15];
    const int rounds = roundKeysNi(key, keySize, direction, keys);
    if (rounds != 0) {
        kernel(keys, rounds, blocks, blockCount);
        if (moreCount != 0) kernel(keys, rounds, more, moreCount);
    }
    wipeRoundKeys(keys);
    return rounds != 0;
}

}  // namespace tessaly::aes
