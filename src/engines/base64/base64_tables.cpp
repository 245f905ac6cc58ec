// The portable fast Base64 path: a 12-bit encoding table and four shifted decoding tables.
#include "engines/base64/base64_paths.h"
#include "engines/common/bytes.h"

namespace tessaly::base64 {
namespace {

// Two alphabet characters for every 12-bit value, first character in the low byte.
constexpr std::array<std::uint16_t, 4096> characterPairs = [] {
    std::array<std::uint16_t, 4096> table{};
    for (unsigned v = 0; v < 4096; ++v)
        table[v] = static_cast<std::uint16_t>(static_cast<std::uint8_t>(alphabet[v >> 6]) |
                                              static_cast<std::uint8_t>(alphabet[v & 63]) << 8);
    return table;
}();

}  // namespace

// The remaining 1 to 3 groups (or fewer bytes) go through the plain rules.
std::size_t encodeTail(std::span<const std::uint8_t> input, std::size_t done, std::uint8_t* output) {
    encodePlain(input.subspan(done), output + done / 3 * 4);
    return encodedSize(input.size());
}

namespace {

std::size_t encodeTables(std::span<const std::uint8_t> input, std::uint8_t* output) {
    const std::uint8_t* in = input.data();
    std::size_t i = 0;
    // A 4-byte load takes 3 bytes and one more, so stop while 4 are still left.
    for (; i + 4 <= input.size(); i += 3) {
        const std::uint32_t bits = load32_be(in + i) >> 8;
        std::uint8_t* out = output + i / 3 * 4;
        store16_le(out, characterPairs[bits >> 12]);
        store16_le(out + 2, characterPairs[bits & 0xFFF]);
    }
    return encodeTail(input, i, output);
}

// Each character's value pre-shifted into its place in the 24-bit group; an invalid
// character sets bit 31, so one OR of four lookups both assembles and checks a group.
constexpr std::uint32_t invalidFlag = 0x80000000u;
using ShiftedTable = std::array<std::uint32_t, 256>;
constexpr ShiftedTable makeShiftedTable(unsigned shift) {
    ShiftedTable table{};
    for (unsigned c = 0; c < 256; ++c)
        table[c] = decodingTable[c] == invalidValue ? invalidFlag : std::uint32_t{decodingTable[c]} << shift;
    return table;
}
constexpr ShiftedTable shifted18 = makeShiftedTable(18);
constexpr ShiftedTable shifted12 = makeShiftedTable(12);
constexpr ShiftedTable shifted6 = makeShiftedTable(6);
constexpr ShiftedTable shifted0 = makeShiftedTable(0);

}  // namespace

// Decodes the groups in [p, end) with the tables; returns the new output position.
std::size_t decodeGroupsTables(const std::uint8_t* in, std::size_t p, std::size_t end, std::uint8_t* output,
                               std::size_t written) {
    for (; p + 4 <= end; p += 4) {
        const std::uint8_t* group = in + p;
        const std::uint32_t bits = shifted18[group[0]] | shifted12[group[1]] | shifted6[group[2]] | shifted0[group[3]];
        if (bits & invalidFlag) {
            written += decodeGroupAt(group, output + written);
        } else if (p + 8 <= end) {
            // One 4-byte store; the next group writes at least two bytes from the fourth one
            // on, so nothing is left that the plain rules would not have written.
            store32_be(output + written, bits << 8);
            written += 3;
        } else {
            output[written] = static_cast<std::uint8_t>(bits >> 16);
            output[written + 1] = static_cast<std::uint8_t>(bits >> 8);
            output[written + 2] = static_cast<std::uint8_t>(bits);
            written += 3;
        }
    }
    return written;
}

namespace {

std::size_t decodeTables(std::span<const std::uint8_t> input, std::uint8_t* output) {
    return decodeGroupsTables(input.data(), 0, input.size() / 4 * 4, output, 0);
}

}  // namespace

std::optional<Path> tablesPath() { return Path{"tables", encodeTables, decodeTables}; }

}  // namespace tessaly::base64
