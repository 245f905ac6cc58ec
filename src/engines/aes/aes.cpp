// AES engine: the S-box circuit (checked at compile time against FIPS 197's field arithmetic),
// the key expansion, bit-plane rounds in 64-bit words and in 128-bit vectors, SSSE3 and AVX2
// planes and byte-shuffle short calls, AES-NI and VAES kernels, and the choice among them.
// No path reads memory at an address, or branches, on a key or data byte.
#include "engines/aes/aes.h"

#include "engines/common/bytes.h"
#include "engines/common/cpu_features.h"
#include "engines/common/wipe.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

#if defined(__i386__) || defined(__x86_64__)
#define TESSALY_AES_NI 1
#include <immintrin.h>
#if defined(__GNUC__)
// GCC and Clang warn that the bitsliced helpers would pass SixteenBlocks (a YMM vector) by
// value in code built without AVX. None of them is emitted out of line: all are flattened into
// the AVX2 kernel, which is the one caller.
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
#endif

namespace tessaly::aes {
namespace {

// ---- GF(2^8) modulo x^8 + x^4 + x^3 + x + 1, and the tables built from it ----------------

constexpr std::uint8_t multiply(std::uint8_t a, std::uint8_t b) {
    std::uint8_t product = 0;
    for (; b != 0; b >>= 1) {
        if (b & 1) product ^= a;
        a = static_cast<std::uint8_t>(a << 1 ^ (a & 0x80 ? 0x1B : 0));
    }
    return product;
}

// x^254, the multiplicative inverse (0 maps to 0), by square-and-multiply.
constexpr std::uint8_t inverse(std::uint8_t x) {
    std::uint8_t result = 1, power = x;
    for (unsigned exponent = 254; exponent != 0; exponent >>= 1) {
        if (exponent & 1) result = multiply(result, power);
        power = multiply(power, power);
    }
    return result;
}

constexpr std::uint8_t rotate8(std::uint8_t x, int n) {
    return static_cast<std::uint8_t>(x << n | x >> (8 - n));
}

struct ByteTables {
    std::array<std::uint8_t, 256> sbox{};
    std::array<std::uint8_t, 256> inverseSbox{};
};

constexpr ByteTables byteTables = [] {
    ByteTables t{};
    for (unsigned x = 0; x < 256; ++x) {
        const std::uint8_t b = inverse(static_cast<std::uint8_t>(x));
        const std::uint8_t s = b ^ rotate8(b, 1) ^ rotate8(b, 2) ^ rotate8(b, 3) ^ rotate8(b, 4) ^ 0x63;
        t.sbox[x] = s;
        t.inverseSbox[s] = static_cast<std::uint8_t>(x);
    }
    return t;
}();
constexpr const auto& sbox = byteTables.sbox;
constexpr const auto& inverseSbox = byteTables.inverseSbox;

constexpr std::uint32_t rotateRight(std::uint32_t x, int n) {
    return n == 0 ? x : x >> n | x << (32 - n);
}

constexpr std::array<std::uint32_t, 10> roundConstants = {
    0x01000000, 0x02000000, 0x04000000, 0x08000000, 0x10000000,
    0x20000000, 0x40000000, 0x80000000, 0x1B000000, 0x36000000};

// ---- the S-box as a circuit over bit planes -----------------------------------------------
// Every path computes the S-box rather than looking it up, so no address and no branch
// depends on a key or data byte.

// Boyar and Peralta's 113-gate circuit. x[0] is the plane of the top bit of every byte, x[7]
// that of the bottom bit; the result replaces x in the same order.
template <typename W>
constexpr void substitutePlanes(W (&x)[8]) {
    const W y14 = x[3] ^ x[5], y13 = x[0] ^ x[6], y9 = x[0] ^ x[3], y8 = x[0] ^ x[5];
    const W t0 = x[1] ^ x[2], y1 = t0 ^ x[7], y4 = y1 ^ x[3], y12 = y13 ^ y14;
    const W y2 = y1 ^ x[0], y5 = y1 ^ x[6], y3 = y5 ^ y8, t1 = x[4] ^ y12;
    const W y15 = t1 ^ x[5], y20 = t1 ^ x[1], y6 = y15 ^ x[7], y10 = y15 ^ t0;
    const W y11 = y20 ^ y9, y7 = x[7] ^ y11, y17 = y10 ^ y11, y19 = y10 ^ y8;
    const W y16 = t0 ^ y11, y21 = y13 ^ y16, y18 = x[0] ^ y16;

    const W t2 = y12 & y15, t3 = y3 & y6, t4 = t3 ^ t2, t5 = y4 & x[7];
    const W t6 = t5 ^ t2, t7 = y13 & y16, t8 = y5 & y1, t9 = t8 ^ t7;
    const W t10 = y2 & y7, t11 = t10 ^ t7, t12 = y9 & y11, t13 = y14 & y17;
    const W t14 = t13 ^ t12, t15 = y8 & y10, t16 = t15 ^ t12, t17 = t4 ^ t14;
    const W t18 = t6 ^ t16, t19 = t9 ^ t14, t20 = t11 ^ t16, t21 = t17 ^ y20;
    const W t22 = t18 ^ y19, t23 = t19 ^ y21, t24 = t20 ^ y18, t25 = t21 ^ t22;
    const W t26 = t21 & t23, t27 = t24 ^ t26, t28 = t25 & t27, t29 = t28 ^ t22;
    const W t30 = t23 ^ t24, t31 = t22 ^ t26, t32 = t31 & t30, t33 = t32 ^ t24;
    const W t34 = t23 ^ t33, t35 = t27 ^ t33, t36 = t24 & t35, t37 = t36 ^ t34;
    const W t38 = t27 ^ t36, t39 = t29 & t38, t40 = t25 ^ t39, t41 = t40 ^ t37;
    const W t42 = t29 ^ t33, t43 = t29 ^ t40, t44 = t33 ^ t37, t45 = t42 ^ t41;
    const W z0 = t44 & y15, z1 = t37 & y6, z2 = t33 & x[7], z3 = t43 & y16;
    const W z4 = t40 & y1, z5 = t29 & y7, z6 = t42 & y11, z7 = t45 & y17;
    const W z8 = t41 & y10, z9 = t44 & y12, z10 = t37 & y3, z11 = t33 & y4;
    const W z12 = t43 & y13, z13 = t40 & y5, z14 = t29 & y2, z15 = t42 & y9;
    const W z16 = t45 & y14, z17 = t41 & y8;

    const W t46 = z15 ^ z16, t47 = z10 ^ z11, t48 = z5 ^ z13, t49 = z9 ^ z10;
    const W t50 = z2 ^ z12, t51 = z2 ^ z5, t52 = z7 ^ z8, t53 = z0 ^ z3;
    const W t54 = z6 ^ z7, t55 = z16 ^ z17, t56 = z12 ^ t48, t57 = t50 ^ t53;
    const W t58 = z4 ^ t46, t59 = z3 ^ t54, t60 = t46 ^ t57, t61 = z14 ^ t57;
    const W t62 = t52 ^ t58, t63 = t49 ^ t58, t64 = z4 ^ t59, t65 = t61 ^ t62;
    const W t66 = z1 ^ t63, t67 = t64 ^ t65;
    x[0] = t59 ^ t63;
    x[6] = t56 ^ ~t62;
    x[7] = t48 ^ ~t60;
    x[3] = t53 ^ t66;
    x[4] = t51 ^ t66;
    x[5] = t47 ^ t65;
    x[1] = t64 ^ ~x[3];
    x[2] = t55 ^ ~t67;
}

// b -> A^-1(b ^ 0x63), A the S-box's affine map: on a byte, rotl 1 ^ rotl 3 ^ rotl 6 ^ 0x05.
// Planes in the order of substitutePlanes (x[7 - i] holds bit i).
template <typename W>
constexpr void undoAffinePlanes(W (&x)[8]) {
    W bit[8] = {};
    for (int i = 0; i < 8; ++i) bit[i] = x[7 - ((i + 7) & 7)] ^ x[7 - ((i + 5) & 7)] ^ x[7 - ((i + 2) & 7)];
    bit[0] = ~bit[0];
    bit[2] = ~bit[2];
    for (int i = 0; i < 8; ++i) x[7 - i] = bit[i];
}

// The inverse S-box is the inverse of the field, which the S-box circuit gives between two
// copies of that affine map: S^-1 = L o S o L with L(b) = A^-1(b ^ 0x63).
template <typename W>
constexpr void inverseSubstitutePlanes(W (&x)[8]) {
    undoAffinePlanes(x);
    substitutePlanes(x);
    undoAffinePlanes(x);
}

constexpr bool circuitsMatchTheTables() {
    for (unsigned value = 0; value < 256; ++value) {
        std::uint32_t forward[8] = {}, reverse[8] = {};
        for (int i = 0; i < 8; ++i) forward[i] = reverse[i] = value >> (7 - i) & 1 ? ~0u : 0u;
        substitutePlanes(forward);
        inverseSubstitutePlanes(reverse);
        unsigned s = 0, r = 0;
        for (int i = 0; i < 8; ++i) {
            s |= (forward[i] & 1) << (7 - i);
            r |= (reverse[i] & 1) << (7 - i);
        }
        if (s != sbox[value] || r != inverseSbox[value]) return false;
    }
    return true;
}
static_assert(circuitsMatchTheTables());

// ---- words of bytes and bit planes --------------------------------------------------------
// A word W is one or more 64-bit lanes.

template <typename W>
constexpr std::size_t lanesOf = sizeof(W) / sizeof(std::uint64_t);

template <typename W>
inline void swapMove(W& a, W& b, std::uint64_t mask, int shift) {
    const W t = ((a >> shift) ^ b) & mask;
    b ^= t;
    a ^= t << shift;
}

// Exchanges bit j of each byte of word k with bit k of the same byte of word j: the eight
// words become eight bit planes (word k: bit k of every byte), and the planes become words.
template <typename W>
inline void transposeBits(W (&w)[8]) {
    for (int i = 0; i < 8; i += 2) swapMove(w[i], w[i + 1], 0x5555555555555555, 1);
    for (int i : {0, 1, 4, 5}) swapMove(w[i], w[i + 2], 0x3333333333333333, 2);
    for (int i = 0; i < 4; ++i) swapMove(w[i], w[i + 4], 0x0F0F0F0F0F0F0F0F, 4);
}

// Columns in a word's bytes, row r of a column in byte r, as the key schedule's InvMixColumns
// takes its words. Byte r of each column takes byte r + 1 (rotateRows1) or r + 2 (rotateRows2).
template <typename W>
inline W rotateRows1(W x) {
    return ((x >> 8) & 0x00FFFFFF00FFFFFF) | ((x << 24) & 0xFF000000FF000000);
}
template <typename W>
inline W rotateRows2(W x) {
    return ((x >> 16) & 0x0000FFFF0000FFFF) | ((x << 16) & 0xFFFF0000FFFF0000);
}

template <typename W>
inline W timesX(W x) {  // every byte times x in the field
    const W high = (x >> 7) & 0x0101010101010101;
    return ((x & 0x7F7F7F7F7F7F7F7F) << 1) ^ high ^ (high << 1) ^ (high << 3) ^ (high << 4);
}

template <typename W>
inline W mixColumns(W c) {  // 2a_r + 3a_{r+1} + a_{r+2} + a_{r+3} = 2(a_r + a_{r+1}) + ...
    const W next = rotateRows1(c), pair = c ^ next;
    return timesX(pair) ^ next ^ rotateRows2(pair);
}

template <typename W>
inline W timesXSquared(W x) {  // every byte times x^2: the two top bits reduce by 0x1B and 0x36
    const W high = (x >> 6) & 0x0303030303030303;
    return ((x & 0x3F3F3F3F3F3F3F3F) << 2) ^ high ^ (high << 1) ^ (high << 3) ^ (high << 4);
}

template <typename W>
inline W inverseMixColumns(W c) {  // InvMixColumns is MixColumns after the matrix (5 0 4 0)
    return mixColumns(c ^ timesXSquared(c ^ rotateRows2(c)));
}

// Runs transform(batch) in place on each whole batch of Batch blocks; the last few blocks go
// through `partial`, zero-padded to a batch.
template <std::size_t Batch, typename Transform>
inline void inBatches(std::uint8_t* blocks, std::size_t blockCount, std::uint8_t (&partial)[Batch * blockSize],
                      const Transform& transform) {
    for (std::size_t i = 0; i < blockCount; i += Batch) {
        const std::size_t count = std::min(Batch, blockCount - i);
        std::uint8_t* at = blocks + blockSize * i;
        if (count == Batch) {
            transform(at);
            continue;
        }
        std::memset(partial, 0, sizeof partial);
        std::memcpy(partial, at, blockSize * count);
        transform(partial);
        std::memcpy(at, partial, blockSize * count);
    }
}

// ---- rounds on bit planes ------------------------------------------------------------------
// Eight words, word k holding bit k of every byte of the state, stay planes for every round.
// Where a byte's bit sits in a plane is the path's own. ShiftRows is never done as a step of
// its own: after round t the words hold the state with ShiftRows undone t times (row r turned
// t*r columns against ShiftRows), and MixColumns' row rotations, taken in that frame, move
// columns too. The round keys are stored in the same frame; SubBytes moves no byte, so it does
// not care. The state goes back to the standard frame once, after the last round. A path's
// Moves move the bits of one plane:
//   rowsAndColumnsUp<Rows, Columns>: row r of column c takes row r + Rows of column c + Columns;
//   shiftRows<Times>: ShiftRows done Times times (row r of column c takes column c + Times*r).
// Multiplying by x renames planes.

// Times x, plane k being bit k: bit 7 reduces into bits 0, 1, 3 and 4.
template <typename W>
inline void timesXPlanes(const W (&p)[8], W (&out)[8]) {
    out[0] = p[7];
    out[1] = p[0] ^ p[7];
    out[2] = p[1];
    out[3] = p[2] ^ p[7];
    out[4] = p[3] ^ p[7];
    out[5] = p[4];
    out[6] = p[5];
    out[7] = p[6];
}

// 2a_r + 3a_{r+1} + a_{r+2} + a_{r+3} = 2(a_r + a_{r+1}) + a_{r+1} + (a_{r+2} + a_{r+3}), in the
// frame of a state whose ShiftRows was undone Drift times: there row r + i of a column sits
// Drift*i columns along.
template <typename Moves, int Drift, typename W>
inline void mixColumnsPlanes(W (&p)[8]) {
    W next[8], pair[8], doubled[8];
    for (int k = 0; k < 8; ++k) {
        next[k] = p[k];
        Moves::template rowsAndColumnsUp<1, Drift>(next[k]);
        pair[k] = p[k] ^ next[k];
    }
    timesXPlanes(pair, doubled);
    for (int k = 0; k < 8; ++k) {
        p[k] = doubled[k] ^ next[k];
        Moves::template rowsAndColumnsUp<2, 2 * Drift % 4>(pair[k]);
        p[k] ^= pair[k];
    }
}

// InvMixColumns is MixColumns after the matrix (5 0 4 0).
template <typename Moves, int Drift, typename W>
inline void inverseMixColumnsPlanes(W (&p)[8]) {
    W sum[8], doubled[8], quadrupled[8];
    for (int k = 0; k < 8; ++k) {
        sum[k] = p[k];
        Moves::template rowsAndColumnsUp<2, 2 * Drift % 4>(sum[k]);
        sum[k] ^= p[k];
    }
    timesXPlanes(sum, doubled);
    timesXPlanes(doubled, quadrupled);
    for (int k = 0; k < 8; ++k) p[k] ^= quadrupled[k];
    mixColumnsPlanes<Moves, Drift>(p);
}

// Calls f with round `round`'s drift, the times ShiftRows stands undone modulo 4, as a
// compile-time constant. The round number is public.
template <typename F>
inline void withDrift(int round, const F& f) {
    switch (round % 4) {
        case 0: f(std::integral_constant<int, 0>{}); break;
        case 1: f(std::integral_constant<int, 1>{}); break;
        case 2: f(std::integral_constant<int, 2>{}); break;
        default: f(std::integral_constant<int, 3>{}); break;
    }
}

template <typename W, bool Forward>
inline void substitutePlaneState(W (&p)[8]) {
    W x[8] = {p[7], p[6], p[5], p[4], p[3], p[2], p[1], p[0]};  // the circuit's order: top bit first
    if constexpr (Forward)
        substitutePlanes(x);
    else
        inverseSubstitutePlanes(x);
    for (int k = 0; k < 8; ++k) p[k] = x[7 - k];
}

// Plane k of each round key, laid out as the state's planes. A path whose plane repeats in
// every lane keeps one lane (K narrower than W).
template <typename K>
using KeyPlanes = std::array<std::array<K, 8>, 15>;

template <typename W, typename K>
inline void addRoundKeyPlanes(W (&p)[8], const KeyPlanes<K>& keys, int round) {
    for (int k = 0; k < 8; ++k) p[k] ^= keys[round][k];
}

template <typename Moves, typename W, typename K>
void encipherPlanes(W (&p)[8], const KeyPlanes<K>& keys, int rounds) {
    addRoundKeyPlanes(p, keys, 0);
    for (int round = 1; round < rounds; ++round) {
        substitutePlaneState<W, true>(p);
        withDrift(round, [&](auto drift) { mixColumnsPlanes<Moves, decltype(drift)::value>(p); });
        addRoundKeyPlanes(p, keys, round);
    }
    substitutePlaneState<W, true>(p);
    addRoundKeyPlanes(p, keys, rounds);
    withDrift(rounds, [&](auto drift) {
        for (W& plane : p) Moves::template shiftRows<decltype(drift)::value>(plane);
    });
}

template <typename Moves, typename W, typename K>
void decipherPlanes(W (&p)[8], const KeyPlanes<K>& keys, int rounds) {
    withDrift(rounds, [&](auto drift) {
        for (W& plane : p) Moves::template shiftRows<(4 - decltype(drift)::value) % 4>(plane);
    });
    addRoundKeyPlanes(p, keys, rounds);
    substitutePlaneState<W, false>(p);
    for (int round = rounds - 1; round > 0; --round) {
        addRoundKeyPlanes(p, keys, round);
        withDrift(round, [&](auto drift) { inverseMixColumnsPlanes<Moves, decltype(drift)::value>(p); });
        substitutePlaneState<W, false>(p);
    }
    addRoundKeyPlanes(p, keys, 0);
}

// Round key `round` in the frame of the state it meets (ShiftRows undone `round` times), as
// bytes in FIPS 197 order.
inline void driftedRoundKey(const AesEngine& context, int round, std::uint8_t (&key)[blockSize]) {
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            const int from = ((column - round * row) % 4 + 4) % 4;
            key[4 * column + row] = static_cast<std::uint8_t>(context.encipherKeys[4 * round + from] >> (24 - 8 * row));
        }
}

// ---- bitsliced path ----------------------------------------------------------------------
// Each 64-bit lane of a word holds four blocks: bit 16r + 4c + b of plane k is bit k of row r,
// column c of the lane's block b. Rotating a column's rows is then a rotation of the lane, and
// ShiftRows rotates the nibbles within each row's sixteen bits.
struct LaneMoves {
    // Nibbles 0 to 3 - columns of every row: those whose column + columns is in the same row.
    static constexpr std::uint64_t unwrapped(int columns) {
        return 0x0001000100010001 * ((std::uint64_t{1} << (16 - 4 * columns)) - 1);
    }

