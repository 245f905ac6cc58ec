// The AVX-512 VBMI Base64 path (x86 only): sixty-four characters at a time, and the SSSE3 path
// for what is left.
#include "engines/base64/base64_paths.h"
#include "engines/common/cpu_features.h"

namespace tessaly::base64 {
namespace {

// Where each of the 48 bytes of sixteen groups sits among the groups' 32-bit lanes, each
// holding its 24 bits least significant byte first.
constexpr std::array<std::uint8_t, 64> vbmiGather = [] {
    std::array<std::uint8_t, 64> to{};
    for (std::uint8_t group = 0; group < 16; ++group)
        for (std::uint8_t byte = 0; byte < 3; ++byte)
            to[3 * group + byte] = static_cast<std::uint8_t>(4 * group + 2 - byte);
    return to;
}();

// Each 32-bit lane of sixteen groups takes the group's bytes b1 b0 b2 b1, so that each of its
// four 6-bit fields lies whole in the lane, for VPMULTISHIFTQB to pick out.
constexpr std::array<std::uint8_t, 64> vbmiSpread = [] {
    std::array<std::uint8_t, 64> from{};
    for (std::uint8_t group = 0; group < 16; ++group) {
        const std::uint8_t b0 = static_cast<std::uint8_t>(3 * group);
        from[4 * group] = static_cast<std::uint8_t>(b0 + 1);
        from[4 * group + 1] = b0;
        from[4 * group + 2] = static_cast<std::uint8_t>(b0 + 2);
        from[4 * group + 3] = static_cast<std::uint8_t>(b0 + 1);
    }
    return from;
}();

// Forty-eight bytes to sixty-four characters: the fields of lane b1 b0 b2 b1 (as a
// little-endian word) start at bits 10, 4, 22 and 16, and the alphabet is a VPERMB table.
TESSALY_TARGET_AVX512VBMI std::size_t encodeVbmi(std::span<const std::uint8_t> input, std::uint8_t* output) {
    const std::uint8_t* in = input.data();
    const __m512i spread = _mm512_loadu_si512(vbmiSpread.data());
    const __m512i fieldStarts = _mm512_set1_epi64(0x3036242A1016040A);
    const __m512i characters = _mm512_loadu_si512(alphabet);
    std::size_t i = 0;
    for (; i + 64 <= input.size(); i += 48) {
        const __m512i bytes = _mm512_loadu_si512(in + i);
        const __m512i lanes = _mm512_permutex2var_epi8(bytes, spread, bytes);
        // (Zero-masked: GCC 12's plain intrinsic starts from an undefined vector and warns.)
        const __m512i values = _mm512_maskz_multishift_epi64_epi8(~__mmask64{0}, fieldStarts, lanes);
        _mm512_storeu_si512(output + i / 3 * 4, _mm512_permutex2var_epi8(characters, values, characters));
    }
    _mm256_zeroupper();
    return encodeTail(input, encodeBlocksSsse3(input, i, output), output);
}

// The decoding table's first 128 entries in two registers, which VPERMI2B indexes by a
// character's low seven bits. A character outside the alphabet (255 in the table) or above
// 127 leaves bit 7 set in (value | character), and its block goes group by group through the
// tables path, which applies the exact rules. The stores write the block's 48 bytes and
// nothing past them, so in place they stay behind the characters still to be read.
TESSALY_TARGET_AVX512VBMI std::size_t decodeVbmi(std::span<const std::uint8_t> input, std::uint8_t* output) {
    const std::uint8_t* in = input.data();
    const std::size_t end = input.size() / 4 * 4;
    const __m512i tableLow = _mm512_loadu_si512(decodingTable.data());
    const __m512i tableHigh = _mm512_loadu_si512(decodingTable.data() + 64);
    const __m512i pairWeights = _mm512_set1_epi32(0x01400140);  // v0 * 64 + v1
    const __m512i wordWeights = _mm512_set1_epi32(0x00011000);  // w0 * 4096 + w1
    const __m512i gather = _mm512_loadu_si512(vbmiGather.data());
    std::size_t p = 0;
    std::size_t written = 0;
    for (; p + 64 <= end; p += 64) {
        const __m512i chars = _mm512_loadu_si512(in + p);
        const __m512i values = _mm512_permutex2var_epi8(tableLow, chars, tableHigh);
        // Tested in the mask register: i686 has no 64-bit general register to move it to.
        const __mmask64 outside = _mm512_movepi8_mask(_mm512_or_si512(values, chars));
        if (!_kortestz_mask64_u8(outside, outside)) {
            written = decodeGroupsTables(in, p, p + 64, output, written);
            continue;
        }
        const __m512i words = _mm512_maddubs_epi16(values, pairWeights);
        const __m512i groups = _mm512_madd_epi16(words, wordWeights);
        // (VPERMT2B with every index below 64, and zero-masked extracts: GCC 12's plain VPERMB
        // and extract intrinsics start from an undefined vector and warn.)
        const __m512i bytes = _mm512_permutex2var_epi8(groups, gather, groups);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(output + written),
                            _mm512_maskz_extracti64x4_epi64(0xF, bytes, 0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(output + written + 32),
                         _mm512_maskz_extracti32x4_epi32(0xF, bytes, 2));
        written += 48;
    }
    _mm256_zeroupper();
    p = decodeBlocksSsse3(in, p, end, output, written);
    return decodeGroupsTables(in, p, end, output, written);
}

}  // namespace

std::optional<Path> avx512VbmiPath() {
    if (!cpu::features().avx2 || !cpu::features().avx512vbmi) return std::nullopt;
    return Path{"avx512vbmi", encodeVbmi, decodeVbmi};
}

}  // namespace tessaly::base64
