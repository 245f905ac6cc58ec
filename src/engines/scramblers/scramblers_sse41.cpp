// The SSSE3 and SSE4.1 scrambler path (x86 only): sixteen bytes at a time, the substitution
// by nibble lookups.
#include "engines/scramblers/scramblers_x86.h"
#include "engines/common/cpu_features.h"
#include "engines/scramblers/scramblers_table.h"

namespace tessaly::scramblers {
namespace {

TESSALY_TARGET_SSSE3 inline __m128i load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
TESSALY_TARGET_SSSE3 inline void store(std::uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Prefix XOR inside each 16-byte block in four doubling steps, then the carry from the blocks
// before XORed into all sixteen; the next carry is this one XOR the block's own last byte.
TESSALY_TARGET_SSSE3 void chainXorSsse3(std::uint8_t* data, std::size_t length, std::uint8_t seed) {
    __m128i carry = _mm_set1_epi8(static_cast<char>(seed));
    const __m128i lastByte = _mm_set1_epi8(15);
    std::size_t i = 0;
    for (; i + 16 <= length; i += 16) {
        __m128i x = load(data + i);
        x = _mm_xor_si128(x, _mm_slli_si128(x, 1));
        x = _mm_xor_si128(x, _mm_slli_si128(x, 2));
        x = _mm_xor_si128(x, _mm_slli_si128(x, 4));
        x = _mm_xor_si128(x, _mm_slli_si128(x, 8));
        store(data + i, _mm_xor_si128(x, carry));
        carry = _mm_xor_si128(carry, _mm_shuffle_epi8(x, lastByte));
    }
    if (i > 0) seed = data[i - 1];
    chainXorPlain(data + i, length - i, seed);
}

}  // namespace

// Each byte XOR the input byte before it; the block before stays in a register, since the
// buffer is overwritten in place.
TESSALY_TARGET_SSSE3 void unchainXorSsse3(std::uint8_t* data, std::size_t length, std::uint8_t seed) {
    __m128i previous = _mm_set1_epi8(static_cast<char>(seed));
    std::size_t i = 0;
    for (; i + 16 <= length; i += 16) {
        const __m128i x = load(data + i);
        store(data + i, _mm_xor_si128(x, _mm_alignr_epi8(x, previous, 15)));
        previous = x;
    }
    if (i > 0) seed = static_cast<std::uint8_t>(_mm_cvtsi128_si32(_mm_srli_si128(previous, 15)));
    unchainXorPlain(data + i, length - i, seed);
}

namespace {
// out = (a << left) | (b >> (8 - left)) per byte, with 16-bit shifts and masks.
struct FunnelSse {
    static constexpr std::size_t width = 16;
    __m128i shiftLeft, shiftRight, highMask, lowMask;
    TESSALY_TARGET_SSSE3 explicit FunnelSse(unsigned left)
        : shiftLeft(_mm_cvtsi32_si128(static_cast<int>(left))),
          shiftRight(_mm_cvtsi32_si128(static_cast<int>(8 - left))),
          highMask(_mm_set1_epi8(static_cast<char>(0xFF << left & 0xFF))),
          lowMask(_mm_set1_epi8(static_cast<char>(0xFF >> (8 - left)))) {}
    TESSALY_TARGET_SSSE3 void apply(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b) const {
        store(out, _mm_or_si128(_mm_and_si128(_mm_sll_epi16(load(a), shiftLeft), highMask),
                                _mm_and_si128(_mm_srl_epi16(load(b), shiftRight), lowMask)));
    }
};

TESSALY_TARGET_SSSE3 void rotateSsse3(std::uint8_t* data, std::size_t length, std::size_t wholeBytes, unsigned bits,
                                      bool towardsStart) {
    rotateFused<FunnelSse>(data, length, wholeBytes, bits, towardsStart);
}

TESSALY_TARGET_SSE41 inline __m128i table16(const std::array<std::uint8_t, 16>& table) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data()));
}

TESSALY_TARGET_SSE41 void substituteSse41(std::uint8_t* data, std::size_t length, bool inverse) {
    const PatchRounds& patches = inverse ? inversePatches : forwardPatches;
    const __m128i position0 = table16(patches[0].position), value0 = table16(patches[0].value);
    const __m128i position1 = table16(patches[1].position), value1 = table16(patches[1].value);
    const __m128i bias = _mm_set1_epi8(32), span = _mm_set1_epi8(90);  // 122 - 32
    const __m128i mirror = _mm_set1_epi8(static_cast<char>(154)), lowNibble = _mm_set1_epi8(15);
    std::size_t i = 0;
    for (; i + 16 <= length; i += 16) {
        const __m128i x = load(data + i);
        const __m128i offset = _mm_sub_epi8(x, bias);  // in range when offset <= 90, unsigned
        const __m128i inRange = _mm_cmpeq_epi8(_mm_min_epu8(offset, span), offset);
        __m128i y = _mm_blendv_epi8(x, _mm_sub_epi8(mirror, x), inRange);
        const __m128i low = _mm_and_si128(x, lowNibble);
        y = _mm_blendv_epi8(y, _mm_shuffle_epi8(value0, low), _mm_cmpeq_epi8(_mm_shuffle_epi8(position0, low), x));
        y = _mm_blendv_epi8(y, _mm_shuffle_epi8(value1, low), _mm_cmpeq_epi8(_mm_shuffle_epi8(position1, low), x));
        store(data + i, y);
    }
    substitutePlain(data + i, length - i, inverse);
}

}  // namespace

std::optional<Path> sse41Path() {
    const auto& cpu = cpu::features();
    if (!cpu.ssse3 || !cpu.sse41) return std::nullopt;
    return Path{"sse4.1", chainXorSsse3, unchainXorSsse3, rotateSsse3, substituteSse41};
}

}  // namespace tessaly::scramblers