    // Vectors have no rotation by lane: by whole rows, a shuffle of their 16-bit pieces is one
    // instruction or two where shifts take three. Two lanes are the one vector width here.
    template <int Bits, typename W>
    static W rotatedRight(W x) {
        constexpr int bits = Bits % 64;
        if constexpr (bits == 0) {
            return x;
        } else if constexpr (lanesOf<W> == 1 || bits % 16 != 0) {
            return x >> bits | x << (64 - bits);
        } else {
            using Pieces = std::uint16_t __attribute__((vector_size(16)));
            constexpr int q = bits / 16;
            const Pieces pieces = reinterpret_cast<Pieces>(x);
            return reinterpret_cast<W>(__builtin_shufflevector(pieces, pieces, q, (1 + q) % 4, (2 + q) % 4, (3 + q) % 4,
                                                               4 + q, 4 + (1 + q) % 4, 4 + (2 + q) % 4, 4 + (3 + q) % 4));
        }
    }

    template <int Rows, int Columns, typename W>
    static void rowsAndColumnsUp(W& x) {
        if constexpr (Columns == 0)
            x = rotatedRight<16 * Rows>(x);
        else
            x = (rotatedRight<16 * Rows + 4 * Columns>(x) & unwrapped(Columns)) |
                (rotatedRight<16 * Rows + 4 * Columns - 16>(x) & ~unwrapped(Columns));
    }

