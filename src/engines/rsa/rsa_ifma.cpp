// The RSA batch path of AVX-512 IFMA (x86 only): eight numbers at a time with one odd
// modulus, 52-bit limbs as the instructions multiply them; what is left goes four at a time.
#include "engines/common/cpu_features.h"
#include "engines/common/wipe.h"
#include "engines/rsa/rsa_paths.h"

#include <immintrin.h>

#include <bit>

namespace tessaly::rsa {
namespace {

// ---- eight at a time: AVX-512 IFMA, 52-bit limbs in 64-bit lanes ---------------------------

struct WideVectors {
    int limbs;
    __m512i modulus[maxWideLimbs];
    __m512i inverse, mask;
};

// x >> 52 per lane. (The zero-masked form: GCC 12's plain one starts from an undefined
// vector and warns about it.)
TESSALY_TARGET_AVX512IFMA inline __m512i shiftOutLimb(__m512i x) {
    return _mm512_maskz_srli_epi64(static_cast<__mmask8>(0xFF), x, wideRadixBits);
}

// r = a * b / R mod m, below 2m, for a and b below 2m with 52-bit limbs. The instructions
// take the low 52 bits of each operand and add the low or high 52 bits of the product; a
// column receives at most 4L such halves, below 2^58, so carries wait until the end.
// N is the limb count, so that the columns live in registers.
template <int N>
TESSALY_TARGET_AVX512IFMA void montgomeryMultiplyWide(__m512i* r, const __m512i* a, const __m512i* b,
                                                      const WideVectors& k) {
    constexpr int n = N;
    const __m512i zero = _mm512_setzero_si512();
    __m512i t[2 * maxWideLimbs + 1];
    for (int i = 0; i <= 2 * n; ++i) t[i] = zero;
    for (int i = 0; i < n; ++i) {
        const __m512i bi = b[i];
        for (int j = 0; j < n; ++j) {
            t[i + j] = _mm512_madd52lo_epu64(t[i + j], a[j], bi);
            t[i + j + 1] = _mm512_madd52hi_epu64(t[i + j + 1], a[j], bi);
        }
        const __m512i u = _mm512_madd52lo_epu64(zero, t[i], k.inverse);
        for (int j = 0; j < n; ++j) {
            t[i + j] = _mm512_madd52lo_epu64(t[i + j], k.modulus[j], u);
            t[i + j + 1] = _mm512_madd52hi_epu64(t[i + j + 1], k.modulus[j], u);
        }
        t[i + 1] = _mm512_add_epi64(t[i + 1], shiftOutLimb(t[i]));  // t[i] is 0 mod 2^52
    }
    __m512i carry = zero;
    for (int j = 0; j < n; ++j) {
        const __m512i v = _mm512_add_epi64(t[n + j], carry);
        r[j] = _mm512_and_si512(v, k.mask);
        carry = shiftOutLimb(v);
    }
}

using WideMultiply = void (*)(__m512i*, const __m512i*, const __m512i*, const WideVectors&);

// wideMultiply[L - 1] multiplies numbers of L limbs.
constexpr WideMultiply wideMultiply[] = {
    montgomeryMultiplyWide<1>, montgomeryMultiplyWide<2>, montgomeryMultiplyWide<3>,
    montgomeryMultiplyWide<4>, montgomeryMultiplyWide<5>, montgomeryMultiplyWide<6>,
    montgomeryMultiplyWide<7>, montgomeryMultiplyWide<8>, montgomeryMultiplyWide<9>};
static_assert(std::size(wideMultiply) == maxWideLimbs);

TESSALY_TARGET_AVX512IFMA __m512i broadcastWide(std::uint64_t value) {
    return _mm512_set1_epi64(static_cast<long long>(value));
}

// out = table[index] (n limbs of eight lanes), reading every entry alike.
TESSALY_TARGET_AVX512IFMA void selectWideEntry(__m512i* out, const __m512i (&table)[windowEntries][maxWideLimbs],
                                               Limb index, int n) {
    // The entry's number counts up in a vector, and the masks come first, as in selectBatchEntry.
    const __m512i wanted = broadcastWide(index), step = broadcastWide(1);
    __m512i entry = _mm512_setzero_si512();
    __mmask8 masks[windowEntries];
    for (Limb e = 0; e < windowEntries; ++e, entry = _mm512_add_epi64(entry, step))
        masks[e] = _mm512_cmpeq_epi64_mask(entry, wanted);
    for (int j = 0; j < n; ++j) {
        __m512i limb = _mm512_setzero_si512();
        for (Limb e = 0; e < windowEntries; ++e) limb = _mm512_mask_mov_epi64(limb, masks[e], table[e][j]);
        out[j] = limb;
    }
}

// results[0..7] = bases[0..7]^exponent mod modulus.
TESSALY_TARGET_AVX512IFMA void powerWide(const WideBatchKey& key, const Natural& exponent, const Natural& modulus,
                                         const Natural* bases, Natural* results) {
    WideVectors k;
    k.limbs = key.limbs;
    for (int j = 0; j < key.limbs; ++j) k.modulus[j] = broadcastWide(key.modulus[j]);
    k.inverse = broadcastWide(key.inverse);
    k.mask = broadcastWide(wideRadixMask);
    const int n = key.limbs;
    const WideMultiply montgomeryMultiplyWide = wideMultiply[n - 1];

    __m512i base[maxWideLimbs], rSquared[maxWideLimbs], one[maxWideLimbs];
    for (int j = 0; j < n; ++j) {
        alignas(64) std::uint64_t digits[wideLanes];
        for (int lane = 0; lane < wideLanes; ++lane) digits[lane] = radixDigit(bases[lane], wideRadixBits, j);
        base[j] = _mm512_load_si512(digits);
        rSquared[j] = broadcastWide(key.rSquared[j]);
        one[j] = _mm512_setzero_si512();
    }
    one[0] = broadcastWide(1);
    __m512i table[windowEntries][maxWideLimbs];  // b^0 ... b^15 in Montgomery form
    montgomeryMultiplyWide(table[0], one, rSquared, k);
    montgomeryMultiplyWide(table[1], base, rSquared, k);
    for (int i = 2; i < windowEntries; ++i) montgomeryMultiplyWide(table[i], table[i - 1], table[1], k);

    __m512i accumulator[maxWideLimbs], entry[maxWideLimbs];
    fixedWindow(
        exponent, [&](Limb window) { selectWideEntry(accumulator, table, window, n); },
        [&] { montgomeryMultiplyWide(accumulator, accumulator, accumulator, k); },
        [&](Limb window) {
            selectWideEntry(entry, table, window, n);
            montgomeryMultiplyWide(accumulator, accumulator, entry, k);
        });
    montgomeryMultiplyWide(accumulator, accumulator, one, k);

    alignas(64) std::uint64_t limbs[maxWideLimbs][wideLanes];
    for (int j = 0; j < n; ++j) _mm512_store_si512(limbs[j], accumulator[j]);
    _mm256_zeroupper();

    for (int lane = 0; lane < wideLanes; ++lane) {
        Natural& x = results[lane];
        x = Natural{};
        for (int j = 0; j < n; ++j) addRadixDigit(x, wideRadixBits, j, limbs[j][lane]);
        subtractIfNotBelow(x.limbs.data(), modulus.limbs.data(), maxLimbs, 0);  // the result is below 2m
        x.size = maxLimbs;
        trim(x);
    }
}

void prepareEight(BatchKeys& keys, const Natural& modulus) {
    keys.four.emplace(modulus);
    keys.eight.emplace(modulus);
}

std::size_t powerManyEightAtATime(const BatchKeys& keys, const Natural& exponent, const Natural& modulus,
                                  const Natural* bases, Natural* results, std::size_t count) {
    std::size_t i = 0;
    for (; i + wideLanes <= count; i += wideLanes) powerWide(*keys.eight, exponent, modulus, bases + i, results + i);
    return i + powerManyFourAtATime(keys, exponent, modulus, bases + i, results + i, count - i);
}

}  // namespace

WideBatchKey::WideBatchKey(const Natural& m) : modulus{}, rSquared{} {
    const int bits = 32 * m.size - std::countl_zero(m.limbs[m.size - 1]);
    limbs = (bits + 2 + wideRadixBits - 1) / wideRadixBits;
    for (int j = 0; j < limbs; ++j) modulus[j] = radixDigit(m, wideRadixBits, j);
    // -m^-1 mod 2^64 by Newton's iteration from 3 correct bits, then its low 52 bits.
    const std::uint64_t m0 = std::uint64_t{m.limbs[0]} | std::uint64_t{m.limbs[1]} << 32;
    std::uint64_t x = m0;
    for (int i = 0; i < 5; ++i) x *= 2 - m0 * x;
    inverse = (0 - x) & wideRadixMask;
    const Natural r2 = powerOfTwoModulo(2 * wideRadixBits * limbs, m);
    for (int j = 0; j < limbs; ++j) rSquared[j] = radixDigit(r2, wideRadixBits, j);
}

std::optional<Path> avx512IfmaPath() {
    const auto& cpu = cpu::features();
    if (!cpu.avx2 || !cpu.avx512ifma) return std::nullopt;
    return Path{"avx512ifma", prepareEight, powerManyEightAtATime};
}

}  // namespace tessaly::rsa
