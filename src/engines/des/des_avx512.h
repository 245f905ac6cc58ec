// Inside the DES engine, x86 only: the bitsliced AVX-512 kernel, 512 blocks at a time as 64 bit
// planes, the S-boxes computed by ternary logic, no table and no branch on key or data. A
// template over P like the tables path; des_avx512.cpp builds it for the library's P.
#pragma once

#include "engines/common/cpu_features.h"
#include "engines/common/isa.h"
#include "engines/des/des_paths.h"
#include "engines/des/des_tables.h"

#include <immintrin.h>

#include <utility>

namespace tessaly::des {

// ---- bitsliced: 512 blocks as 64 bit planes in ZMM registers -----------------------------

inline constexpr std::array<std::uint8_t, 48> expansionTable = {
    32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11, 12, 13, 12, 13, 14, 15, 16, 17,
    16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};

// For each S-box and output bit, the eight functions of the inputs b3 b4 b5 that remain once
// b1, b6 and b2 are fixed, as VPTERNLOG truth tables (bit 4*b3 + 2*b4 + b5), indexed by
// 4*b1 + 2*b6 + b2.
using Cofactors = std::array<std::array<std::array<std::uint8_t, 8>, 4>, 8>;
inline constexpr Cofactors cofactors = [] {
    Cofactors c{};
    for (int box = 0; box < 8; ++box)
        for (unsigned input = 0; input < 64; ++input) {  // b1 is the top bit
            const unsigned b1 = input >> 5 & 1, b2 = input >> 4 & 1, b3 = input >> 3 & 1, b4 = input >> 2 & 1,
                           b5 = input >> 1 & 1, b6 = input & 1;
            const unsigned value = sboxes[box][b1 << 1 | b6][input >> 1 & 15];
            for (int bit = 0; bit < 4; ++bit)  // output bit 0 is the top one
                if (value >> (3 - bit) & 1)
                    c[box][bit][4 * b1 + 2 * b6 + b2] |= static_cast<std::uint8_t>(1u << (4 * b3 + 2 * b4 + b5));
        }
    return c;
}();

// Where each S-box output bit goes through P: feeds[q] lists the f-function output bits (0 to
// 31) that take pre-P bit q (0 to 31); with the library's P one bit feeds two, one none.
struct Feeds {
    std::array<std::array<std::int8_t, 2>, 32> to{};
    std::array<std::uint8_t, 32> count{};
};
template <const PTable& P>
constexpr Feeds feedsOf() {
    Feeds f{};
    for (int i = 0; i < 32; ++i) {
        const int q = P[i] - 1;
        f.to[q][f.count[q]++] = static_cast<std::int8_t>(i);
    }
    return f;
}

#define TESSALY_TARGET_AVX512 __attribute__((target("avx512f,avx2")))
using Plane = __m512i;

// The plane of block bit b (1 to 64, most significant first) among the transposed words: the
// words were loaded little-endian, so bit b sits at bit 8 * byte + 7 - (bit within byte).
constexpr int planeOf(int desBit) { return 8 * ((desBit - 1) / 8) + 7 - (desBit - 1) % 8; }

// (The zero-masked shifts: GCC 12's plain ones start from an undefined vector and warn.)
template <int Shift>
TESSALY_TARGET_AVX512 inline void swapMovePlanes(Plane& a, Plane& b, std::uint64_t mask) {
    constexpr __mmask8 all = 0xFF;
    const Plane t = _mm512_and_si512(_mm512_xor_si512(_mm512_maskz_srli_epi64(all, a, Shift), b),
                                     _mm512_set1_epi64(static_cast<long long>(mask)));
    b = _mm512_xor_si512(b, t);
    a = _mm512_xor_si512(a, _mm512_maskz_slli_epi64(all, t, Shift));
}

template <int Shift>
TESSALY_TARGET_AVX512 inline void transposeStage(Plane (&w)[64], std::uint64_t mask) {
    for (int i = 0; i < 64; ++i)
        if ((i & Shift) == 0) swapMovePlanes<Shift>(w[i], w[i + Shift], mask);
}

// Word k's bit j and word j's bit k exchanged in every lane: 64 words of 8 blocks become 64
// planes (plane k, lane l, bit i: bit k of block 8i + l), and back.
TESSALY_TARGET_AVX512 inline void transposePlanes(Plane (&w)[64]) {
    transposeStage<32>(w, 0x00000000FFFFFFFF);
    transposeStage<16>(w, 0x0000FFFF0000FFFF);
    transposeStage<8>(w, 0x00FF00FF00FF00FF);
    transposeStage<4>(w, 0x0F0F0F0F0F0F0F0F);
    transposeStage<2>(w, 0x3333333333333333);
    transposeStage<1>(w, 0x5555555555555555);
}

TESSALY_TARGET_AVX512 inline Plane choose(Plane select, Plane ifSet, Plane ifClear) {
    return _mm512_ternarylogic_epi64(select, ifSet, ifClear, 0xCA);
}

// Output bit Bit of S-box Box on six input planes (b1 first): eight cofactors of b3 b4 b5,
// then chosen among by b2, b6 and b1.
// Depth first, so that no more than three partial results are live beside the six inputs:
// 32-bit code has eight vector registers in all.
template <int Box, int Bit, int First, int Count>
TESSALY_TARGET_AVX512 inline Plane chooseAmongCofactors(const Plane (&b)[6]) {
    constexpr const auto& t = cofactors[Box][Bit];
    if constexpr (Count == 1) {
        return _mm512_ternarylogic_epi64(b[2], b[3], b[4], t[First]);
    } else {
        // Index bits 4*b1 + 2*b6 + b2: the tree chooses by b1 at the root, then b6, then b2.
        constexpr int selector = Count == 8 ? 0 : Count == 4 ? 5 : 1;
        const Plane clear = chooseAmongCofactors<Box, Bit, First, Count / 2>(b);
        const Plane set = chooseAmongCofactors<Box, Bit, First + Count / 2, Count / 2>(b);
        return choose(b[selector], set, clear);
    }
}

template <int Box, int Bit>
TESSALY_TARGET_AVX512 inline Plane sboxOutput(const Plane (&b)[6]) {
    return chooseAmongCofactors<Box, Bit, 0, 8>(b);
}

// One S-box, its four outputs XORed into the left half through P.
template <int Box>
TESSALY_TARGET_AVX512 inline void sbox(const Plane (&b)[6], Plane* const* left, const Feeds& feeds) {
    const Plane out[4] = {sboxOutput<Box, 0>(b), sboxOutput<Box, 1>(b), sboxOutput<Box, 2>(b), sboxOutput<Box, 3>(b)};
    for (int bit = 0; bit < 4; ++bit) {
        const int q = 4 * Box + bit;
        for (int f = 0; f < feeds.count[q]; ++f) {
            Plane* target = left[feeds.to[q][f]];
            *target = _mm512_xor_si512(*target, out[bit]);
        }
    }
}

// The 16 rounds of one pass on the planes of L and R (by pointer, so that the halves trade
// places by renaming); keys as the table path keeps them.
template <const PTable& P>
TESSALY_TARGET_AVX512 void slicedPass(Plane** left, Plane** right, const std::uint32_t* keys, Direction direction) {
    static constexpr Feeds feeds = feedsOf<P>();
    for (int i = 0; i < 16; ++i) {
        const int round = direction == Direction::encipher ? i : 15 - i;
        for (int box = 0; box < 8; ++box) {
            // Group box + 1 of the round key, as setKey laid it out.
            const std::uint32_t word = keys[2 * round + (box & 1)];
            const std::uint32_t group = word >> (24 - 8 * (box / 2)) & 63;
            Plane b[6];
            for (int k = 0; k < 6; ++k) {
                // All ones or all zeroes, broadcast as 32-bit words: a 64-bit one is built in
                // memory from two halves on i686, and the wide reload misses store forwarding.
                const int keyBit = -static_cast<int>(group >> (5 - k) & 1);
                b[k] = _mm512_xor_si512(*right[expansionTable[6 * box + k] - 1], _mm512_set1_epi32(keyBit));
            }
            switch (box) {
                case 0:
                    sbox<0>(b, left, feeds);
                    break;
                case 1:
                    sbox<1>(b, left, feeds);
                    break;
                case 2:
                    sbox<2>(b, left, feeds);
                    break;
                case 3:
                    sbox<3>(b, left, feeds);
                    break;
                case 4:
                    sbox<4>(b, left, feeds);
                    break;
                case 5:
                    sbox<5>(b, left, feeds);
                    break;
                case 6:
                    sbox<6>(b, left, feeds);
                    break;
                default:
                    sbox<7>(b, left, feeds);
                    break;
            }
        }
        for (int j = 0; j < 32; ++j) std::swap(left[j], right[j]);
    }
    // left now names L16 and right R16, as the table path leaves them.
}

template <const PTable& P>
TESSALY_TARGET_AVX512 void runSliced(std::uint8_t* blocks, const std::uint32_t* const* passKeys,
                                     const Direction* passDirections, int passes) {
    Plane planes[64];
    for (int i = 0; i < 64; ++i) planes[i] = _mm512_loadu_si512(blocks + 64 * i);
    transposePlanes(planes);
    // IP by renaming: L0 is IP's output bits 1 to 32, R0 bits 33 to 64.
    Plane* left[32];
    Plane* right[32];
    for (int j = 0; j < 32; ++j) {
        left[j] = &planes[planeOf(initialPermutationTable[j])];
        right[j] = &planes[planeOf(initialPermutationTable[32 + j])];
    }
    // Each pass leaves (L16, R16); the next starts from (R16, L16), as the table path does.
    for (int pass = 0; pass < passes; ++pass) {
        if (pass % 2 == 0)
            slicedPass<P>(left, right, passKeys[pass], passDirections[pass]);
        else
            slicedPass<P>(right, left, passKeys[pass], passDirections[pass]);
    }
    // The preoutput R16 L16 (or L16 R16 after an even count of passes) through IP^-1, which
    // puts preoutput bit j back at block bit IP[j]. The planes are permuted in place, cycle
    // by cycle (a second set would take the frame past the depth the exports scrub).
    Plane** first = passes % 2 ? right : left;
    Plane** second = passes % 2 ? left : right;
    int sourceOf[64];
    for (int j = 0; j < 32; ++j) {
        sourceOf[planeOf(initialPermutationTable[j])] = static_cast<int>(first[j] - planes);
        sourceOf[planeOf(initialPermutationTable[32 + j])] = static_cast<int>(second[j] - planes);
    }
    std::uint64_t placed = 0;
    for (int start = 0; start < 64; ++start) {
        if (placed >> start & 1) continue;
        const Plane saved = planes[start];
        for (int at = start;;) {
            placed |= std::uint64_t{1} << at;
            const int from = sourceOf[at];
            if (from == start) {
                planes[at] = saved;
                break;
            }
            planes[at] = planes[from];
            at = from;
        }
    }
    transposePlanes(planes);
    for (int i = 0; i < 64; ++i) _mm512_storeu_si512(blocks + 64 * i, planes[i]);
    _mm256_zeroupper();
}

// Each whole batch of 512 bitsliced, the rest on the tables; both give the same bytes.
template <const PTable& P>
void runBitsliced(std::uint8_t* blocks, std::size_t blockCount, const std::uint32_t* const* passKeys,
                  const Direction* passDirections, int passes) {
    std::size_t i = 0;
    for (; i + bitslicedBatch <= blockCount; i += bitslicedBatch)
        runSliced<P>(blocks + blockSize * i, passKeys, passDirections, passes);
    runOnTables<P>(blocks + blockSize * i, blockCount - i, passKeys, passDirections, passes);
}

template <const PTable& P>
std::optional<BasicPath<P>> avx512Path() {
    if (!cpu::features().avx512) return std::nullopt;
    return BasicPath<P>{"bitsliced-avx512", runBitsliced<P>};
}

}  // namespace tessaly::des