    // Row r's nibbles rotate by Times*r within its sixteen bits.
    template <int Times, typename W>
    static void shiftRows(W& x) {
        W moved = x & 0xFFFF;
        for (int row = 1; row < 4; ++row) {
            const int columns = Times * row % 4, shift = 16 * row;
            const std::uint64_t bits = std::uint64_t{0xFFFF} << shift;
            if (columns == 0)
                moved |= x & bits;
            else
                moved |= (x >> 4 * columns & (bits & unwrapped(columns))) |
                         (x << (16 - 4 * columns) & (bits & ~unwrapped(columns)));
        }
        x = moved;
    }
};

// The words before transposeBits: word 4p + b of a lane holds block b's columns p and p + 2,
// row r of column p + 2h in byte 2r + h, so that the transposed planes come out as above.
// The exchange of the middle bytes and then of the odd ones interleaves the two columns; the
// same two exchanges the other way round undo it. (swapMove with one word as both: the masked
// bits trade places with those `shift` above them.)
inline std::uint64_t interleaveColumns(std::uint64_t x) {
    swapMove(x, x, 0x00000000FFFF0000, 16);
    swapMove(x, x, 0x0000FF000000FF00, 8);
    return x;
}
inline std::uint64_t separateColumns(std::uint64_t x) {
    swapMove(x, x, 0x0000FF000000FF00, 8);
    swapMove(x, x, 0x00000000FFFF0000, 16);
    return x;
}

// Columns 0 and 2, then 1 and 3, of the block at `in`.
inline void columnWords(const std::uint8_t* in, std::uint64_t& evenColumns, std::uint64_t& oddColumns) {
    const std::uint64_t low = load64_le(in), high = load64_le(in + 8);
    evenColumns = interleaveColumns((low & 0xFFFFFFFF) | high << 32);
    oddColumns = interleaveColumns(low >> 32 | (high & 0xFFFFFFFF00000000));
}

template <typename W>
inline void loadLanePlanes(const std::uint8_t* in, W (&p)[8]) {
    for (std::size_t l = 0; l < lanesOf<W>; ++l)
        for (int b = 0; b < 4; ++b) {
            std::uint64_t even, odd;
            columnWords(in + blockSize * (4 * l + b), even, odd);
            if constexpr (lanesOf<W> == 1) {
                p[b] = even;
                p[4 + b] = odd;
            } else {
                p[b][l] = even;
                p[4 + b][l] = odd;
            }
        }
    transposeBits(p);
}

template <typename W>
inline void storeLanePlanes(W (&p)[8], std::uint8_t* out) {
    transposeBits(p);
    for (std::size_t l = 0; l < lanesOf<W>; ++l)
        for (int b = 0; b < 4; ++b) {
            std::uint64_t even, odd;
            if constexpr (lanesOf<W> == 1) {
                even = separateColumns(p[b]);
                odd = separateColumns(p[4 + b]);
            } else {
                even = separateColumns(p[b][l]);
                odd = separateColumns(p[4 + b][l]);
            }
            std::uint8_t* block = out + blockSize * (4 * l + b);
            store64_le(block, (even & 0xFFFFFFFF) | odd << 32);
            store64_le(block + 8, even >> 32 | (odd & 0xFFFFFFFF00000000));
        }
}

// One lane of each round key's planes: the drifted key's columns as every block's, transposed.
inline void lanePlaneRoundKeys(const AesEngine& context, KeyPlanes<std::uint64_t>& planes) {
    for (int round = 0; round <= context.rounds; ++round) {
        std::uint8_t key[blockSize];
        driftedRoundKey(context, round, key);
        std::uint64_t words[8];
        columnWords(key, words[0], words[4]);
        for (int b = 1; b < 4; ++b) {
            words[b] = words[0];
            words[4 + b] = words[4];
        }
        transposeBits(words);
        std::copy(std::begin(words), std::end(words), planes[round].begin());
        wipe(key, sizeof key);
        wipeObject(words);
    }
}

template <typename W>
void cryptBlocksSliced(const AesEngine& context, std::uint8_t* blocks, std::size_t blockCount,
                       Direction direction) {
    constexpr std::size_t batch = 4 * lanesOf<W>;
    KeyPlanes<std::uint64_t> keys;
    lanePlaneRoundKeys(context, keys);
    W p[8];
    std::uint8_t partial[batch * blockSize];
    inBatches<batch>(blocks, blockCount, partial, [&](std::uint8_t* work) {
        loadLanePlanes(work, p);
        if (direction == Direction::encipher)
            encipherPlanes<LaneMoves>(p, keys, context.rounds);
        else
            decipherPlanes<LaneMoves>(p, keys, context.rounds);
        storeLanePlanes(p, work);
    });
    wipeObject(keys);
    wipeObject(p);
    wipeObject(partial);
}

#if defined(__SSE2__) || defined(__ARM_NEON)
// Two lanes in one 128-bit register, which every x86-64 and AArch64 processor has.
using TwoLanes = std::uint64_t __attribute__((vector_size(16)));
#define TESSALY_AES_TWO_LANES 1

// A call of one lane's four blocks or fewer runs in one lane rather than padded to eight.
void cryptBlocksTwoLanes(const AesEngine& context, std::uint8_t* blocks, std::size_t blockCount,
                         Direction direction) {
    if (blockCount <= 4)
        cryptBlocksSliced<std::uint64_t>(context, blocks, blockCount, direction);
    else
        cryptBlocksSliced<TwoLanes>(context, blocks, blockCount, direction);
}
#endif

#ifdef TESSALY_AES_NI
// ---- bitsliced in planes, with byte shuffles (SSSE3, AVX2) --------------------------------
// Eight blocks, one to a register, become eight bit planes once on the way in (the same bit
// transposition as above: plane k, byte m, bit j is bit k of byte m of block j). Each of the
// moves is then one PSHUFB of a plane's bytes. A YMM register holds a second group of eight
// blocks in its upper half, which PSHUFB treats alike.

using EightBlocks = std::uint64_t __attribute__((vector_size(16)));
using SixteenBlocks = std::uint64_t __attribute__((vector_size(32)));
using ByteIndices = std::array<std::uint8_t, 16>;

// In place, by reference: Clang refuses YMM vectors by value in the helpers, which are built
// without AVX until flattened into the kernel.
__attribute__((target("ssse3"))) inline void shuffleBytes(EightBlocks& x, const ByteIndices& to) {
    const __m128i indices = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to.data()));
    x = reinterpret_cast<EightBlocks>(_mm_shuffle_epi8(reinterpret_cast<__m128i>(x), indices));
}
__attribute__((target("avx2"))) inline void shuffleBytes(SixteenBlocks& x, const ByteIndices& to) {
    const __m256i indices = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(to.data())));
    x = reinterpret_cast<SixteenBlocks>(_mm256_shuffle_epi8(reinterpret_cast<__m256i>(x), indices));
}

