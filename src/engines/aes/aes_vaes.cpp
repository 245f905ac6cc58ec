// The VAES paths (x86 only): AES-NI's rounds on two blocks per YMM register ("vaes") or four
// per ZMM register ("vaes-512"), with short calls and the key set-up on AES-NI.
#include "engines/aes/aes_ni.h"
#include "engines/aes/aes_paths.h"
#include "engines/common/cpu_features.h"

namespace tessaly::aes {
namespace {

// Two blocks per instruction in the YMM registers: eight registers in flight on x86-64 (the
// latency of four cycles at two per cycle), six where i686 has only eight in all.
constexpr std::size_t vaesInterleave = sizeof(void*) == 8 ? 8 : 6;

template <bool Forward>
TESSALY_TARGET_VAES inline __m256i middleRoundWide(__m256i state, __m256i key) {
    return Forward ? _mm256_aesenc_epi128(state, key) : _mm256_aesdec_epi128(state, key);
}
template <bool Forward>
TESSALY_TARGET_VAES inline __m256i lastRoundWide(__m256i state, __m256i key) {
    return Forward ? _mm256_aesenclast_epi128(state, key) : _mm256_aesdeclast_epi128(state, key);
}

template <bool Forward>
TESSALY_TARGET_VAES void cryptBlocksWide(const __m128i* narrowKeys, int rounds, std::uint8_t* blocks,
                                         std::size_t blockCount) {
    alignas(32) __m256i keys[15] = {};  // zeroed for the compiler only: rounds + 1 are filled
    for (int round = 0; round <= rounds; ++round) keys[round] = _mm256_broadcastsi128_si256(narrowKeys[round]);
    auto* data = reinterpret_cast<__m256i*>(blocks);
    std::size_t i = 0;  // in pairs of blocks
    const std::size_t pairs = blockCount / 2;
    for (; i + vaesInterleave <= pairs; i += vaesInterleave) {
        __m256i s[vaesInterleave];
        for (std::size_t b = 0; b < vaesInterleave; ++b)
            s[b] = _mm256_xor_si256(_mm256_loadu_si256(data + i + b), keys[0]);
        for (int round = 1; round < rounds; ++round) {
            const __m256i key = keys[round];
            for (std::size_t b = 0; b < vaesInterleave; ++b) s[b] = middleRoundWide<Forward>(s[b], key);
        }
        for (std::size_t b = 0; b < vaesInterleave; ++b)
            _mm256_storeu_si256(data + i + b, lastRoundWide<Forward>(s[b], keys[rounds]));
    }
    for (; i < pairs; ++i) {
        __m256i s = _mm256_xor_si256(_mm256_loadu_si256(data + i), keys[0]);
        for (int round = 1; round < rounds; ++round) s = middleRoundWide<Forward>(s, keys[round]);
        _mm256_storeu_si256(data + i, lastRoundWide<Forward>(s, keys[rounds]));
    }
    if (blockCount % 2 != 0) {
        auto* last = reinterpret_cast<__m128i*>(blocks) + blockCount - 1;
        __m128i s = _mm_xor_si128(_mm_loadu_si128(last), narrowKeys[0]);
        for (int round = 1; round < rounds; ++round) s = middleRound<Forward>(s, narrowKeys[round]);
        _mm_storeu_si128(last, lastRound<Forward>(s, narrowKeys[rounds]));
    }
    wipeRoundKeys(keys);
    _mm256_zeroupper();
}

// Four blocks per instruction in the ZMM registers. Each round's key is broadcast from the
// narrow schedule as it is used, so no wide copy of it sits on the stack. Four registers in
// flight (sixteen blocks) keep the unit busy, and leave i686 room enough among its eight that
// GCC spills no state; with six it spilled four a round, and the kernel ran at three quarters of
// the rate it has with four. On i686 the YMM kernel, with six pairs in flight, also ran slower.
// The last one to three blocks go through the same instructions under a mask.
constexpr std::size_t vaes512Interleave = 4;

template <bool Forward>
TESSALY_TARGET_VAES512 inline __m512i middleRound512(__m512i state, __m512i key) {
    return Forward ? _mm512_aesenc_epi128(state, key) : _mm512_aesdec_epi128(state, key);
}
template <bool Forward>
TESSALY_TARGET_VAES512 inline __m512i lastRound512(__m512i state, __m512i key) {
    return Forward ? _mm512_aesenclast_epi128(state, key) : _mm512_aesdeclast_epi128(state, key);
}
// (The masked form with every lane set: GCC 12's plain one warns of an undefined operand.)
TESSALY_TARGET_VAES512 inline __m512i roundKey512(const __m128i* keys, int round) {
    return _mm512_maskz_broadcast_i32x4(static_cast<__mmask16>(0xFFFF), _mm_load_si128(keys + round));
}

template <bool Forward>
TESSALY_TARGET_VAES512 void cryptBlocks512(const __m128i* keys, int rounds, std::uint8_t* blocks,
                                           std::size_t blockCount) {
    constexpr std::size_t blocksPerRegister = 4;
    std::size_t i = 0;  // in blocks
    for (; i + vaes512Interleave * blocksPerRegister <= blockCount; i += vaes512Interleave * blocksPerRegister) {
        auto* data = reinterpret_cast<__m512i*>(blocks + i * blockSize);
        __m512i s[vaes512Interleave];
        const __m512i first = roundKey512(keys, 0);
        for (std::size_t b = 0; b < vaes512Interleave; ++b)
            s[b] = _mm512_xor_si512(_mm512_loadu_si512(data + b), first);
        for (int round = 1; round < rounds; ++round) {
            const __m512i key = roundKey512(keys, round);
            for (std::size_t b = 0; b < vaes512Interleave; ++b) s[b] = middleRound512<Forward>(s[b], key);
        }
        const __m512i last = roundKey512(keys, rounds);
        for (std::size_t b = 0; b < vaes512Interleave; ++b)
            _mm512_storeu_si512(data + b, lastRound512<Forward>(s[b], last));
    }
    for (; i < blockCount; i += blocksPerRegister) {
        const std::size_t count = std::min(blockCount - i, blocksPerRegister);
        const auto lanes = static_cast<__mmask8>((1u << 2 * count) - 1);  // two 64-bit lanes a block
        std::uint8_t* data = blocks + i * blockSize;
        __m512i s = _mm512_xor_si512(_mm512_maskz_loadu_epi64(lanes, data), roundKey512(keys, 0));
        for (int round = 1; round < rounds; ++round) s = middleRound512<Forward>(s, roundKey512(keys, round));
        _mm512_mask_storeu_epi64(data, lanes, lastRound512<Forward>(s, roundKey512(keys, rounds)));
    }
    _mm256_zeroupper();
}

// For a short call the narrow kernel is quicker: it skips broadcasting the round keys.
template <bool Forward, KernelNi Wide>
void cryptBlocksWideOrNi(const __m128i* keys, int rounds, std::uint8_t* blocks, std::size_t blockCount) {
    if (blockCount <= shortCallBlocks)
        cryptBlocksNi<Forward>(keys, rounds, blocks, blockCount);
    else
        Wide(keys, rounds, blocks, blockCount);
}

// The AES-NI path whose longer calls go through the wide kernel of each direction.
template <KernelNi WideEncipher, KernelNi WideDecipher>
constexpr Path widePath(const char* name) {
    constexpr KernelNi encipher = cryptBlocksWideOrNi<true, WideEncipher>;
    constexpr KernelNi decipher = cryptBlocksWideOrNi<false, WideDecipher>;
    return {name, setKeyAesNi, cryptBlocksNiPath<encipher, decipher>, keyAndCryptNiPath<encipher, decipher>, true};
}

// Five blocks (a whole register and a tail) through a wide kernel and through AES-NI. An
// emulator may report VAES and compute it wrongly (QEMU 7.2's user mode gives the second block
// of a YMM register the first one's result), so a wide path is taken only where it agrees.
template <KernelNi Wide>
bool agreesWithAesNi() {
    AesEngine engine;
    const std::uint8_t key[16] = {};
    setKeyAesNi(engine, key, Direction::encipher);
    std::uint8_t wide[5 * blockSize], narrow[5 * blockSize];
    for (std::size_t i = 0; i < sizeof wide; ++i) wide[i] = narrow[i] = static_cast<std::uint8_t>(i);
    alignas(16) __m128i keys[15];
    loadRoundKeys(engine.encipherKeys.data(), engine.rounds, keys);
    Wide(keys, engine.rounds, wide, 5);
    cryptBlocksNi<true>(keys, engine.rounds, narrow, 5);
    return std::memcmp(wide, narrow, sizeof wide) == 0;
}

bool hasVaes() {
    const auto& cpu = cpu::features();
    return cpu.aesni && cpu.ssse3 && cpu.sse41 && cpu.vaes;
}

}  // namespace

std::optional<Path> vaesPath() {
    if (!hasVaes() || !agreesWithAesNi<cryptBlocksWide<true>>()) return std::nullopt;
    return widePath<cryptBlocksWide<true>, cryptBlocksWide<false>>("vaes");
}

std::optional<Path> vaes512Path() {
    if (!hasVaes() || !cpu::features().avx512 || !agreesWithAesNi<cryptBlocks512<true>>()) return std::nullopt;
    return widePath<cryptBlocks512<true>, cryptBlocks512<false>>("vaes-512");
}

}  // namespace tessaly::aes
