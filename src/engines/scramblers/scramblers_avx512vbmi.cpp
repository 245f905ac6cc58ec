// The AVX-512 VBMI scrambler path (x86 only): the chained XOR by carry-less multiplication,
// the substitution with the table itself in four registers; the unchaining XOR is the AVX2
// path's, which the memory bounds already.
#include "engines/scramblers/scramblers_x86.h"
#include "engines/common/cpu_features.h"
#include "engines/scramblers/scramblers_table.h"

namespace tessaly::scramblers {
namespace {

// Prefix XOR inside each 8-byte word by three shifts; then the words' last bytes, gathered
// into one word, get their own prefix by a carry-less multiply with 0x0101..01 (which XORs
// the word with itself shifted by every whole byte). Shifted one byte up, with the carry
// XORed in, that word holds for each word of the block what the bytes before it come to,
// and its byte 8 is the carry for the next block: the chain from block to block is an XOR
// and a shuffle on one XMM register.
TESSALY_TARGET_AVX512VBMI_CLMUL void chainXorVbmi(std::uint8_t* data, std::size_t length, std::uint8_t seed) {
    // (the masked forms throughout: GCC 12's plain ones read an undefined register)
    constexpr __mmask8 allWords = 0xFF;
    constexpr __mmask64 allBytes = ~__mmask64{0};
    const __m512i wordLastBytes = _mm512_set_epi64(0, 0, 0, 0, 0, 0, 0, 0x3F372F271F170F07);
    const __m512i wordIndex =
        _mm512_set_epi64(0x0707070707070707, 0x0606060606060606, 0x0505050505050505, 0x0404040404040404,
                         0x0303030303030303, 0x0202020202020202, 0x0101010101010101, 0);
    const __m128i everyByte = _mm_set1_epi64x(0x0101010101010101), byte8 = _mm_set1_epi8(8);
    seed = chainXorHead(data, length, seed, 64);
    __m128i carry = _mm_set1_epi8(static_cast<char>(seed));
    std::size_t i = 0;
    for (; i + 64 <= length; i += 64) {
        const __m512i x = _mm512_loadu_si512(data + i);
        __m512i words = _mm512_xor_si512(x, _mm512_maskz_slli_epi64(allWords, x, 8));
        words = _mm512_xor_si512(words, _mm512_maskz_slli_epi64(allWords, words, 16));
        words = _mm512_xor_si512(words, _mm512_maskz_slli_epi64(allWords, words, 32));
        const __m128i lastBytes =
            _mm512_maskz_extracti32x4_epi32(0xF, _mm512_maskz_permutexvar_epi8(allBytes, wordLastBytes, words), 0);
        const __m128i before =
            _mm_xor_si128(_mm_slli_si128(_mm_clmulepi64_si128(lastBytes, everyByte, 0x00), 1), carry);
        _mm512_storeu_si512(
            data + i, _mm512_xor_si512(
                          words, _mm512_maskz_permutexvar_epi8(allBytes, wordIndex, _mm512_castsi128_si512(before))));
        carry = _mm_shuffle_epi8(before, byte8);
    }
    _mm256_zeroupper();
    if (i > 0) seed = data[i - 1];
    chainXorPlain(data + i, length - i, seed);
}

// out = (a << left) | (b >> (8 - left)) per byte, 64 bytes at a time.
struct FunnelAvx512 {
    static constexpr std::size_t width = 64;
    __m128i shiftLeft, shiftRight;
    __m512i highMask, lowMask;
    TESSALY_TARGET_AVX512VBMI_CLMUL explicit FunnelAvx512(unsigned left)
        : shiftLeft(_mm_cvtsi32_si128(static_cast<int>(left))),
          shiftRight(_mm_cvtsi32_si128(static_cast<int>(8 - left))),
          highMask(_mm512_set1_epi8(static_cast<char>(0xFF << left & 0xFF))),
          lowMask(_mm512_set1_epi8(static_cast<char>(0xFF >> (8 - left)))) {}
    TESSALY_TARGET_AVX512VBMI_CLMUL void apply(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b) const {
        const __m512i high = _mm512_and_si512(_mm512_sll_epi16(_mm512_loadu_si512(a), shiftLeft), highMask);
        const __m512i low = _mm512_and_si512(_mm512_srl_epi16(_mm512_loadu_si512(b), shiftRight), lowMask);
        _mm512_storeu_si512(out, _mm512_or_si512(high, low));
    }
};

TESSALY_TARGET_AVX512VBMI_CLMUL void rotateAvx512(std::uint8_t* data, std::size_t length, std::size_t wholeBytes,
                                                  unsigned bits, bool towardsStart) {
    rotateFused<FunnelAvx512>(data, length, wholeBytes, bits, towardsStart);
    _mm256_zeroupper();
}

// Each byte picks its entry from the two 128-entry halves at once (VPERMI2B reads the low
// seven bits of the index), and its top bit chooses between them.
TESSALY_TARGET_AVX512VBMI_CLMUL void substituteVbmi(std::uint8_t* data, std::size_t length, bool inverse) {
    substituteHead(data, length, inverse, 64);
    const std::uint8_t* table = (inverse ? inverseTable : forwardTable).data();
    const __m512i t0 = _mm512_loadu_si512(table), t1 = _mm512_loadu_si512(table + 64);
    const __m512i t2 = _mm512_loadu_si512(table + 128), t3 = _mm512_loadu_si512(table + 192);
    std::size_t i = 0;
    for (; i + 64 <= length; i += 64) {
        const __m512i x = _mm512_loadu_si512(data + i);
        const __m512i low = _mm512_permutex2var_epi8(t0, x, t1);
        const __m512i high = _mm512_permutex2var_epi8(t2, x, t3);
        _mm512_storeu_si512(data + i, _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high));
    }
    _mm256_zeroupper();
    substitutePlain(data + i, length - i, inverse);
}

}  // namespace

std::optional<Path> avx512VbmiPath() {
    const auto& cpu = cpu::features();
    if (!cpu.ssse3 || !cpu.sse41 || !cpu.avx2 || !cpu.avx512vbmi || !cpu.pclmul) return std::nullopt;
    return Path{"avx512vbmi", chainXorVbmi, unchainXorAvx2, rotateAvx512, substituteVbmi};
}

}  // namespace tessaly::scramblers
