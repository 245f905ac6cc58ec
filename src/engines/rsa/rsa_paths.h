// Inside the RSA engine: the limb arithmetic its paths share, and the offer of each path's
// file, which rsa.cpp lists (see engines/common/paths.h).
#pragma once

#include "engines/common/isa.h"
#include "engines/rsa/rsa.h"

#include <cstdint>
#include <optional>

namespace tessaly::rsa {

using Limb = std::uint32_t;
using Wide = std::uint64_t;

// All ones when a == b, else zero; a ^ b must be below 2^31.
inline constexpr Limb equalMask(Limb a, Limb b) { return 0 - (((a ^ b) - 1) >> 31); }

// The exponent in windows of four bits from the top of its top limb, zero windows included:
// start(w) takes the table entry of the first window, then each further window squares four
// times and multiplies by its entry. Which operations run depends on the limb count only.
inline constexpr int windowBits = 4;
inline constexpr int windowEntries = 1 << windowBits;  // b^0 ... b^15

template <typename Start, typename Square, typename MultiplyBy>
void fixedWindow(const Natural& exponent, Start start, Square square, MultiplyBy multiplyBy) {
    const auto window = [&](int low) { return exponent.limbs[low / 32] >> (low % 32) & (windowEntries - 1); };
    int low = 32 * exponent.size - windowBits;
    start(window(low));
    for (low -= windowBits; low >= 0; low -= windowBits) {
        for (int k = 0; k < windowBits; ++k) square();
        multiplyBy(window(low));
    }
}

inline constexpr int radixBits = 28;
inline constexpr Limb radixMask = (Limb{1} << radixBits) - 1;
inline constexpr int maxBatchLimbs = 16;  // 16 * 28 = 448 >= 426 + 2

// Eight at a time (below): 52-bit limbs.
inline constexpr int wideRadixBits = 52;
inline constexpr std::uint64_t wideRadixMask = (std::uint64_t{1} << wideRadixBits) - 1;
inline constexpr int maxWideLimbs = 9;  // 9 * 52 = 468 >= 426 + 2
inline constexpr int wideLanes = 8;

// rsa.cpp
void trim(Natural& a);         // drops leading zero limbs without a branch on their values
Limb negatedInverse(Limb m0);  // -m0^-1 mod 2^32 for odd m0
// r = r - m when r (n limbs, `overflow` the limb above them) is not below m, by a mask.
void subtractIfNotBelow(Limb* r, const Limb* m, int n, Limb overflow);
Natural powerOfTwoModulo(int k, const Natural& m);  // 2^k mod m
// Digit j of x in radix 2^bits (bits <= 52), and back: digit added in at position j.
std::uint64_t radixDigit(const Natural& x, int bits, int j);
void addRadixDigit(Natural& x, int bits, int j, std::uint64_t digit);
Limb radixLimb(const Natural& x, int j);  // digit j in radix 2^28

// Each returns its path, or nothing where this processor lacks what the path needs.
std::optional<Path> portablePath();  // rsa.cpp
#if TESSALY_X86
std::optional<Path> avx2Path();        // rsa_avx2.cpp
std::optional<Path> avx512IfmaPath();  // rsa_ifma.cpp
// Four at a time, the tail padded to four (rsa_avx2.cpp): the IFMA path's tail too.
std::size_t powerManyFourAtATime(const BatchKeys& keys, const Natural& exponent, const Natural& modulus,
                                 const Natural* bases, Natural* results, std::size_t count);
#endif

}  // namespace tessaly::rsa