// Byte 4c + r of a block is row r of column c. Each table names the byte that lands there.
template <typename Place>
constexpr ByteIndices byteIndices(Place place) {
    ByteIndices to{};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) to[4 * column + row] = static_cast<std::uint8_t>(place(column, row));
    return to;
}
template <int Times>
constexpr ByteIndices shiftRowsIndices = byteIndices([](int c, int r) { return 4 * ((c + Times * r) % 4) + r; });
template <int Rows, int Columns>
constexpr ByteIndices rowsAndColumnsUpIndices =
    byteIndices([](int c, int r) { return 4 * ((c + Columns) % 4) + (r + Rows) % 4; });

struct ByteShuffles {
    template <int Rows, int Columns, typename W>
    static void rowsAndColumnsUp(W& x) {
        shuffleBytes(x, rowsAndColumnsUpIndices<Rows, Columns>);
    }
    template <int Times, typename W>
    static void shiftRows(W& x) {
        shuffleBytes(x, shiftRowsIndices<Times>);
    }
};

// Plane k of a round key: byte m all ones where bit k of the drifted key's byte m is set, for
// every block.
template <typename W>
void planeRoundKeys(const AesEngine& context, KeyPlanes<W>& planes) {
    using Bytes = std::uint8_t __attribute__((vector_size(16)));
    for (int round = 0; round <= context.rounds; ++round) {
        std::uint8_t key[blockSize];
        driftedRoundKey(context, round, key);
        Bytes bytes;
        std::memcpy(&bytes, key, sizeof key);
        for (int k = 0; k < 8; ++k) {
            const Bytes bit = Bytes{} + static_cast<std::uint8_t>(1u << k);
            const Bytes plane = reinterpret_cast<Bytes>((bytes & bit) == bit);
            for (std::size_t half = 0; half < sizeof(W); half += 16) std::memcpy(reinterpret_cast<std::uint8_t*>(&planes[round][k]) + half, &plane, 16);
        }
        wipe(key, sizeof key);
    }
}

// Register j holds block j (and in a YMM register's upper half block j + 8).
template <typename W>
void cryptBlocksPlanes(const AesEngine& context, std::uint8_t* blocks, std::size_t blockCount, Direction direction) {
    constexpr std::size_t groups = sizeof(W) / 16, batch = 8 * groups;
    KeyPlanes<W> keys;
    planeRoundKeys(context, keys);
    W p[8];
    std::uint8_t partial[batch * blockSize];
    inBatches<batch>(blocks, blockCount, partial, [&](std::uint8_t* work) {
        for (int j = 0; j < 8; ++j)
            for (std::size_t g = 0; g < groups; ++g)
                std::memcpy(reinterpret_cast<std::uint8_t*>(&p[j]) + 16 * g, work + blockSize * (8 * g + j), blockSize);
        transposeBits(p);
        if (direction == Direction::encipher)
            encipherPlanes<ByteShuffles>(p, keys, context.rounds);
        else
            decipherPlanes<ByteShuffles>(p, keys, context.rounds);
        transposeBits(p);
        for (int j = 0; j < 8; ++j)
            for (std::size_t g = 0; g < groups; ++g)
                std::memcpy(work + blockSize * (8 * g + j), reinterpret_cast<const std::uint8_t*>(&p[j]) + 16 * g, blockSize);
    });
    wipeObject(keys);
    wipeObject(p);
    wipeObject(partial);
}

// Flattened, so that every helper is compiled for the kernel's instruction set inside it.
[[gnu::flatten]] __attribute__((target("ssse3"))) void cryptBlocksPlanesSsse3(
    const AesEngine& context, std::uint8_t* blocks, std::size_t blockCount, Direction direction) {
    cryptBlocksPlanes<EightBlocks>(context, blocks, blockCount, direction);
}
[[gnu::flatten]] __attribute__((target("avx2"))) void cryptBlocksPlanesAvx2(
    const AesEngine& context, std::uint8_t* blocks, std::size_t blockCount, Direction direction) {
    cryptBlocksPlanes<SixteenBlocks>(context, blocks, blockCount, direction);
    _mm256_zeroupper();
}

#endif

// The key schedule's two primitives on its big-endian words, computed as the blocks are.
// SubWord needs no transposition: the word shifted right by k serves as plane k, since bit 8i
// of it is bit k of byte i. The circuit works on every bit alike, so the other 28 bits of
// each plane compute alongside and are masked off at the end.
std::uint32_t subWordSliced(std::uint32_t w) {
    std::uint32_t planes[8];
    for (int k = 0; k < 8; ++k) planes[7 - k] = w >> k;
    substitutePlanes(planes);
    std::uint32_t substituted = 0;
    for (int k = 0; k < 8; ++k) substituted |= (planes[7 - k] & 0x01010101u) << k;
    return substituted;
}

std::uint32_t inverseMixColumnSliced(std::uint32_t w) {
    return __builtin_bswap32(static_cast<std::uint32_t>(inverseMixColumns(std::uint64_t{__builtin_bswap32(w)})));
}

// FIPS 197's key expansion over SubWord and InvMixColumns as a path computes them.
template <std::uint32_t (*SubWord)(std::uint32_t), std::uint32_t (*InverseMixColumn)(std::uint32_t)>
[[gnu::always_inline]] inline bool expandKey(AesEngine& engine, std::span<const std::uint8_t> key, Direction use) {
    const std::size_t keyWords = key.size() / 4;
    if (key.size() != 16 && key.size() != 24 && key.size() != 32) return false;
    const std::int32_t rounds = static_cast<std::int32_t>(keyWords + 6);
    engine.rounds = rounds;
    const std::size_t totalWords = 4 * (rounds + 1);
    std::uint32_t* w = engine.encipherKeys.data();
    for (std::size_t i = 0; i < keyWords; ++i) w[i] = load32_be(key.data() + 4 * i);
    for (std::size_t i = keyWords; i < totalWords; ++i) {
        std::uint32_t temp = w[i - 1];
        if (i % keyWords == 0)
            temp = SubWord(rotateRight(temp, 24)) ^ roundConstants[i / keyWords - 1];
        else if (keyWords > 6 && i % keyWords == 4)
            temp = SubWord(temp);
        w[i] = w[i - keyWords] ^ temp;
    }
    if (use == Direction::decipher) {
        // Equivalent inverse cipher: the round keys in reverse order, the inner ones passed
        // through InvMixColumns.
        std::uint32_t* d = engine.decipherKeys.data();
        for (int round = 0; round <= rounds; ++round)
            for (int j = 0; j < 4; ++j) {
                const std::uint32_t word = w[4 * (rounds - round) + j];
                d[4 * round + j] = round == 0 || round == rounds ? word : InverseMixColumn(word);
            }
    }
    return true;
}

#ifdef TESSALY_AES_NI
// ---- a block at a time, the S-box by byte shuffles (SSSE3, AVX2) -------------------------
// For calls of a few blocks, where a batch of bit planes would mostly transform padding, and
// for the key schedule's SubWord. The S-box is a PSHUFB lookup in each row of sixteen entries
// that share a high nibble. A row's lookup keeps only the bytes of its own high nibble: PSHUFB
// zeroes a byte whose index has its top bit set, and the byte XOR the row's nibble, plus 0x70
// with saturation, has that bit set for every other row. Every row is loaded whole, so no
// address depends on a byte. SSSE3 looks up one row at a time; AVX2 two, one in each lane.
// Blocks are deciphered by the direct inverse cipher, on the encipher keys taken backwards.
#define TESSALY_SHUFFLED_TARGET __attribute__((target("ssse3")))
#define TESSALY_SHUFFLED_AVX2_TARGET __attribute__((target("avx2")))

using TableRows = std::array<ByteIndices, 16>;
using RowPairs = std::array<std::array<std::uint8_t, 32>, 8>;  // rows h and h + 8

constexpr TableRows rowsOf(const std::array<std::uint8_t, 256>& table) {
    TableRows rows{};
    for (int x = 0; x < 256; ++x) rows[x >> 4][x & 15] = table[x];
    return rows;
}
constexpr RowPairs pairsOf(const TableRows& rows) {
    RowPairs pairs{};
    for (int h = 0; h < 8; ++h)
        for (int i = 0; i < 16; ++i) {
            pairs[h][i] = rows[h][i];
            pairs[h][16 + i] = rows[h + 8][i];
        }
    return pairs;
}
constexpr TableRows sboxRows = rowsOf(sbox), inverseSboxRows = rowsOf(inverseSbox);
constexpr RowPairs sboxRowPairs = pairsOf(sboxRows), inverseSboxRowPairs = pairsOf(inverseSboxRows);

TESSALY_SHUFFLED_TARGET inline __m128i loadBytes(const ByteIndices& bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data()));
}

// Two accumulators halve the chain of ORs.
struct ShuffledSsse3 {
    template <bool Inverse>
    TESSALY_SHUFFLED_TARGET static __m128i substitute(__m128i x) {
        const TableRows& rows = Inverse ? inverseSboxRows : sboxRows;
        const __m128i otherRows = _mm_set1_epi8(0x70);
        __m128i even = _mm_setzero_si128(), odd = _mm_setzero_si128();
#pragma GCC unroll 16
        for (int h = 0; h < 16; h += 2) {
            const __m128i evenNibble = _mm_set1_epi8(static_cast<char>(h << 4));
            const __m128i oddNibble = _mm_set1_epi8(static_cast<char>((h + 1) << 4));
            const __m128i atEven = _mm_adds_epu8(_mm_xor_si128(x, evenNibble), otherRows);
            const __m128i atOdd = _mm_adds_epu8(_mm_xor_si128(x, oddNibble), otherRows);
            even = _mm_or_si128(even, _mm_shuffle_epi8(loadBytes(rows[h]), atEven));
            odd = _mm_or_si128(odd, _mm_shuffle_epi8(loadBytes(rows[h + 1]), atOdd));
        }
        return _mm_or_si128(even, odd);
    }
};

