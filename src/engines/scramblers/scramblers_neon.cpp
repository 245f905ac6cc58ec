// The scrambler path on 64-bit Arm's Advanced SIMD: sixteen bytes at a time. The chained XOR
// is a prefix XOR within the vector carried across vectors, the rotation's bit pass reads each
// vector and its neighbour one byte on, and the substitution looks its table up with four
// 64-byte lookups.
#include "engines/common/cpu_features.h"
#include "engines/scramblers/scramblers_paths.h"
#include "engines/scramblers/scramblers_table.h"

#include <arm_neon.h>

#include <algorithm>

namespace tessaly::scramblers {
namespace {

void chainXorNeon(std::uint8_t* data, std::size_t length, std::uint8_t seed) {
    const uint8x16_t zero = vdupq_n_u8(0);
    uint8x16_t carry = vdupq_n_u8(seed);
    std::size_t i = 0;
    for (; i + 16 <= length; i += 16) {
        uint8x16_t v = vld1q_u8(data + i);
        // Each byte XOR every byte before it in the vector: shifts by 1, 2, 4 and 8 lanes.
        v = veorq_u8(v, vextq_u8(zero, v, 15));
        v = veorq_u8(v, vextq_u8(zero, v, 14));
        v = veorq_u8(v, vextq_u8(zero, v, 12));
        v = veorq_u8(v, vextq_u8(zero, v, 8));
        v = veorq_u8(v, carry);
        vst1q_u8(data + i, v);
        carry = vdupq_laneq_u8(v, 15);
    }
    chainXorPlain(data + i, length - i, vgetq_lane_u8(carry, 0));
}

void unchainXorNeon(std::uint8_t* data, std::size_t length, std::uint8_t seed) {
    uint8x16_t previous = vdupq_n_u8(seed);  // lane 15: the input byte before the vector
    std::size_t i = 0;
    for (; i + 16 <= length; i += 16) {
        const uint8x16_t v = vld1q_u8(data + i);
        vst1q_u8(data + i, veorq_u8(v, vextq_u8(previous, v, 15)));
        previous = v;
    }
    unchainXorPlain(data + i, length - i, vgetq_lane_u8(previous, 15));
}

// The bit pass of a rotation by bits (1 to 7): towards the start each byte takes the high bits
// of the next; towards the end, the low bits of the one before. The vectors run in the
// direction that reads every neighbour before it is written; the ends wrap round, as in the
// plain loop.
void shiftBitsNeon(std::uint8_t* data, std::size_t length, unsigned bits, bool towardsStart) {
    const auto byte = [](unsigned v) { return static_cast<std::uint8_t>(v); };
    const int8x16_t up = vdupq_n_s8(static_cast<std::int8_t>(bits));
    const int8x16_t down = vdupq_n_s8(static_cast<std::int8_t>(bits) - 8);
    if (towardsStart) {
        const std::uint8_t first = data[0];
        std::size_t i = 0;
        for (; i + 17 <= length; i += 16) {
            const uint8x16_t v = vld1q_u8(data + i), next = vld1q_u8(data + i + 1);
            vst1q_u8(data + i, vorrq_u8(vshlq_u8(v, up), vshlq_u8(next, down)));
        }
        for (; i + 1 < length; ++i) data[i] = byte(data[i] << bits | data[i + 1] >> (8 - bits));
        data[length - 1] = byte(data[length - 1] << bits | first >> (8 - bits));
    } else {
        const std::uint8_t last = data[length - 1];
        const int8x16_t upRest = vdupq_n_s8(static_cast<std::int8_t>(8 - bits));
        const int8x16_t downBits = vdupq_n_s8(-static_cast<std::int8_t>(bits));
        std::size_t i = length;  // data[i..length) is done
        for (; i >= 17; i -= 16) {
            const uint8x16_t v = vld1q_u8(data + i - 16), before = vld1q_u8(data + i - 17);
            vst1q_u8(data + i - 16, vorrq_u8(vshlq_u8(before, upRest), vshlq_u8(v, downBits)));
        }
        for (--i; i > 0; --i) data[i] = byte(data[i - 1] << (8 - bits) | data[i] >> bits);
        data[0] = byte(last << (8 - bits) | data[0] >> bits);
    }
}

void rotateNeon(std::uint8_t* data, std::size_t length, std::size_t wholeBytes, unsigned bits, bool towardsStart) {
    if (wholeBytes > 0) std::rotate(data, data + (towardsStart ? wholeBytes : length - wholeBytes), data + length);
    if (bits > 0) shiftBitsNeon(data, length, bits, towardsStart);
}

void substituteNeon(std::uint8_t* data, std::size_t length, bool inverse) {
    const auto& table = inverse ? inverseTable : forwardTable;
    uint8x16x4_t quarters[4];
    for (int q = 0; q < 4; ++q)
        for (int k = 0; k < 4; ++k) quarters[q].val[k] = vld1q_u8(table.data() + 64 * q + 16 * k);
    const uint8x16_t sixtyFour = vdupq_n_u8(64);
    std::size_t i = 0;
    for (; i + 16 <= length; i += 16) {
        // Each lookup answers the indices of its quarter and leaves the others as they are.
        uint8x16_t index = vld1q_u8(data + i);
        uint8x16_t out = vqtbl4q_u8(quarters[0], index);
        for (int q = 1; q < 4; ++q) {
            index = vsubq_u8(index, sixtyFour);
            out = vqtbx4q_u8(out, quarters[q], index);
        }
        vst1q_u8(data + i, out);
    }
    substitutePlain(data + i, length - i, inverse);
}

}  // namespace

std::optional<Path> neonPath() {
    if (!cpu::features().neon) return std::nullopt;
    return Path{"neon", chainXorNeon, unchainXorNeon, rotateNeon, substituteNeon};
}

}  // namespace tessaly::scramblers
