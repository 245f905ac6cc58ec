// The AVX2 Base64 path (x86 only): thirty-two characters at a time, each 128-bit half as the
// SSSE3 path does, and the SSSE3 path for what is left.
#include "engines/base64/base64_paths.h"
#include "engines/common/cpu_features.h"

namespace tessaly::base64 {
namespace {

TESSALY_TARGET_AVX2 __m256i broadcastTable(const std::array<std::uint8_t, 16>& table) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data())));
}

TESSALY_TARGET_AVX2 std::size_t encodeAvx2(std::span<const std::uint8_t> input, std::uint8_t* output) {
    const std::uint8_t* in = input.data();
    const __m256i spread = _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10, 1, 0, 2, 1, 4, 3, 5, 4,
                                            7, 6, 8, 7, 10, 9, 11, 10);
    const __m256i fieldsAC = _mm256_set1_epi32(0x0FC0FC00);
    const __m256i shiftAC = _mm256_set1_epi32(0x04000040);
    const __m256i fieldsBD = _mm256_set1_epi32(0x003F03F0);
    const __m256i shiftBD = _mm256_set1_epi32(0x01000010);
    const __m256i offsets = broadcastTable(characterOffsets);
    std::size_t i = 0;
    // Twelve bytes from each of two 16-byte loads, the second 12 bytes on.
    for (; i + 28 <= input.size(); i += 24) {
        const __m256i bytes =
            _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i))),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 12)), 1);
        const __m256i lanes = _mm256_shuffle_epi8(bytes, spread);
        const __m256i ac = _mm256_mulhi_epu16(_mm256_and_si256(lanes, fieldsAC), shiftAC);
        const __m256i bd = _mm256_mullo_epi16(_mm256_and_si256(lanes, fieldsBD), shiftBD);
        const __m256i values = _mm256_or_si256(ac, bd);
        __m256i cls = _mm256_subs_epu8(values, _mm256_set1_epi8(51));
        const __m256i upper = _mm256_cmpgt_epi8(_mm256_set1_epi8(26), values);
        cls = _mm256_or_si256(cls, _mm256_and_si256(upper, _mm256_set1_epi8(13)));
        const __m256i chars = _mm256_add_epi8(values, _mm256_shuffle_epi8(offsets, cls));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(output + i / 3 * 4), chars);
    }
    _mm256_zeroupper();
    return encodeTail(input, encodeBlocksSsse3(input, i, output), output);
}

TESSALY_TARGET_AVX2 std::size_t decodeAvx2(std::span<const std::uint8_t> input, std::uint8_t* output) {
    const std::uint8_t* in = input.data();
    const std::size_t end = input.size() / 4 * 4;
    const __m256i highClass = broadcastTable(nibbleTables.highNibbleClass);
    const __m256i lowMask = broadcastTable(nibbleTables.lowNibbleMask);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i valueOffsets = broadcastTable(characterToValueOffsets);
    const __m256i slash = _mm256_set1_epi8('/');
    const __m256i pairWeights = _mm256_set1_epi32(0x01400140);
    const __m256i wordWeights = _mm256_set1_epi32(0x00011000);
    const __m256i gather = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1, 0, 6, 5, 4,
                                            10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m256i compact = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    std::size_t p = 0;
    std::size_t written = 0;
    // The 32-byte store writes 8 bytes past the block's 24; as in the ssse3 path, the seven
    // groups that follow overwrite them, so 28 more characters must be ahead.
    while (p + 60 <= end) {
        const __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + p));
        const __m256i highs = _mm256_and_si256(_mm256_srli_epi32(chars, 4), nibble);
        const __m256i lows = _mm256_and_si256(chars, nibble);
        const __m256i invalid =
            _mm256_and_si256(_mm256_shuffle_epi8(lowMask, lows), _mm256_shuffle_epi8(highClass, highs));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(invalid, _mm256_setzero_si256())) != -1) {
            written = decodeGroupsTables(in, p, p + 32, output, written);
            p += 32;
            continue;
        }
        const __m256i index = _mm256_add_epi8(highs, _mm256_cmpeq_epi8(chars, slash));
        const __m256i values = _mm256_add_epi8(chars, _mm256_shuffle_epi8(valueOffsets, index));
        const __m256i words = _mm256_maddubs_epi16(values, pairWeights);
        const __m256i groups = _mm256_madd_epi16(words, wordWeights);
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(groups, gather), compact);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(output + written), bytes);
        written += 24;
        p += 32;
    }
    _mm256_zeroupper();
    p = decodeBlocksSsse3(in, p, end, output, written);
    return decodeGroupsTables(in, p, end, output, written);
}

}  // namespace

std::optional<Path> avx2Path() {
    if (!cpu::features().avx2) return std::nullopt;
    return Path{"avx2", encodeAvx2, decodeAvx2};
}

}  // namespace tessaly::base64
