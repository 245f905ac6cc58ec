// The AVX-512 Blowfish path (x86 only): sixteen blocks a register, their halves split into
// one register of left halves and one of right halves, and each round's four S-box reads done
// by four gathers of sixteen words.
#include "engines/blowfish/blowfish_paths.h"

#include "engines/common/cpu_features.h"

#include <immintrin.h>

namespace tessaly::blowfish {
namespace {

// Sixteen words of one S-box. Gathering into zeroes, not into whatever the register held,
// keeps the gather from waiting on that register's last writer.
TESSALY_TARGET_AVX512BW inline __m512i gather(const std::array<std::uint32_t, 256>& box, __m512i index) {
    return _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), 0xFFFF, index, box.data(), 4);
}

// Byte `Byte` of each word, as a word: one shuffle in place of a shift and a mask.
template <int Byte>
TESSALY_TARGET_AVX512BW inline __m512i byteOfEachWord(__m512i x) {
    // The other three bytes of each word from an index with its top bit set: zero.
    constexpr int zeroAbove = static_cast<int>(0x80808000u);
    const __m512i pick =
        _mm512_set4_epi32(zeroAbove | (12 + Byte), zeroAbove | (8 + Byte), zeroAbove | (4 + Byte), zeroAbove | Byte);
    return _mm512_shuffle_epi8(x, pick);
}

// F, S0 by the least significant byte as in roundFunction.
TESSALY_TARGET_AVX512BW inline __m512i roundFunctionWide(const BlowfishEngine& engine, __m512i x) {
    const __m512i s0 = gather(engine.s[0], byteOfEachWord<0>(x));
    const __m512i s1 = gather(engine.s[1], byteOfEachWord<1>(x));
    const __m512i s2 = gather(engine.s[2], byteOfEachWord<2>(x));
    const __m512i s3 = gather(engine.s[3], byteOfEachWord<3>(x));
    return _mm512_add_epi32(_mm512_xor_si512(_mm512_add_epi32(s0, s1), s2), s3);
}

// Sixteen blocks are 128 bytes, two registers of eight blocks each; each block's first word is
// its left half, read least significant byte first as x86 loads it: the library's order.
struct Halves {
    __m512i left, right;
};

TESSALY_TARGET_AVX512BW inline Halves split(__m512i low, __m512i high) {
    const __m512i evenWords = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i oddWords = _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
    return {_mm512_permutex2var_epi32(low, evenWords, high), _mm512_permutex2var_epi32(low, oddWords, high)};
}

TESSALY_TARGET_AVX512BW inline void join(__m512i left, __m512i right, __m512i& low, __m512i& high) {
    const __m512i firstEight = _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const __m512i lastEight = _mm512_setr_epi32(8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    low = _mm512_permutex2var_epi32(left, firstEight, right);
    high = _mm512_permutex2var_epi32(left, lastEight, right);
}

// Groups of sixteen blocks go through the rounds side by side: a gather's latency is long,
// and two groups keep the load ports fed where one left them waiting (our Xeon: 620-660 MB/s
// with two or three, 480-520 with one; i686 alike, though its eight registers spill some).
template <bool Forward, std::size_t Groups>
TESSALY_TARGET_AVX512BW inline void transformGroups(const BlowfishEngine& engine, Halves* h) {
    for (int i = 0; i < 16; i += 2) {
        const __m512i first = _mm512_set1_epi32(static_cast<int>(engine.p[Forward ? i : 17 - i]));
        const __m512i second = _mm512_set1_epi32(static_cast<int>(engine.p[Forward ? i + 1 : 16 - i]));
        for (std::size_t g = 0; g < Groups; ++g) {
            h[g].left = _mm512_xor_si512(h[g].left, first);
            h[g].right = _mm512_xor_si512(h[g].right, _mm512_xor_si512(roundFunctionWide(engine, h[g].left), second));
        }
        for (std::size_t g = 0; g < Groups; ++g)
            h[g].left = _mm512_xor_si512(h[g].left, roundFunctionWide(engine, h[g].right));
    }
    // The last exchange undone: the right half leaves as the left.
    const __m512i lastLeft = _mm512_set1_epi32(static_cast<int>(engine.p[Forward ? 17 : 0]));
    const __m512i lastRight = _mm512_set1_epi32(static_cast<int>(engine.p[Forward ? 16 : 1]));
    for (std::size_t g = 0; g < Groups; ++g)
        h[g] = {_mm512_xor_si512(h[g].right, lastLeft), _mm512_xor_si512(h[g].left, lastRight)};
}

constexpr std::size_t groupBlocks = 16;
constexpr std::size_t groupsInFlight = 2;

template <bool Forward>
TESSALY_TARGET_AVX512BW void transformAll(const BlowfishEngine& engine, std::uint8_t* blocks, std::size_t blockCount) {
    std::size_t i = 0;
    for (; i + groupsInFlight * groupBlocks <= blockCount; i += groupsInFlight * groupBlocks) {
        std::uint8_t* at = blocks + blockSize * i;
        Halves h[groupsInFlight];
        for (std::size_t g = 0; g < groupsInFlight; ++g)
            h[g] = split(_mm512_loadu_si512(at + 128 * g), _mm512_loadu_si512(at + 128 * g + 64));
        transformGroups<Forward, groupsInFlight>(engine, h);
        for (std::size_t g = 0; g < groupsInFlight; ++g) {
            __m512i low, high;
            join(h[g].left, h[g].right, low, high);
            _mm512_storeu_si512(at + 128 * g, low);
            _mm512_storeu_si512(at + 128 * g + 64, high);
        }
    }
    // The rest, up to sixteen blocks at a time, under masks: a masked lane is neither read nor
    // written, so nothing past the last block is touched.
    for (; i < blockCount; i += groupBlocks) {
        const std::size_t words = 2 * (blockCount - i < groupBlocks ? blockCount - i : groupBlocks);
        const std::uint32_t wordMask = words == 32 ? 0xFFFFFFFF : (std::uint32_t{1} << words) - 1;
        const auto lowMask = static_cast<__mmask16>(wordMask), highMask = static_cast<__mmask16>(wordMask >> 16);
        std::uint8_t* at = blocks + blockSize * i;
        Halves h[1] = {split(_mm512_maskz_loadu_epi32(lowMask, at), _mm512_maskz_loadu_epi32(highMask, at + 64))};
        transformGroups<Forward, 1>(engine, h);
        __m512i low, high;
        join(h[0].left, h[0].right, low, high);
        _mm512_mask_storeu_epi32(at, lowMask, low);
        _mm512_mask_storeu_epi32(at + 64, highMask, high);
    }
    _mm256_zeroupper();
}

}  // namespace

std::optional<Path> avx512GatherPath() {
    if (!cpu::features().fastGathers) return std::nullopt;
    return Path{"avx512-gather", transformAll<true>, transformAll<false>};
}

}  // namespace tessaly::blowfish
