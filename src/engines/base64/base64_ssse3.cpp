// The SSSE3 Base64 path (x86 only): sixteen characters at a time.
#include "engines/base64/base64_paths.h"
#include "engines/common/cpu_features.h"

namespace tessaly::base64 {
namespace {

TESSALY_TARGET_SSSE3 __m128i loadTable(const std::array<std::uint8_t, 16>& table) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data()));
}

}  // namespace

// Twelve bytes in, sixteen characters out. The shuffle puts each 3-byte group [a b c] in a
// 32-bit lane as the 16-bit words a:b and b:c; two multiplies move the four 6-bit fields to
// the four bytes of the lane, and a 16-entry offset table turns values into characters.
// From byte i on while sixteen bytes are left; returns where it stopped.
TESSALY_TARGET_SSSE3 std::size_t encodeBlocksSsse3(std::span<const std::uint8_t> input, std::size_t i,
                                                   std::uint8_t* output) {
    const std::uint8_t* in = input.data();
    const __m128i spread = _mm_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
    const __m128i fieldsAC = _mm_set1_epi32(0x0FC0FC00);
    const __m128i shiftAC = _mm_set1_epi32(0x04000040);
    const __m128i fieldsBD = _mm_set1_epi32(0x003F03F0);
    const __m128i shiftBD = _mm_set1_epi32(0x01000010);
    const __m128i offsets = loadTable(characterOffsets);
    // A 16-byte load uses 12 of them, so stop while 16 are still left.
    for (; i + 16 <= input.size(); i += 12) {
        __m128i lanes = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), spread);
        const __m128i ac = _mm_mulhi_epu16(_mm_and_si128(lanes, fieldsAC), shiftAC);
        const __m128i bd = _mm_mullo_epi16(_mm_and_si128(lanes, fieldsBD), shiftBD);
        const __m128i values = _mm_or_si128(ac, bd);
        // Class: 0 for 26..51, 1..12 for 52..63, 13 for 0..25.
        __m128i cls = _mm_subs_epu8(values, _mm_set1_epi8(51));
        const __m128i upper = _mm_cmpgt_epi8(_mm_set1_epi8(26), values);
        cls = _mm_or_si128(cls, _mm_and_si128(upper, _mm_set1_epi8(13)));
        const __m128i chars = _mm_add_epi8(values, _mm_shuffle_epi8(offsets, cls));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(output + i / 3 * 4), chars);
    }
    return i;
}

namespace {

TESSALY_TARGET_SSSE3 std::size_t encodeSsse3(std::span<const std::uint8_t> input, std::uint8_t* output) {
    return encodeTail(input, encodeBlocksSsse3(input, 0, output), output);
}

}  // namespace

// Sixteen alphabet characters in, twelve bytes out. A block with any other character goes
// through the tables path group by group, which applies the exact rules.
// From character p on while 28 are left; written: the bytes out so far, kept up to date.
// Returns where it stopped.
TESSALY_TARGET_SSSE3 std::size_t decodeBlocksSsse3(const std::uint8_t* in, std::size_t p, std::size_t end,
                                                   std::uint8_t* output, std::size_t& written) {
    const __m128i highClass = loadTable(nibbleTables.highNibbleClass);
    const __m128i lowMask = loadTable(nibbleTables.lowNibbleMask);
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i valueOffsets = loadTable(characterToValueOffsets);
    const __m128i slash = _mm_set1_epi8('/');
    const __m128i pairWeights = _mm_set1_epi32(0x01400140);  // v0 * 64 + v1
    const __m128i wordWeights = _mm_set1_epi32(0x00011000);  // w0 * 4096 + w1
    const __m128i gather = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    // The 16-byte store writes 4 bytes past the block's 12. Every group writes at least two
    // bytes and advances at least one, so the three groups that follow the block overwrite
    // all four: 12 more characters must be ahead. In place, the store stays behind the
    // characters still to be read.
    while (p + 28 <= end) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + p));
        const __m128i highs = _mm_and_si128(_mm_srli_epi32(chars, 4), nibble);
        const __m128i lows = _mm_and_si128(chars, nibble);
        const __m128i invalid = _mm_and_si128(_mm_shuffle_epi8(lowMask, lows), _mm_shuffle_epi8(highClass, highs));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(invalid, _mm_setzero_si128())) != 0xFFFF) {
            written = decodeGroupsTables(in, p, p + 16, output, written);
            p += 16;
            continue;
        }
        const __m128i index = _mm_add_epi8(highs, _mm_cmpeq_epi8(chars, slash));
        const __m128i values = _mm_add_epi8(chars, _mm_shuffle_epi8(valueOffsets, index));
        const __m128i words = _mm_maddubs_epi16(values, pairWeights);
        const __m128i groups = _mm_madd_epi16(words, wordWeights);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(output + written), _mm_shuffle_epi8(groups, gather));
        written += 12;
        p += 16;
    }
    return p;
}

namespace {

TESSALY_TARGET_SSSE3 std::size_t decodeSsse3(std::span<const std::uint8_t> input, std::uint8_t* output) {
    const std::size_t end = input.size() / 4 * 4;
    std::size_t written = 0;
    const std::size_t p = decodeBlocksSsse3(input.data(), 0, end, output, written);
    return decodeGroupsTables(input.data(), p, end, output, written);
}

}  // namespace

std::optional<Path> ssse3Path() {
    if (!cpu::features().ssse3) return std::nullopt;
    return Path{"ssse3", encodeSsse3, decodeSsse3};
}

}  // namespace tessaly::base64