struct ShuffledAvx2 {
    template <bool Inverse>
    TESSALY_SHUFFLED_AVX2_TARGET static __m128i substitute(__m128i x) {
        const RowPairs& pairs = Inverse ? inverseSboxRowPairs : sboxRowPairs;
        const __m256i both = _mm256_broadcastsi128_si256(x), otherRows = _mm256_set1_epi8(0x70);
        const __m256i upperLane = _mm256_setr_epi64x(0, 0, -1, -1);
        __m256i even = _mm256_setzero_si256(), odd = _mm256_setzero_si256();
#pragma GCC unroll 8
        for (int h = 0; h < 8; h += 2) {
            // Row h in the lower lane, row h + 8 in the upper: the nibbles differ by 8.
            const __m256i evenNibbles = _mm256_xor_si256(_mm256_set1_epi8(static_cast<char>(h << 4)),
                                                         _mm256_and_si256(upperLane, _mm256_set1_epi8(-128)));
            const __m256i oddNibbles = _mm256_add_epi8(evenNibbles, _mm256_set1_epi8(16));
            const __m256i evenRows = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs[h].data()));
            const __m256i oddRows = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs[h + 1].data()));
            const __m256i atEven = _mm256_adds_epu8(_mm256_xor_si256(both, evenNibbles), otherRows);
            const __m256i atOdd = _mm256_adds_epu8(_mm256_xor_si256(both, oddNibbles), otherRows);
            even = _mm256_or_si256(even, _mm256_shuffle_epi8(evenRows, atEven));
            odd = _mm256_or_si256(odd, _mm256_shuffle_epi8(oddRows, atOdd));
        }
        const __m256i all = _mm256_or_si256(even, odd);
        return _mm_or_si128(_mm256_castsi256_si128(all), _mm256_extracti128_si256(all, 1));
    }
};

TESSALY_SHUFFLED_TARGET inline __m128i timesXBytes(__m128i x) {
    const __m128i reduce = _mm_and_si128(_mm_cmpgt_epi8(_mm_setzero_si128(), x), _mm_set1_epi8(0x1B));
    return _mm_xor_si128(_mm_add_epi8(x, x), reduce);
}

// 2a_r + 3a_{r+1} + a_{r+2} + a_{r+3} in every column, as mixColumns above.
TESSALY_SHUFFLED_TARGET inline __m128i mixColumnsBytes(__m128i a) {
    const __m128i upOne = _mm_shuffle_epi8(a, loadBytes(rowsAndColumnsUpIndices<1, 0>));
    const __m128i upTwo = _mm_shuffle_epi8(a, loadBytes(rowsAndColumnsUpIndices<2, 0>));
    const __m128i upThree = _mm_shuffle_epi8(upOne, loadBytes(rowsAndColumnsUpIndices<2, 0>));
    return _mm_xor_si128(_mm_xor_si128(timesXBytes(_mm_xor_si128(a, upOne)), upOne),
                         _mm_xor_si128(upTwo, upThree));
}

// InvMixColumns is MixColumns after adding x^2 (a_r + a_{r+2}) to every byte.
TESSALY_SHUFFLED_TARGET inline __m128i inverseMixColumnsBytes(__m128i a) {
    const __m128i upTwo = _mm_shuffle_epi8(a, loadBytes(rowsAndColumnsUpIndices<2, 0>));
    return mixColumnsBytes(_mm_xor_si128(a, timesXBytes(timesXBytes(_mm_xor_si128(a, upTwo)))));
}

// Round keys as bytes in block order, the form the rounds here and the AES-NI instructions
// take, from the schedule's big-endian words.
TESSALY_SHUFFLED_TARGET void loadRoundKeys(const std::uint32_t* words, int rounds, __m128i* keys) {
    const __m128i wordsToBytes = _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    for (int i = 0; i <= rounds; ++i)
        keys[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(words + 4 * i)),
                                   wordsToBytes);
}

template <typename Shuffled>
TESSALY_SHUFFLED_TARGET inline std::uint32_t subWordShuffled(std::uint32_t w) {
    const __m128i word = _mm_cvtsi32_si128(static_cast<int>(w));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(Shuffled::template substitute<false>(word)));
}

// Round keys in vector registers are wiped by vector stores: memset's string store starts
// slowly, and a call on one block costs only a few dozen cycles besides. (A barrier after each
// store, or the compiler makes the loop a memset again.)
template <typename Vector, std::size_t Count>
[[gnu::always_inline]] inline void wipeRoundKeys(Vector (&keys)[Count]) {
    for (Vector& key : keys) {
        key = Vector{};
        __asm__ __volatile__("" : : "r"(&key) : "memory");
    }
}

// A 128- or 256-bit key expanded four words at a time, in block byte order: the next round key
// is the previous one's prefix XOR (three shifted copies) and one word, broadcast: SubWord of
// the last word of `source` (rotated first where Rotate) and the round constant. These two
// halves serve the AES-NI path as well, which takes SubWord from AESENCLAST.
template <bool Rotate>
TESSALY_SHUFFLED_TARGET inline __m128i broadcastLastWord(__m128i source) {
    const __m128i lastWord = Rotate ? _mm_setr_epi8(13, 14, 15, 12, 13, 14, 15, 12, 13, 14, 15, 12, 13, 14, 15, 12)
                                    : _mm_setr_epi8(12, 13, 14, 15, 12, 13, 14, 15, 12, 13, 14, 15, 12, 13, 14, 15);
    return _mm_shuffle_epi8(source, lastWord);
}
TESSALY_SHUFFLED_TARGET inline __m128i prefixXorWith(__m128i previous, __m128i word) {
    previous = _mm_xor_si128(previous, _mm_slli_si128(previous, 4));
    previous = _mm_xor_si128(previous, _mm_slli_si128(previous, 8));
    // The prefix is ready long before SubWord: one XOR after it, not the two GCC would
    // otherwise put there by reassociating.
    __asm__("" : "+x"(previous));
    return _mm_xor_si128(previous, word);
}

template <typename Shuffled, bool Rotate>
TESSALY_SHUFFLED_TARGET inline __m128i nextRoundKeyShuffled(__m128i previous, __m128i source, int roundConstant) {
    const __m128i substituted = Shuffled::template substitute<false>(broadcastLastWord<Rotate>(source));
    return prefixXorWith(previous, _mm_xor_si128(substituted, _mm_set1_epi32(roundConstant)));
}

// The encipher round keys in block byte order; 0 for a key of another size, else the number
// of rounds. A 192-bit key goes word by word through expandKey.
template <typename Shuffled>
TESSALY_SHUFFLED_TARGET inline int roundKeysShuffled(const std::uint8_t* key, std::size_t keySize,
                                                     __m128i (&keys)[15]) {
    const auto constantOf = [](int step) { return static_cast<int>(roundConstants[step] >> 24); };
    if (keySize == 16) {
        keys[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
        for (int round = 1; round <= 10; ++round)
            keys[round] =
                nextRoundKeyShuffled<Shuffled, true>(keys[round - 1], keys[round - 1], constantOf(round - 1));
        return 10;
    }
    if (keySize == 32) {
        keys[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
        keys[1] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key + 16));
        for (int pair = 1; pair <= 7; ++pair) {
            keys[2 * pair] =
                nextRoundKeyShuffled<Shuffled, true>(keys[2 * pair - 2], keys[2 * pair - 1], constantOf(pair - 1));
            if (pair < 7)
                keys[2 * pair + 1] = nextRoundKeyShuffled<Shuffled, false>(keys[2 * pair - 1], keys[2 * pair], 0);
        }
        return 14;
    }
    if (keySize != 24) return 0;
    AesEngine words;
    expandKey<subWordShuffled<Shuffled>, inverseMixColumnSliced>(words, {key, keySize}, Direction::encipher);
    loadRoundKeys(words.encipherKeys.data(), words.rounds, keys);
    wipeObject(words);
    return 12;
}

// keys: the encipher round keys in block byte order, whichever the direction.
template <typename Shuffled>
TESSALY_SHUFFLED_TARGET inline void cryptBlocksShuffled(const __m128i* keys, int rounds, std::uint8_t* blocks,
                                                        std::size_t blockCount, Direction direction) {
    const __m128i shift = loadBytes(shiftRowsIndices<1>), unshift = loadBytes(shiftRowsIndices<3>);
    for (std::size_t i = 0; i < blockCount; ++i) {
        auto* block = reinterpret_cast<__m128i*>(blocks + blockSize * i);
        __m128i s = _mm_loadu_si128(block);
        if (direction == Direction::encipher) {
            s = _mm_xor_si128(s, keys[0]);
            for (int round = 1; round < rounds; ++round)
                s = _mm_xor_si128(mixColumnsBytes(_mm_shuffle_epi8(Shuffled::template substitute<false>(s), shift)),
                                  keys[round]);
            s = _mm_xor_si128(_mm_shuffle_epi8(Shuffled::template substitute<false>(s), shift), keys[rounds]);
        } else {
            s = _mm_xor_si128(s, keys[rounds]);
            for (int round = rounds - 1; round > 0; --round)
                s = inverseMixColumnsBytes(
                    _mm_xor_si128(_mm_shuffle_epi8(Shuffled::template substitute<true>(s), unshift), keys[round]));
            s = _mm_xor_si128(_mm_shuffle_epi8(Shuffled::template substitute<true>(s), unshift), keys[0]);
        }
        _mm_storeu_si128(block, s);
    }
}

