// The plain scrambler path: the loops as specified, the reference every other path is tested
// against, and the one that runs the few bytes the vector paths leave.
#include "engines/scramblers/scramblers_paths.h"
#include "engines/scramblers/scramblers_table.h"

#include <algorithm>

namespace tessaly::scramblers {
void chainXorPlain(std::uint8_t* data, std::size_t length, std::uint8_t seed) {
    for (std::size_t i = 0; i < length; ++i) seed = data[i] ^= seed;
}

void unchainXorPlain(std::uint8_t* data, std::size_t length, std::uint8_t seed) {
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t c = data[i];
        data[i] = c ^ seed;
        seed = c;
    }
}

namespace {

// Rotates by bits (1 to 7) positions within the whole buffer.
void shiftBitsPlain(std::uint8_t* data, std::size_t length, unsigned bits, bool towardsStart) {
    const auto byte = [](unsigned v) { return static_cast<std::uint8_t>(v); };
    if (towardsStart) {
        const std::uint8_t first = data[0];
        for (std::size_t i = 0; i + 1 < length; ++i) data[i] = byte(data[i] << bits | data[i + 1] >> (8 - bits));
        data[length - 1] = byte(data[length - 1] << bits | first >> (8 - bits));
    } else {
        const std::uint8_t last = data[length - 1];
        for (std::size_t i = length - 1; i > 0; --i) data[i] = byte(data[i - 1] << (8 - bits) | data[i] >> bits);
        data[0] = byte(last << (8 - bits) | data[0] >> bits);
    }
}

}  // namespace

// Whole bytes with std::rotate, then the bits.
void rotatePlain(std::uint8_t* data, std::size_t length, std::size_t wholeBytes, unsigned bits, bool towardsStart) {
    if (wholeBytes > 0) {
        if (towardsStart)
            std::rotate(data, data + wholeBytes, data + length);
        else
            std::rotate(data, data + length - wholeBytes, data + length);
    }
    if (bits > 0) shiftBitsPlain(data, length, bits, towardsStart);
}

void substitutePlain(std::uint8_t* data, std::size_t length, bool inverse) {
    const auto& table = inverse ? inverseTable : forwardTable;
    for (std::size_t i = 0; i < length; ++i) data[i] = table[data[i]];
}

std::optional<Path> plainPath() { return Path{"plain", chainXorPlain, unchainXorPlain, rotatePlain, substitutePlain}; }

}  // namespace tessaly::scramblers
