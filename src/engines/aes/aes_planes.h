// Inside the AES engine: words of bytes and bit planes, the rounds on bit planes that the
// bitsliced and shuffled paths share (each with its own Moves), and the key expansion over a
// path's own SubWord.
#pragma once

#include "engines/aes/aes.h"
#include "engines/aes/aes_circuit.h"
#include "engines/common/bytes.h"
#include "engines/common/wipe.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

namespace tessaly::aes {

// ---- words of bytes and bit planes --------------------------------------------------------
// A word W is one or more 64-bit lanes.

template <typename W>
inline constexpr std::size_t lanesOf = sizeof(W) / sizeof(std::uint64_t);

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
        case 0:
            f(std::integral_constant<int, 0>{});
            break;
        case 1:
            f(std::integral_constant<int, 1>{});
            break;
        case 2:
            f(std::integral_constant<int, 2>{});
            break;
        default:
            f(std::integral_constant<int, 3>{});
            break;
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

}  // namespace tessaly::aes