// The same from a keyed engine's words.
template <typename Shuffled>
TESSALY_SHUFFLED_TARGET inline void cryptBlocksShuffled(const AesEngine& context, std::uint8_t* blocks,
                                                        std::size_t blockCount, Direction direction) {
    alignas(16) __m128i keys[15];
    loadRoundKeys(context.encipherKeys.data(), context.rounds, keys);
    cryptBlocksShuffled<Shuffled>(keys, context.rounds, blocks, blockCount, direction);
    wipeRoundKeys(keys);
}

// A short call, keyed in the call: the round keys are made in the form the rounds take and
// never pass through the engine's words.
template <typename Shuffled>
TESSALY_SHUFFLED_TARGET inline bool keyAndCryptShuffled(const std::uint8_t* key, std::size_t keySize, Direction direction,
                                                        std::uint8_t* blocks, std::size_t blockCount, std::uint8_t* more,
                                                        std::size_t moreCount) {
    alignas(16) __m128i keys[15];
    const int rounds = roundKeysShuffled<Shuffled>(key, keySize, keys);
    if (rounds != 0) {
        cryptBlocksShuffled<Shuffled>(keys, rounds, blocks, blockCount, direction);
        if (moreCount != 0) cryptBlocksShuffled<Shuffled>(keys, rounds, more, moreCount, direction);
    }
    wipeRoundKeys(keys);
    return rounds != 0;
}

// ---- AES-NI path -------------------------------------------------------------------------

#define TESSALY_AESNI_TARGET __attribute__((target("aes,sse4.1,ssse3")))

// Six blocks in flight: six states and one round key fit the eight XMM registers of i686.
constexpr std::size_t interleave = 6;

template <bool Forward>
TESSALY_AESNI_TARGET inline __m128i middleRound(__m128i state, __m128i key) {
    return Forward ? _mm_aesenc_si128(state, key) : _mm_aesdec_si128(state, key);
}
template <bool Forward>
TESSALY_AESNI_TARGET inline __m128i lastRound(__m128i state, __m128i key) {
    return Forward ? _mm_aesenclast_si128(state, key) : _mm_aesdeclast_si128(state, key);
}

// keys: the round keys of the direction, in use order.
template <bool Forward>
TESSALY_AESNI_TARGET void cryptBlocksNi(const __m128i* keys, int rounds, std::uint8_t* blocks,
                                        std::size_t blockCount) {
    auto* data = reinterpret_cast<__m128i*>(blocks);
    std::size_t i = 0;
    for (; i + interleave <= blockCount; i += interleave) {
        __m128i s[interleave];
        for (std::size_t b = 0; b < interleave; ++b)
            s[b] = _mm_xor_si128(_mm_loadu_si128(data + i + b), keys[0]);
        for (int round = 1; round < rounds; ++round) {
            const __m128i key = keys[round];
            for (std::size_t b = 0; b < interleave; ++b) s[b] = middleRound<Forward>(s[b], key);
        }
        for (std::size_t b = 0; b < interleave; ++b)
            _mm_storeu_si128(data + i + b, lastRound<Forward>(s[b], keys[rounds]));
    }
    for (; i < blockCount; ++i) {
        __m128i s = _mm_xor_si128(_mm_loadu_si128(data + i), keys[0]);
        for (int round = 1; round < rounds; ++round) s = middleRound<Forward>(s, keys[round]);
        _mm_storeu_si128(data + i, lastRound<Forward>(s, keys[rounds]));
    }
}

// SubWord by AESENCLAST on a register whose four columns are equal: ShiftRows then moves
// nothing, so the instruction is SubBytes and the XOR with its key operand. AESKEYGENASSIST
// computes the same, but is microcoded on many processors (on the Xeon of our benchmarks a
// key set-up with it took three times as long), and it sits on the key set-up's critical
// path. The instructions take the schedule's words as bytes in order.

// The next round key of a 128- or 256-bit key (see broadcastLastWord and prefixXorWith).
template <bool Rotate>
TESSALY_AESNI_TARGET inline __m128i nextRoundKey(__m128i previous, __m128i source, int roundConstant) {
    return prefixXorWith(previous, _mm_aesenclast_si128(broadcastLastWord<Rotate>(source), _mm_set1_epi32(roundConstant)));
}

template <int Round>
TESSALY_AESNI_TARGET inline void expand128(__m128i* keys) {
    if constexpr (Round <= 10) {
        constexpr int roundConstant = static_cast<int>(roundConstants[Round - 1] >> 24);
        keys[Round] = nextRoundKey<true>(keys[Round - 1], keys[Round - 1], roundConstant);
        expand128<Round + 1>(keys);
    }
}

// Round keys 2i and 2i + 1 of a 256-bit key: RotWord and SubWord with the constant, then
// SubWord alone.
template <int Pair>
TESSALY_AESNI_TARGET inline void expand256(__m128i* keys) {
    if constexpr (Pair <= 7) {
        constexpr int roundConstant = static_cast<int>(roundConstants[Pair - 1] >> 24);
        keys[2 * Pair] = nextRoundKey<true>(keys[2 * Pair - 2], keys[2 * Pair - 1], roundConstant);
        if constexpr (Pair < 7) keys[2 * Pair + 1] = nextRoundKey<false>(keys[2 * Pair - 1], keys[2 * Pair], 0);
        expand256<Pair + 1>(keys);
    }
}

// A 192-bit key six words at a time: four in `quad`, two in the low half of `pair`. The pair's
// second word is the one RotWord and SubWord take. The next quad is the prefix XOR of the last
// one and that word, broadcast; the next pair is its own prefix XOR and the new quad's last
// word, broadcast. (The pair's upper half carries words no round key reads.)
TESSALY_AESNI_TARGET inline void nextSixWords(__m128i& quad, __m128i& pair, int roundConstant) {
    const __m128i secondWordRotated = _mm_setr_epi8(5, 6, 7, 4, 5, 6, 7, 4, 5, 6, 7, 4, 5, 6, 7, 4);
    quad = prefixXorWith(quad, _mm_aesenclast_si128(_mm_shuffle_epi8(pair, secondWordRotated),
                                                    _mm_set1_epi32(roundConstant)));
    pair = _mm_xor_si128(_mm_xor_si128(pair, _mm_slli_si128(pair, 4)), _mm_shuffle_epi32(quad, 0xFF));
}

// Round keys 3n + 1 to 3n + 3 of a 192-bit key from steps 2n + 1 and 2n + 2: the words run on
// across round keys, so two steps' twelve words make three of them.
template <int N>
TESSALY_AESNI_TARGET inline void expand192(__m128i* keys, __m128i quad, __m128i pair) {
    if constexpr (N < 4) {
        const __m128i previousPair = pair;
        nextSixWords(quad, pair, static_cast<int>(roundConstants[2 * N] >> 24));
        keys[3 * N + 1] = _mm_unpacklo_epi64(previousPair, quad);
        keys[3 * N + 2] = _mm_alignr_epi8(pair, quad, 8);
        nextSixWords(quad, pair, static_cast<int>(roundConstants[2 * N + 1] >> 24));
        keys[3 * N + 3] = quad;
        expand192<N + 1>(keys, quad, pair);
    }
}

// The schedule as the engine keeps it (big-endian words) from the instructions' round keys.
TESSALY_AESNI_TARGET void storeRoundKeys(const __m128i* keys, int rounds, std::uint32_t* words) {
    const __m128i bytesToWords = _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    for (int i = 0; i <= rounds; ++i)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(words + 4 * i), _mm_shuffle_epi8(keys[i], bytesToWords));
}

// Equivalent inverse cipher, in place: the round keys reversed, the inner ones through AESIMC.
TESSALY_AESNI_TARGET void invertRoundKeys(__m128i* keys, int rounds) {
    for (int low = 0, high = rounds; low < high; ++low, --high) std::swap(keys[low], keys[high]);
    for (int round = 1; round < rounds; ++round) keys[round] = _mm_aesimc_si128(keys[round]);
}

