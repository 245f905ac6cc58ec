// The AVX2 scrambler path (x86 only): thirty-two bytes at a time, as the SSE path does.
#include "engines/scramblers/scramblers_x86.h"
#include "engines/common/cpu_features.h"
#include "engines/scramblers/scramblers_table.h"

namespace tessaly::scramblers {
namespace {

TESSALY_TARGET_AVX2 inline __m256i load32(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
TESSALY_TARGET_AVX2 inline void store32(std::uint8_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
TESSALY_TARGET_AVX2 inline __m256i table32(const std::array<std::uint8_t, 16>& table) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data())));
}

// Prefix XOR inside each 16-byte lane, then the low lane's last byte into the high lane; that
// is the block's own prefix. The carry from the blocks before is XORed in on the way out, and
// the next carry is this one XOR the block's own last byte, so the only dependence from block
// to block is one XOR.
TESSALY_TARGET_AVX2 void chainXorAvx2(std::uint8_t* data, std::size_t length, std::uint8_t seed) {
    seed = chainXorHead(data, length, seed, 32);
    __m256i carry = _mm256_set1_epi8(static_cast<char>(seed));
    const __m256i lastOfLane = _mm256_set1_epi8(15);
    std::size_t i = 0;
    for (; i + 32 <= length; i += 32) {
        __m256i x = load32(data + i);
        x = _mm256_xor_si256(x, _mm256_slli_si256(x, 1));
        x = _mm256_xor_si256(x, _mm256_slli_si256(x, 2));
        x = _mm256_xor_si256(x, _mm256_slli_si256(x, 4));
        x = _mm256_xor_si256(x, _mm256_slli_si256(x, 8));
        const __m256i laneLast = _mm256_shuffle_epi8(x, lastOfLane);
        x = _mm256_xor_si256(x, _mm256_permute2x128_si256(laneLast, laneLast, 0x08));  // low into high
        const __m256i last = _mm256_shuffle_epi8(x, lastOfLane);
        store32(data + i, _mm256_xor_si256(x, carry));
        carry = _mm256_xor_si256(carry, _mm256_permute2x128_si256(last, last, 0x11));
    }
    _mm256_zeroupper();  // later SSE code must not pay for dirty upper halves
    if (i > 0) seed = data[i - 1];
    chainXorPlain(data + i, length - i, seed);
}

struct FunnelAvx2 {
    static constexpr std::size_t width = 32;
    __m128i shiftLeft, shiftRight;
    __m256i highMask, lowMask;
    TESSALY_TARGET_AVX2 explicit FunnelAvx2(unsigned left)
        : shiftLeft(_mm_cvtsi32_si128(static_cast<int>(left))),
          shiftRight(_mm_cvtsi32_si128(static_cast<int>(8 - left))),
          highMask(_mm256_set1_epi8(static_cast<char>(0xFF << left & 0xFF))),
          lowMask(_mm256_set1_epi8(static_cast<char>(0xFF >> (8 - left)))) {}
    TESSALY_TARGET_AVX2 void apply(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b) const {
        store32(out, _mm256_or_si256(_mm256_and_si256(_mm256_sll_epi16(load32(a), shiftLeft), highMask),
                                     _mm256_and_si256(_mm256_srl_epi16(load32(b), shiftRight), lowMask)));
    }
};

TESSALY_TARGET_AVX2 void rotateAvx2(std::uint8_t* data, std::size_t length, std::size_t wholeBytes, unsigned bits,
                                    bool towardsStart) {
    rotateFused<FunnelAvx2>(data, length, wholeBytes, bits, towardsStart);
    _mm256_zeroupper();
}

}  // namespace

// Each byte XOR the input byte before it: the 32 bytes one byte back are the block shifted
// across its two lanes, with the last byte of the block before in front.
TESSALY_TARGET_AVX2 void unchainXorAvx2(std::uint8_t* data, std::size_t length, std::uint8_t seed) {
    seed = unchainXorHead(data, length, seed, 32);
    __m256i previous = _mm256_set1_epi8(static_cast<char>(seed));
    std::size_t i = 0;
    for (; i + 32 <= length; i += 32) {
        const __m256i x = load32(data + i);
        const __m256i straddle = _mm256_permute2x128_si256(previous, x, 0x21);  // previous high, x low
        store32(data + i, _mm256_xor_si256(x, _mm256_alignr_epi8(x, straddle, 15)));
        previous = x;
    }
    if (i > 0) seed = static_cast<std::uint8_t>(_mm256_extract_epi8(previous, 31));
    _mm256_zeroupper();
    unchainXorSsse3(data + i, length - i, seed);
}

namespace {

TESSALY_TARGET_AVX2 void substituteAvx2(std::uint8_t* data, std::size_t length, bool inverse) {
    substituteHead(data, length, inverse, 32);
    const PatchRounds& patches = inverse ? inversePatches : forwardPatches;
    const __m256i position0 = table32(patches[0].position), value0 = table32(patches[0].value);
    const __m256i position1 = table32(patches[1].position), value1 = table32(patches[1].value);
    const __m256i bias = _mm256_set1_epi8(32), span = _mm256_set1_epi8(90);
    const __m256i mirror = _mm256_set1_epi8(static_cast<char>(154)), lowNibble = _mm256_set1_epi8(15);
    std::size_t i = 0;
    for (; i + 32 <= length; i += 32) {
        const __m256i x = load32(data + i);
        const __m256i offset = _mm256_sub_epi8(x, bias);
        const __m256i inRange = _mm256_cmpeq_epi8(_mm256_min_epu8(offset, span), offset);
        __m256i y = _mm256_blendv_epi8(x, _mm256_sub_epi8(mirror, x), inRange);
        const __m256i low = _mm256_and_si256(x, lowNibble);
        y = _mm256_blendv_epi8(y, _mm256_shuffle_epi8(value0, low),
                               _mm256_cmpeq_epi8(_mm256_shuffle_epi8(position0, low), x));
        y = _mm256_blendv_epi8(y, _mm256_shuffle_epi8(value1, low),
                               _mm256_cmpeq_epi8(_mm256_shuffle_epi8(position1, low), x));
        store32(data + i, y);
    }
    _mm256_zeroupper();
    substitutePlain(data + i, length - i, inverse);
}

}  // namespace

std::optional<Path> avx2Path() {
    const auto& cpu = cpu::features();
    if (!cpu.ssse3 || !cpu.sse41 || !cpu.avx2) return std::nullopt;
    return Path{"avx2", chainXorAvx2, unchainXorAvx2, rotateAvx2, substituteAvx2};
}

}  // namespace tessaly::scramblers
