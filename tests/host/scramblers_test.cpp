// The byte scramblers through the DLL: Exclusive_OR, Shift_Data and Substitution on known
// cases, both directions.
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "dll_under_test.h"

namespace tessaly::host {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Scramblers, ExclusiveOrExamples) {
    Bytes b = {1, 2, 3};
    // With seed 0, {1,2,3} becomes {1,3,0}: 3 is 2 xor 1, and 0 is 3 xor 3.
    callExport<void>("Exclusive_OR", b.data(), 3, 0, 1);
    EXPECT_EQ(b, (Bytes{1, 3, 0}));
    // Direction 0 with the same seed restores the original bytes.
    callExport<void>("Exclusive_OR", b.data(), 3, 0, 0);
    EXPECT_EQ(b, (Bytes{1, 2, 3}));
    Bytes low = {9, 8, 7}, high = low;
    // Seeds 5 and 0x105 differ only above the low 8 bits.
    callExport<void>("Exclusive_OR", low.data(), 3, 5, 1);
    callExport<void>("Exclusive_OR", high.data(), 3, 0x105, 1);
    EXPECT_EQ(low, high) << "only the low 8 bits of the seed count";
    // Lengths of zero or below leave the buffer as it is, in either direction.
    callExport<void>("Exclusive_OR", b.data(), 0, 7, 1);
    callExport<void>("Exclusive_OR", b.data(), -3, 7, 0);
    EXPECT_EQ(b, (Bytes{1, 2, 3}));
}

TEST(Scramblers, ShiftDataExamples) {
    struct Case {
        Bytes in;
        std::int32_t count, direction;
        Bytes out;
    };
    // Direction 0 rotates the whole buffer left by count bits as one bit string, carrying the top
    // bit of the first byte into the bottom of the last. Direction 1 rotates right. A count of 16
    // over five bytes moves two whole bytes.
    const Case cases[] = {
        {{0x80, 0x01}, 1, 0, {0x00, 0x03}},
        {{0x00, 0x03}, 1, 1, {0x80, 0x01}},
        {{0xB1}, 8, 0, {0xB1}},
        {{0xB1}, 3, 0, {0x8D}},                // 1011 0001 rotated left by 3 within itself
        {{0xB1}, 3, 1, {0x36}},                // and right by 3
        {{0x80, 0x01}, 257, 0, {0x00, 0x03}},  // only the low 8 bits of the count
        {{1, 2, 3, 4, 5}, 16, 0, {3, 4, 5, 1, 2}},
        {{1, 2, 3, 4, 5}, 16, 1, {4, 5, 1, 2, 3}},
        {{1, 2, 3}, 0, 0, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        Bytes b = c.in;
        callExport<void>("Shift_Data", b.data(), static_cast<std::int32_t>(b.size()), c.count, c.direction);
        EXPECT_EQ(b, c.out) << "count " << c.count << " direction " << c.direction;
    }
    // A count of 8 bits per byte is a whole turn. The direction alternates, right for odd lengths
    // and left for even ones.
    for (std::int32_t length = 1; length <= 31; ++length) {
        Bytes b(length);
        for (std::int32_t i = 0; i < length; ++i) b[i] = static_cast<std::uint8_t>(i * 37 + 1);
        const Bytes before = b;
        callExport<void>("Shift_Data", b.data(), length, 8 * length, length % 2);
        EXPECT_EQ(b, before) << "a whole turn, length " << length;
    }
    Bytes untouched = {1, 2};
    callExport<void>("Shift_Data", untouched.data(), 0, 5, 0);
    callExport<void>("Shift_Data", untouched.data(), -1, 5, 1);
    EXPECT_EQ(untouched, (Bytes{1, 2}));
}

TEST(Scramblers, SubstitutionTable) {
    struct Row {
        std::uint8_t byte, t, u;
    };
    // Each row gives a byte, its image under direction 0 (t) and its image under direction 1 (u).
    // U undoes T: for example T[17] is 83 and U[83] is 17. Several values map to themselves.
    const Row rows[] = {{3, 30, 30},    {10, 123, 123}, {17, 83, 71},    {29, 31, 31},    {32, 122, 122},
                        {48, 106, 106}, {56, 89, 98},   {65, 98, 89},    {71, 17, 83},    {77, 77, 77},
                        {83, 71, 17},   {89, 65, 56},   {98, 56, 65},    {122, 32, 32},   {123, 10, 10},
                        {0, 0, 0},      {28, 28, 28},   {124, 124, 124}, {200, 200, 200}, {255, 255, 255}};
    for (const Row& row : rows) {
        std::uint8_t t = row.byte, u = row.byte;
        callExport<void>("Substitution", &t, 1, 0);
        callExport<void>("Substitution", &u, 1, 1);
        EXPECT_EQ(t, row.t) << "T[" << int(row.byte) << "]";
        EXPECT_EQ(u, row.u) << "U[" << int(row.byte) << "]";
    }
    // Every byte value passed through direction 0 and then -1 comes back unchanged, so -1 applies
    // the inverse just as 1 does.
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
    const Bytes before = all;
    callExport<void>("Substitution", all.data(), 256, 0);
    callExport<void>("Substitution", all.data(), 256, -1);
    EXPECT_EQ(all, before);
}

}  // namespace
}  // namespace tessaly::host