// The round keys of the direction `use`, in the instructions' form and use order; 0 for a key
// of another size, else the number of rounds.
TESSALY_AESNI_TARGET int roundKeysNi(const std::uint8_t* key, std::size_t keySize, Direction use, __m128i (&keys)[15]) {
    int rounds = 0;
    if (keySize == 16) {
        rounds = 10;
        keys[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
        expand128<1>(keys);
    } else if (keySize == 32) {
        rounds = 14;
        keys[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
        keys[1] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key + 16));
        expand256<1>(keys);
    } else if (keySize == 24) {
        rounds = 12;
        keys[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
        expand192<0>(keys, keys[0], _mm_loadl_epi64(reinterpret_cast<const __m128i*>(key + 16)));
    } else {
        return 0;
    }
    if (use == Direction::decipher) invertRoundKeys(keys, rounds);
    return rounds;
}

TESSALY_AESNI_TARGET bool setKeyAesNi(AesEngine& engine, std::span<const std::uint8_t> key, Direction use) {
    alignas(16) __m128i keys[15];
    engine.rounds = roundKeysNi(key.data(), key.size(), Direction::encipher, keys);
    if (engine.rounds == 0) return false;
    storeRoundKeys(keys, engine.rounds, engine.encipherKeys.data());
    if (use == Direction::decipher) {
        invertRoundKeys(keys, engine.rounds);
        storeRoundKeys(keys, engine.rounds, engine.decipherKeys.data());
    }
    wipeRoundKeys(keys);
    return true;
}

// A kernel over round keys in the instructions' form, for one direction.
using KernelNi = void (*)(const __m128i* keys, int rounds, std::uint8_t* blocks, std::size_t blockCount);

// An AES-NI path's BlocksFunction and KeyAndCryptFunction over its kernels: the first takes
// the round keys from the engine's words, the second expands them in the call.
template <KernelNi Encipher, KernelNi Decipher>
TESSALY_AESNI_TARGET void cryptBlocksNiPath(const AesEngine& context, std::uint8_t* blocks, std::size_t blockCount,
                                            Direction direction) {
    const bool forward = direction == Direction::encipher;
    alignas(16) __m128i keys[15];
    loadRoundKeys(forward ? context.encipherKeys.data() : context.decipherKeys.data(), context.rounds, keys);
    (forward ? Encipher : Decipher)(keys, context.rounds, blocks, blockCount);
    wipeRoundKeys(keys);
}

template <KernelNi Encipher, KernelNi Decipher>
TESSALY_AESNI_TARGET bool keyAndCryptNiPath(const std::uint8_t* key, std::size_t keySize, Direction direction,
                                            std::uint8_t* blocks, std::size_t blockCount, std::uint8_t* more,
                                            std::size_t moreCount) {
    const KernelNi kernel = direction == Direction::encipher ? Encipher : Decipher;
    alignas(16) __m128i keys[15];
    const int rounds = roundKeysNi(key, keySize, direction, keys);
    if (rounds != 0) {
        kernel(keys, rounds, blocks, blockCount);
        if (moreCount != 0) kernel(keys, rounds, more, moreCount);
    }
    wipeRoundKeys(keys);
    return rounds != 0;
}

// Two blocks per instruction in the YMM registers: eight registers in flight on x86-64 (the
// latency of four cycles at two per cycle), six where i686 has only eight in all.
#define TESSALY_VAES_TARGET __attribute__((target("vaes,avx2,aes,sse4.1,ssse3")))
constexpr std::size_t vaesInterleave = sizeof(void*) == 8 ? 8 : 6;

template <bool Forward>
TESSALY_VAES_TARGET inline __m256i middleRoundWide(__m256i state, __m256i key) {
    return Forward ? _mm256_aesenc_epi128(state, key) : _mm256_aesdec_epi128(state, key);
}
template <bool Forward>
TESSALY_VAES_TARGET inline __m256i lastRoundWide(__m256i state, __m256i key) {
    return Forward ? _mm256_aesenclast_epi128(state, key) : _mm256_aesdeclast_epi128(state, key);
}

template <bool Forward>
TESSALY_VAES_TARGET void cryptBlocksWide(const __m128i* narrowKeys, int rounds, std::uint8_t* blocks,
                                         std::size_t blockCount) {
    alignas(32) __m256i keys[15] = {};  // zeroed for the compiler only: rounds + 1 are filled
    for (int round = 0; round <= rounds; ++round) keys[round] = _mm256_broadcastsi128_si256(narrowKeys[round]);
    auto* data = reinterpret_cast<__m256i*>(blocks);
    std::size_t i = 0;  // in pairs of blocks
    const std::size_t pairs = blockCount / 2;
    for (; i + vaesInterleave <= pairs; i += vaesInterleave) {
        __m256i s[vaesInterleave];
        for (std::size_t b = 0; b < vaesInterleave; ++b)
            s[b] = _mm256_xor_si256(_mm256_loadu_si256(data + i + b), keys[0]);
        for (int round = 1; round < rounds; ++round) {
            const __m256i key = keys[round];
            for (std::size_t b = 0; b < vaesInterleave; ++b) s[b] = middleRoundWide<Forward>(s[b], key);
        }
        for (std::size_t b = 0; b < vaesInterleave; ++b)
            _mm256_storeu_si256(data + i + b, lastRoundWide<Forward>(s[b], keys[rounds]));
    }
    for (; i < pairs; ++i) {
        __m256i s = _mm256_xor_si256(_mm256_loadu_si256(data + i), keys[0]);
        for (int round = 1; round < rounds; ++round) s = middleRoundWide<Forward>(s, keys[round]);
        _mm256_storeu_si256(data + i, lastRoundWide<Forward>(s, keys[rounds]));
    }
    if (blockCount % 2 != 0) {
        auto* last = reinterpret_cast<__m128i*>(blocks) + blockCount - 1;
        __m128i s = _mm_xor_si128(_mm_loadu_si128(last), narrowKeys[0]);
        for (int round = 1; round < rounds; ++round) s = middleRound<Forward>(s, narrowKeys[round]);
        _mm_storeu_si128(last, lastRound<Forward>(s, narrowKeys[rounds]));
    }
    wipeRoundKeys(keys);
    _mm256_zeroupper();
}

// Four blocks per instruction in the ZMM registers. Each round's key is broadcast from the
// narrow schedule as it is used, so no wide copy of it sits on the stack. Four registers in
// flight (sixteen blocks) keep the unit busy, and leave i686 room enough among its eight that
// GCC spills no state; with six it spilled four a round, and the kernel ran at three quarters of
// the rate it has with four. On i686 the YMM kernel, with six pairs in flight, also ran slower.
// The last one to three blocks go through the same instructions under a mask.
#define TESSALY_VAES512_TARGET __attribute__((target("vaes,avx512f,avx2,aes,sse4.1,ssse3")))
constexpr std::size_t vaes512Interleave = 4;

template <bool Forward>
TESSALY_VAES512_TARGET inline __m512i middleRound512(__m512i state, __m512i key) {
    return Forward ? _mm512_aesenc_epi128(state, key) : _mm512_aesdec_epi128(state, key);
}
template <bool Forward>
TESSALY_VAES512_TARGET inline __m512i lastRound512(__m512i state, __m512i key) {
    return Forward ? _mm512_aesenclast_epi128(state, key) : _mm512_aesdeclast_epi128(state, key);
}
// (The masked form with every lane set: GCC 12's plain one warns of an undefined operand.)
TESSALY_VAES512_TARGET inline __m512i roundKey512(const __m128i* keys, int round) {
    return _mm512_maskz_broadcast_i32x4(static_cast<__mmask16>(0xFFFF), _mm_load_si128(keys + round));
}

template <bool Forward>
TESSALY_VAES512_TARGET void cryptBlocks512(const __m128i* keys, int rounds, std::uint8_t* blocks,
                                           std::size_t blockCount) {
    constexpr std::size_t blocksPerRegister = 4;
    std::size_t i = 0;  // in blocks
    for (; i + vaes512Interleave * blocksPerRegister <= blockCount; i += vaes512Interleave * blocksPerRegister) {
        auto* data = reinterpret_cast<__m512i*>(blocks + i * blockSize);
        __m512i s[vaes512Interleave];
        const __m512i first = roundKey512(keys, 0);
        for (std::size_t b = 0; b < vaes512Interleave; ++b) s[b] = _mm512_xor_si512(_mm512_loadu_si512(data + b), first);
        for (int round = 1; round < rounds; ++round) {
            const __m512i key = roundKey512(keys, round);
            for (std::size_t b = 0; b < vaes512Interleave; ++b) s[b] = middleRound512<Forward>(s[b], key);
        }
        const __m512i last = roundKey512(keys, rounds);
        for (std::size_t b = 0; b < vaes512Interleave; ++b) _mm512_storeu_si512(data + b, lastRound512<Forward>(s[b], last));
    }
    for (; i < blockCount; i += blocksPerRegister) {
        const std::size_t count = std::min(blockCount - i, blocksPerRegister);
        const auto lanes = static_cast<__mmask8>((1u << 2 * count) - 1);  // two 64-bit lanes a block
        std::uint8_t* data = blocks + i * blockSize;
        __m512i s = _mm512_xor_si512(_mm512_maskz_loadu_epi64(lanes, data), roundKey512(keys, 0));
        for (int round = 1; round < rounds; ++round) s = middleRound512<Forward>(s, roundKey512(keys, round));
        _mm512_mask_storeu_epi64(data, lanes, lastRound512<Forward>(s, roundKey512(keys, rounds)));
    }
    _mm256_zeroupper();
}

// For a short call the narrow kernel is quicker: it skips broadcasting the round keys.
template <bool Forward, KernelNi Wide>
void cryptBlocksWideOrNi(const __m128i* keys, int rounds, std::uint8_t* blocks, std::size_t blockCount) {
    if (blockCount <= shortCallBlocks)
        cryptBlocksNi<Forward>(keys, rounds, blocks, blockCount);
    else
        Wide(keys, rounds, blocks, blockCount);
}

// The AES-NI path whose longer calls go through the wide kernel of each direction.
template <KernelNi WideEncipher, KernelNi WideDecipher>
constexpr Path widePath(const char* name) {
    constexpr KernelNi encipher = cryptBlocksWideOrNi<true, WideEncipher>;
    constexpr KernelNi decipher = cryptBlocksWideOrNi<false, WideDecipher>;
    return {name, setKeyAesNi, cryptBlocksNiPath<encipher, decipher>, keyAndCryptNiPath<encipher, decipher>, true};
}

// Five blocks (a whole register and a tail) through a wide kernel and through AES-NI. An
// emulator may report VAES and compute it wrongly (QEMU 7.2's user mode gives the second block
// of a YMM register the first one's result), so a wide path is taken only where it agrees.
template <KernelNi Wide>
bool agreesWithAesNi() {
    AesEngine engine;
    const std::uint8_t key[16] = {};
    setKeyAesNi(engine, key, Direction::encipher);
    std::uint8_t wide[5 * blockSize], narrow[5 * blockSize];
    for (std::size_t i = 0; i < sizeof wide; ++i) wide[i] = narrow[i] = static_cast<std::uint8_t>(i);
    alignas(16) __m128i keys[15];
    loadRoundKeys(engine.encipherKeys.data(), engine.rounds, keys);
    Wide(keys, engine.rounds, wide, 5);
    cryptBlocksNi<true>(keys, engine.rounds, narrow, 5);
    return std::memcmp(wide, narrow, sizeof wide) == 0;
}

#endif  // TESSALY_AES_NI

bool setKeySliced(AesEngine& engine, std::span<const std::uint8_t> key, Direction use) {
    return expandKey<subWordSliced, inverseMixColumnSliced>(engine, key, use);
}

// keyAndCrypt for the paths that work from the engine's words. They decipher with the
// encipher keys, so the inverse schedule is not derived.
template <SetKeyFunction SetKey, BlocksFunction CryptBlocks>
bool keyAndCryptByEngine(const std::uint8_t* key, std::size_t keySize, Direction direction, std::uint8_t* blocks,
                         std::size_t blockCount, std::uint8_t* more, std::size_t moreCount) {
    AesEngine engine;
    const bool keyed = SetKey(engine, {key, keySize}, Direction::encipher);
    if (keyed) {
        CryptBlocks(engine, blocks, blockCount, direction);
        if (moreCount != 0) CryptBlocks(engine, more, moreCount, direction);
    }
    wipeObject(engine);
    return keyed;
}

template <BlocksFunction CryptBlocks>
constexpr Path slicedPath(const char* name) {
    return {name, setKeySliced, CryptBlocks, keyAndCryptByEngine<setKeySliced, CryptBlocks>};
}

#ifdef TESSALY_AES_NI
// The key schedule and the short calls with each path's own S-box lookups, flattened so that
// every helper is compiled for the instruction set of its caller.
template <typename Shuffled>
TESSALY_SHUFFLED_TARGET inline bool setKeyShuffled(AesEngine& engine, std::span<const std::uint8_t> key, Direction use) {
    return expandKey<subWordShuffled<Shuffled>, inverseMixColumnSliced>(engine, key, use);
}
[[gnu::flatten]] TESSALY_SHUFFLED_TARGET bool setKeyShuffledSsse3(AesEngine& engine, std::span<const std::uint8_t> key,
                                                                  Direction use) {
    return setKeyShuffled<ShuffledSsse3>(engine, key, use);
}
[[gnu::flatten]] TESSALY_SHUFFLED_AVX2_TARGET bool setKeyShuffledAvx2(AesEngine& engine,
                                                                      std::span<const std::uint8_t> key, Direction use) {
    const bool keyed = setKeyShuffled<ShuffledAvx2>(engine, key, use);
    _mm256_zeroupper();
    return keyed;
}
[[gnu::flatten]] TESSALY_SHUFFLED_TARGET void cryptBlocksShuffledSsse3(const AesEngine& context, std::uint8_t* blocks,
                                                                       std::size_t blockCount, Direction direction) {
    cryptBlocksShuffled<ShuffledSsse3>(context, blocks, blockCount, direction);
}
[[gnu::flatten]] TESSALY_SHUFFLED_AVX2_TARGET void cryptBlocksShuffledAvx2(const AesEngine& context, std::uint8_t* blocks,
                                                                           std::size_t blockCount, Direction direction) {
    cryptBlocksShuffled<ShuffledAvx2>(context, blocks, blockCount, direction);
    _mm256_zeroupper();
}
[[gnu::flatten]] TESSALY_SHUFFLED_TARGET bool keyAndCryptShuffledSsse3(const std::uint8_t* key, std::size_t keySize,
                                                                       Direction direction, std::uint8_t* blocks,
                                                                       std::size_t blockCount, std::uint8_t* more,
                                                                       std::size_t moreCount) {
    return keyAndCryptShuffled<ShuffledSsse3>(key, keySize, direction, blocks, blockCount, more, moreCount);
}
[[gnu::flatten]] TESSALY_SHUFFLED_AVX2_TARGET bool keyAndCryptShuffledAvx2(const std::uint8_t* key, std::size_t keySize,
                                                                           Direction direction, std::uint8_t* blocks,
                                                                           std::size_t blockCount, std::uint8_t* more,
                                                                           std::size_t moreCount) {
    const bool keyed = keyAndCryptShuffled<ShuffledAvx2>(key, keySize, direction, blocks, blockCount, more, moreCount);
    _mm256_zeroupper();
    return keyed;
}

// A bit-plane kernel for all but short calls, which go a block at a time.
template <BlocksFunction Short, BlocksFunction Planes>
void cryptBlocksPlanesOrShuffled(const AesEngine& context, std::uint8_t* blocks, std::size_t blockCount,
                                 Direction direction) {
    if (blockCount <= shortCallBlocks)
        Short(context, blocks, blockCount, direction);
    else
        Planes(context, blocks, blockCount, direction);
}

template <SetKeyFunction SetKey, BlocksFunction Short, BlocksFunction Planes, KeyAndCryptFunction ShortKeyAndCrypt>
bool keyAndCryptPlanesOrShuffled(const std::uint8_t* key, std::size_t keySize, Direction direction, std::uint8_t* blocks,
                                 std::size_t blockCount, std::uint8_t* more, std::size_t moreCount) {
    if (blockCount + moreCount <= shortCallBlocks)
        return ShortKeyAndCrypt(key, keySize, direction, blocks, blockCount, more, moreCount);
    return keyAndCryptByEngine<SetKey, cryptBlocksPlanesOrShuffled<Short, Planes>>(key, keySize, direction, blocks,
                                                                                   blockCount, more, moreCount);
}

template <SetKeyFunction SetKey, BlocksFunction Short, BlocksFunction Planes, KeyAndCryptFunction ShortKeyAndCrypt>
constexpr Path planesPath(const char* name) {
    return {name, SetKey, cryptBlocksPlanesOrShuffled<Short, Planes>,
            keyAndCryptPlanesOrShuffled<SetKey, Short, Planes, ShortKeyAndCrypt>};
}
#endif

const cpu::PathList<Path, 7>& paths() {
    static const cpu::PathList<Path, 7> list = [] {
        cpu::PathList<Path, 7> list;
        list.add(slicedPath<cryptBlocksSliced<std::uint64_t>>("bitsliced"));
#ifdef TESSALY_AES_TWO_LANES
        list.add(slicedPath<cryptBlocksTwoLanes>("bitsliced-2x64"));
#endif
#ifdef TESSALY_AES_NI
        const auto cpu = cpu::features();
        if (cpu.ssse3)
            list.add(planesPath<setKeyShuffledSsse3, cryptBlocksShuffledSsse3, cryptBlocksPlanesSsse3,
                                keyAndCryptShuffledSsse3>("bitsliced-ssse3"));
        if (cpu.ssse3 && cpu.avx2)
            list.add(planesPath<setKeyShuffledAvx2, cryptBlocksShuffledAvx2, cryptBlocksPlanesAvx2,
                                keyAndCryptShuffledAvx2>("bitsliced-avx2"));
        if (cpu.aesni && cpu.ssse3 && cpu.sse41)
            list.add({"aes-ni", setKeyAesNi, cryptBlocksNiPath<cryptBlocksNi<true>, cryptBlocksNi<false>>,
                      keyAndCryptNiPath<cryptBlocksNi<true>, cryptBlocksNi<false>>, true});
        const bool vaes = cpu.aesni && cpu.ssse3 && cpu.sse41 && cpu.vaes;
        if (vaes && agreesWithAesNi<cryptBlocksWide<true>>())
            list.add(widePath<cryptBlocksWide<true>, cryptBlocksWide<false>>("vaes"));
        if (vaes && cpu.avx512 && agreesWithAesNi<cryptBlocks512<true>>())
            list.add(widePath<cryptBlocks512<true>, cryptBlocks512<false>>("vaes-512"));
#endif
        return list;
    }();
    return list;
}

}  // namespace

bool AesEngine::setKey(std::span<const std::uint8_t> key, Direction use) {
    return paths().fastest().setKey(*this, key, use);
}

void AesEngine::cryptBlocks(std::uint8_t* blocks, std::size_t blockCount, Direction direction) const {
    paths().fastest().cryptBlocks(*this, blocks, blockCount, direction);
}

bool keyAndCrypt(const std::uint8_t* key, std::size_t keySize, Direction direction, std::uint8_t* blocks,
                 std::size_t blockCount, std::uint8_t* more, std::size_t moreCount) {
    return paths().fastest().keyAndCrypt(key, keySize, direction, blocks, blockCount, more, moreCount);
}

std::span<const Path> availablePaths() { return paths().all(); }

bool runsOnAesNi() { return paths().fastest().onAesNi; }

}  // namespace tessaly::aes
