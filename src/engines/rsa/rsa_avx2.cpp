// The RSA batch path of AVX2 (x86 only): four numbers at a time with one odd modulus,
// 28-bit limbs in 64-bit lanes, so that products accumulate without carrying.
#include "engines/common/cpu_features.h"
#include "engines/common/wipe.h"
#include "engines/rsa/rsa_paths.h"

#include <immintrin.h>

#include <algorithm>
#include <bit>

namespace tessaly::rsa {
namespace {

constexpr int lanes = 4;

struct BatchVectors {
    int limbs;
    __m256i modulus[maxBatchLimbs];
    __m256i inverse, mask;
};

// r = a * b / R mod m, below 2m, for a and b below 2m; all limbs normalised to 28 bits. The
// column sums stay below 2L * 2^56 <= 2^61, so carries wait until the end. r may be a or b.
TESSALY_TARGET_AVX2 void montgomeryMultiplyBatch(__m256i* r, const __m256i* a, const __m256i* b,
                                                 const BatchVectors& k) {
    const int n = k.limbs;
    __m256i t[2 * maxBatchLimbs];
    for (int i = 0; i < 2 * n; ++i) t[i] = _mm256_setzero_si256();
    for (int i = 0; i < n; ++i) {
        const __m256i bi = b[i];
        for (int j = 0; j < n; ++j) t[i + j] = _mm256_add_epi64(t[i + j], _mm256_mul_epu32(a[j], bi));
        const __m256i u = _mm256_and_si256(_mm256_mul_epu32(t[i], k.inverse), k.mask);
        for (int j = 0; j < n; ++j) t[i + j] = _mm256_add_epi64(t[i + j], _mm256_mul_epu32(k.modulus[j], u));
        t[i + 1] = _mm256_add_epi64(t[i + 1], _mm256_srli_epi64(t[i], radixBits));  // t[i] is 0 mod 2^28
    }
    __m256i carry = _mm256_setzero_si256();
    for (int j = 0; j < n; ++j) {
        const __m256i v = _mm256_add_epi64(t[n + j], carry);
        r[j] = _mm256_and_si256(v, k.mask);
        carry = _mm256_srli_epi64(v, radixBits);
    }
}

TESSALY_TARGET_AVX2 __m256i broadcast(Limb value) { return _mm256_set1_epi64x(static_cast<long long>(value)); }

// out = table[index] (n limbs of four lanes), reading every entry alike.
TESSALY_TARGET_AVX2 void selectBatchEntry(__m256i* out, const __m256i (&table)[windowEntries][maxBatchLimbs],
                                          Limb index, int n) {
    // The entry's number counts up in a vector: broadcasting it from a general register each
    // time goes through memory in two halves on i686, and the wide reload misses store forwarding.
    // The masks come first and each limb is then gathered in a register: out may alias the
    // table as far as the compiler knows, so a loop over entries outside would load and store
    // out[j] each time.
    const __m256i wanted = broadcast(index), step = broadcast(1);
    __m256i entry = _mm256_setzero_si256();
    __m256i masks[windowEntries];
    for (Limb e = 0; e < windowEntries; ++e, entry = _mm256_add_epi64(entry, step))
        masks[e] = _mm256_cmpeq_epi64(entry, wanted);
    for (int j = 0; j < n; ++j) {
        __m256i limb = _mm256_setzero_si256();
        for (Limb e = 0; e < windowEntries; ++e) limb = _mm256_or_si256(limb, _mm256_and_si256(table[e][j], masks[e]));
        out[j] = limb;
    }
}

// results[0..3] = bases[0..3]^exponent mod modulus.
TESSALY_TARGET_AVX2 void powerBatch(const BatchKey& key, const Natural& exponent, const Natural& modulus,
                                    const Natural* bases, Natural* results) {
    BatchVectors k;
    k.limbs = key.limbs;
    for (int j = 0; j < key.limbs; ++j) k.modulus[j] = broadcast(key.modulus[j]);
    k.inverse = broadcast(key.inverse);
    k.mask = broadcast(radixMask);
    const int n = key.limbs;

    __m256i base[maxBatchLimbs], rSquared[maxBatchLimbs];
    for (int j = 0; j < n; ++j) {
        base[j] = _mm256_set_epi64x(radixLimb(bases[3], j), radixLimb(bases[2], j), radixLimb(bases[1], j),
                                    radixLimb(bases[0], j));
        rSquared[j] = broadcast(key.rSquared[j]);
    }
    __m256i one[maxBatchLimbs];
    for (int j = 0; j < n; ++j) one[j] = _mm256_setzero_si256();
    one[0] = broadcast(1);
    __m256i table[windowEntries][maxBatchLimbs];  // b^0 ... b^15 in Montgomery form
    montgomeryMultiplyBatch(table[0], one, rSquared, k);
    montgomeryMultiplyBatch(table[1], base, rSquared, k);
    for (int i = 2; i < windowEntries; ++i) montgomeryMultiplyBatch(table[i], table[i - 1], table[1], k);

    __m256i accumulator[maxBatchLimbs], entry[maxBatchLimbs];
    fixedWindow(
        exponent, [&](Limb window) { selectBatchEntry(accumulator, table, window, n); },
        [&] { montgomeryMultiplyBatch(accumulator, accumulator, accumulator, k); },
        [&](Limb window) {
            selectBatchEntry(entry, table, window, n);
            montgomeryMultiplyBatch(accumulator, accumulator, entry, k);
        });
    montgomeryMultiplyBatch(accumulator, accumulator, one, k);

    alignas(32) std::uint64_t limbs[maxBatchLimbs][lanes];
    for (int j = 0; j < n; ++j) _mm256_store_si256(reinterpret_cast<__m256i*>(limbs[j]), accumulator[j]);
    _mm256_zeroupper();  // later SSE code must not pay for dirty upper halves

    for (int lane = 0; lane < lanes; ++lane) {
        Natural& x = results[lane];
        x = Natural{};
        for (int j = 0; j < n; ++j) addRadixDigit(x, radixBits, j, limbs[j][lane]);
        subtractIfNotBelow(x.limbs.data(), modulus.limbs.data(), maxLimbs, 0);  // the result is below 2m
        x.size = maxLimbs;
        trim(x);
    }
}

void prepareFour(BatchKeys& keys, const Natural& modulus) { keys.four.emplace(modulus); }

}  // namespace

BatchKey::BatchKey(const Natural& m) : modulus{}, rSquared{} {
    const int bits = 32 * m.size - std::countl_zero(m.limbs[m.size - 1]);
    limbs = (bits + 2 + radixBits - 1) / radixBits;
    for (int j = 0; j < limbs; ++j) modulus[j] = radixLimb(m, j);
    inverse = negatedInverse(m.limbs[0]) & radixMask;  // its low 28 bits serve mod 2^28
    const Natural r2 = powerOfTwoModulo(2 * radixBits * limbs, m);
    for (int j = 0; j < limbs; ++j) rSquared[j] = radixLimb(r2, j);
}

std::size_t powerManyFourAtATime(const BatchKeys& keys, const Natural& exponent, const Natural& modulus,
                                 const Natural* bases, Natural* results, std::size_t count) {
    std::size_t i = 0;
    for (; i + lanes <= count; i += lanes) powerBatch(*keys.four, exponent, modulus, bases + i, results + i);
    if (count - i > 1) {
        Natural paddedBases[lanes] = {}, paddedResults[lanes];
        std::copy(bases + i, bases + count, paddedBases);
        powerBatch(*keys.four, exponent, modulus, paddedBases, paddedResults);
        std::copy(paddedResults, paddedResults + (count - i), results + i);
        return count;
    }
    return i;
}

std::optional<Path> avx2Path() {
    if (!cpu::features().avx2) return std::nullopt;
    return Path{"avx2", prepareFour, powerManyFourAtATime};
}

}  // namespace tessaly::rsa
