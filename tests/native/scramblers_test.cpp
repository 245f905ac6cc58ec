// The scramblers against plain references: every path against the plain loops, the exports
// against the steps as written, each direction against the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/test_vectors.h"
#include "engines/scramblers/scramblers.h"
#include "tessaly.h"

namespace tessaly {
namespace {

using testing::randomBytes;
using Bytes = std::vector<std::uint8_t>;

// Shift_Data exactly as its steps read: whole bytes through a work area, then bits.
void referenceShiftData(Bytes& b, unsigned count, bool towardsStart) {
    // Only the low byte of count matters: it gives 0 to 31 whole bytes and 0 to 7 bits, so 0x1A3
    // gives 0xA3 = 163, which is 20 bytes and 3 bits. The 32-byte aside always holds the whole
    // bytes, which are reduced modulo n only when they exceed n.
    const std::size_t n = b.size();
    if (n == 0) return;
    std::size_t whole = (count & 0xFF) / 8;
    const unsigned bits = count % 8;
    if (whole > n) whole %= n;
    if (whole > 0) {
        std::uint8_t aside[32];
        // Towards the start, the first whole bytes are set aside, the rest move down, and the
        // set-aside bytes go to the end; the other direction mirrors this.
        if (towardsStart) {
            std::memcpy(aside, b.data(), whole);
            for (std::size_t i = whole; i < n; ++i) b[i - whole] = b[i];
            std::memcpy(b.data() + n - whole, aside, whole);
        } else {
            std::memcpy(aside, b.data() + n - whole, whole);
            for (std::size_t i = n - whole; i-- > 0;) b[i + whole] = b[i];
            std::memcpy(b.data(), aside, whole);
        }
    }
    // The bits then rotate the buffer as one big-endian bit string: each byte takes the top bits
    // of its neighbour, and the end byte takes them from the first byte saved before the loop
    // overwrote it. With n = 1 and 3 bits towards the start, b[0] becomes b[0] << 3 | b[0] >> 5.
    if (bits == 0) return;
    const auto byte = [](unsigned v) { return static_cast<std::uint8_t>(v); };
    if (towardsStart) {
        const std::uint8_t f = b[0];
        for (std::size_t i = 0; i + 1 < n; ++i) b[i] = byte(b[i] << bits | b[i + 1] >> (8 - bits));
        b[n - 1] = byte(b[n - 1] << bits | f >> (8 - bits));
    } else {
        const std::uint8_t g = b[n - 1];
        for (std::size_t i = n - 1; i >= 1; --i) b[i] = byte(b[i - 1] << (8 - bits) | b[i] >> bits);
        b[0] = byte(g << (8 - bits) | b[0] >> bits);
    }
}

// Every length from 0 to 300 against every count from 0 to 255; direction 0 is compared with the
// reference's shift towards the start.
TEST(Scramblers, ShiftDataIsTheStepsAsWrittenForEveryLengthAndCount) {
    std::mt19937 rng(1);
    for (std::size_t length = 0; length <= 300; ++length) {
        const Bytes data = randomBytes(rng, length);
        for (unsigned count = 0; count < 256; ++count)
            for (int direction : {0, 1}) {
                Bytes expected = data, actual = data;
                referenceShiftData(expected, count, direction == 0);
                Shift_Data(actual.data(), static_cast<std::int32_t>(length), static_cast<std::int32_t>(count),
                           direction);
                ASSERT_EQ(actual, expected) << "length " << length << " count " << count << " direction " << direction;
            }
    }
}

TEST(Scramblers, EveryPathIsThePlainLoops) {
    const auto paths = scramblers::availablePaths();
    // The first path must be the plain one, since it is the reference that the other paths are
    // measured against.
    ASSERT_STREQ(paths[0].name, "plain");
    std::mt19937 rng(2);
    for (std::size_t length = 0; length <= 300; ++length) {
        Bytes data = randomBytes(rng, length);
        // At length 256, the data is replaced by every byte value once, so that substitute meets
        // each of them.
        if (length == 256)
            for (unsigned i = 0; i < 256; ++i) data[i] = static_cast<std::uint8_t>(i);  // every byte value
        const auto seed = static_cast<std::uint8_t>(rng());
        // Each length starts at another offset from a 64-byte line, so that the bytes a path
        // runs before its first aligned block are covered as well.
        const std::size_t offset = length % 64;
        for (const auto& path : paths.subspan(1)) {
            const auto check = [&](auto apply, auto applyPlain, const char* what) {
                Bytes expected = data;
                applyPlain(expected.data());
                // The largest offset, 63, plus the largest length, 300, still fits within the 365
                // bytes of the aligned buffer.
                alignas(64) std::array<std::uint8_t, 64 + 301> buffer{};
                std::copy(data.begin(), data.end(), buffer.begin() + offset);
                apply(buffer.data() + offset);
                ASSERT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin() + offset))
                    << path.name << " " << what << " length " << length << " at offset " << offset;
            };
            check([&](std::uint8_t* b) { path.chainXor(b, length, seed); },
                  [&](std::uint8_t* b) { paths[0].chainXor(b, length, seed); }, "chain");
            check([&](std::uint8_t* b) { path.unchainXor(b, length, seed); },
                  [&](std::uint8_t* b) { paths[0].unchainXor(b, length, seed); }, "unchain");
            for (bool inverse : {false, true})
                check([&](std::uint8_t* b) { path.substitute(b, length, inverse); },
                      [&](std::uint8_t* b) { paths[0].substitute(b, length, inverse); }, "substitute");
            // Whole bytes up to the 31 a count can give, around the vector widths, with every bit count.
            for (const std::size_t wholeBytes : {0u, 1u, 2u, 7u, 15u, 16u, 17u, 31u})
                if (wholeBytes < length)
                    for (unsigned bits = 0; bits < 8; ++bits)
                        for (bool towardsStart : {false, true})
                            check([&](std::uint8_t* b) { path.rotate(b, length, wholeBytes, bits, towardsStart); },
                                  [&](std::uint8_t* b) { paths[0].rotate(b, length, wholeBytes, bits, towardsStart); },
                                  "rotate");
        }
    }
}

// Seed and count are random 32-bit values, so they also reach the bits above the low byte.
// Direction 1 of Exclusive_OR is undone by 0, Shift_Data direction 0 is undone by 1, and
// Substitution with 0 is undone by 7.
TEST(Scramblers, EachDirectionUndoesTheOther) {
    std::mt19937 rng(3);
    for (int round = 0; round < 200; ++round) {
        const Bytes data = randomBytes(rng, rng() % 5000);
        const auto length = static_cast<std::int32_t>(data.size());
        const auto seed = static_cast<std::int32_t>(rng());
        const auto count = static_cast<std::int32_t>(rng());
        Bytes b = data;
        Exclusive_OR(b.data(), length, seed, 1);
        Exclusive_OR(b.data(), length, seed, 0);
        EXPECT_EQ(b, data);
        Shift_Data(b.data(), length, count, 0);
        Shift_Data(b.data(), length, count, 1);
        EXPECT_EQ(b, data);
        Substitution(b.data(), length, 0);
        Substitution(b.data(), length, 7);
        EXPECT_EQ(b, data);
    }
}

}  // namespace
}  // namespace tessaly
