// The Base64 path on 64-bit Arm's Advanced SIMD: forty-eight bytes, sixty-four characters at
// a time. The structured loads and stores (LD3/ST4, LD4/ST3) part and join the groups, so
// each lane holds one group's byte or character, and four table lookups cover the alphabet.
#include "engines/base64/base64_paths.h"
#include "engines/common/cpu_features.h"

#include <arm_neon.h>

namespace tessaly::base64 {
namespace {

uint8x16x4_t loadSixtyFour(const std::uint8_t* table) {
    return {vld1q_u8(table), vld1q_u8(table + 16), vld1q_u8(table + 32), vld1q_u8(table + 48)};
}

std::size_t encodeNeon(std::span<const std::uint8_t> input, std::uint8_t* output) {
    const uint8x16x4_t characters = loadSixtyFour(reinterpret_cast<const std::uint8_t*>(alphabet));
    const uint8x16_t sixBits = vdupq_n_u8(63);
    std::size_t i = 0;
    for (; i + 48 <= input.size(); i += 48) {
        const uint8x16x3_t bytes = vld3q_u8(input.data() + i);  // the groups' first, second, third bytes
        uint8x16x4_t values;
        values.val[0] = vshrq_n_u8(bytes.val[0], 2);
        values.val[1] = vandq_u8(vorrq_u8(vshlq_n_u8(bytes.val[0], 4), vshrq_n_u8(bytes.val[1], 4)), sixBits);
        values.val[2] = vandq_u8(vorrq_u8(vshlq_n_u8(bytes.val[1], 2), vshrq_n_u8(bytes.val[2], 6)), sixBits);
        values.val[3] = vandq_u8(bytes.val[2], sixBits);
        for (auto& v : values.val) v = vqtbl4q_u8(characters, v);
        vst4q_u8(output + i / 3 * 4, values);
    }
    return encodeTail(input, i, output);
}

std::size_t decodeNeon(std::span<const std::uint8_t> input, std::uint8_t* output) {
    // The decoding table's first 128 entries; every character from 128 up is outside the alphabet.
    const uint8x16x4_t low = loadSixtyFour(decodingTable.data());
    const uint8x16x4_t high = loadSixtyFour(decodingTable.data() + 64);
    const uint8x16_t sixtyFour = vdupq_n_u8(64);
    const uint8x16_t invalid = vdupq_n_u8(invalidValue);
    const std::uint8_t* in = input.data();
    const std::size_t end = input.size() / 4 * 4;
    std::size_t written = 0, p = 0;
    // ST3 writes exactly the block's 48 bytes, behind the characters it was read from, so
    // decoding in place needs no room ahead.
    for (; p + 64 <= end; p += 64) {
        const uint8x16x4_t chars = vld4q_u8(in + p);  // the groups' first to fourth characters
        uint8x16x4_t values;
        uint8x16_t bad = vdupq_n_u8(0);
        for (int k = 0; k < 4; ++k) {
            // Below 64 the first lookup answers; 64 to 127 the second (for the others its index,
            // less 64, is out of range and the first answer stays); from 128 up neither.
            const uint8x16_t c = chars.val[k];
            values.val[k] = vqtbx4q_u8(vqtbl4q_u8(low, c), high, vsubq_u8(c, sixtyFour));
            bad = vorrq_u8(bad, vorrq_u8(vceqq_u8(values.val[k], invalid), vcgeq_u8(c, vdupq_n_u8(128))));
        }
        if (vmaxvq_u8(bad) != 0) {  // a character outside the alphabet: the exact rules, group by group
            written = decodeGroupsTables(in, p, p + 64, output, written);
            continue;
        }
        uint8x16x3_t bytes;
        bytes.val[0] = vorrq_u8(vshlq_n_u8(values.val[0], 2), vshrq_n_u8(values.val[1], 4));
        bytes.val[1] = vorrq_u8(vshlq_n_u8(values.val[1], 4), vshrq_n_u8(values.val[2], 2));
        bytes.val[2] = vorrq_u8(vshlq_n_u8(values.val[2], 6), values.val[3]);
        vst3q_u8(output + written, bytes);
        written += 48;
    }
    return decodeGroupsTables(in, p, end, output, written);
}

}  // namespace

std::optional<Path> neonPath() {
    if (!cpu::features().neon) return std::nullopt;
    return Path{"neon", encodeNeon, decodeNeon};
}

}  // namespace tessaly::base64
