// Inside the scrambler engine: the substitution table and its inverse, and the patches through
// which the vector paths apply them, all derived once at compile time.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

namespace tessaly::scramblers {

// ---- the substitution table ----------------------------------------------------------------

// T: the identity, the range from the space to "z" mapped onto itself in reverse (154 - i;
// 77 stays), then five exchanges. Hosts hold data scrambled with exactly this table.
inline constexpr std::array<std::uint8_t, 256> forwardTable = [] {
    std::array<std::uint8_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) t[i] = static_cast<std::uint8_t>(i);
    for (unsigned i = 32; i <= 122; ++i) t[i] = static_cast<std::uint8_t>(154 - i);
    const std::pair<int, int> exchanges[] = {{56, 65}, {3, 30}, {10, 123}, {29, 31}, {17, 71}};
    for (const auto& [a, b] : exchanges) std::swap(t[a], t[b]);
    return t;
}();

inline constexpr std::array<std::uint8_t, 256> inverseTable = [] {
    std::array<std::uint8_t, 256> u{};
    for (unsigned i = 0; i < 256; ++i) u[forwardTable[i]] = static_cast<std::uint8_t>(i);
    return u;
}();

// The tables are 154 - x on the range from the space to "z" and x elsewhere, but for ten
// exchanged entries. Those are patched through nibble lookups: for each low nibble, the one
// exceptional byte with that nibble and its value. Two exceptions share a low nibble, so the
// patches come in two rounds. All of it is derived here from the tables.
constexpr std::uint8_t mirrored(unsigned x) { return static_cast<std::uint8_t>(x >= 32 && x <= 122 ? 154 - x : x); }

struct PatchRound {
    std::array<std::uint8_t, 16> position;  // a byte with another low nibble where none
    std::array<std::uint8_t, 16> value;
};
using PatchRounds = std::array<PatchRound, 2>;

template <const std::array<std::uint8_t, 256>& Table>
inline constexpr PatchRounds patchRoundsOf() {
    PatchRounds rounds{};
    std::array<std::array<bool, 16>, 2> used{};
    for (auto& round : rounds)
        for (unsigned nibble = 0; nibble < 16; ++nibble) round.position[nibble] = static_cast<std::uint8_t>(nibble ^ 1);
    for (unsigned x = 0; x < 256; ++x) {
        if (Table[x] == mirrored(x)) continue;
        std::size_t r = 0;
        while (used[r][x & 15]) ++r;  // a third round would not compile: r would run past 1
        used[r][x & 15] = true;
        rounds[r].position[x & 15] = static_cast<std::uint8_t>(x);
        rounds[r].value[x & 15] = Table[x];
    }
    return rounds;
}
inline constexpr PatchRounds forwardPatches = patchRoundsOf<forwardTable>();
inline constexpr PatchRounds inversePatches = patchRoundsOf<inverseTable>();

}  // namespace tessaly::scramblers
