// Inside the AES engine: the field GF(2^8) and the tables built from it, and the S-box as a
// circuit over bit planes, checked at compile time against those tables. Every path computes
// the S-box rather than looking it up, so no address and no branch depends on a key or data
// byte.
#pragma once

#include <array>
#include <cstdint>

namespace tessaly::aes {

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

constexpr std::uint8_t rotate8(std::uint8_t x, int n) { return static_cast<std::uint8_t>(x << n | x >> (8 - n)); }

struct ByteTables {
    std::array<std::uint8_t, 256> sbox{};
    std::array<std::uint8_t, 256> inverseSbox{};
};

inline constexpr ByteTables byteTables = [] {
    ByteTables t{};
    for (unsigned x = 0; x < 256; ++x) {
        const std::uint8_t b = inverse(static_cast<std::uint8_t>(x));
        const std::uint8_t s = b ^ rotate8(b, 1) ^ rotate8(b, 2) ^ rotate8(b, 3) ^ rotate8(b, 4) ^ 0x63;
        t.sbox[x] = s;
        t.inverseSbox[s] = static_cast<std::uint8_t>(x);
    }
    return t;
}();
inline constexpr const auto& sbox = byteTables.sbox;
inline constexpr const auto& inverseSbox = byteTables.inverseSbox;

constexpr std::uint32_t rotateRight(std::uint32_t x, int n) { return n == 0 ? x : x >> n | x << (32 - n); }

inline constexpr std::array<std::uint32_t, 10> roundConstants = {0x01000000, 0x02000000, 0x04000000, 0x08000000,
                                                                 0x10000000, 0x20000000, 0x40000000, 0x80000000,
                                                                 0x1B000000, 0x36000000};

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

}  // namespace tessaly::aes
