// The plain Base64 path: the rules written out group by group, the reference every other path
// is tested against.
#include "engines/base64/base64_paths.h"

namespace tessaly::base64 {
std::size_t encodePlain(std::span<const std::uint8_t> input, std::uint8_t* output) {
    const std::size_t length = input.size();
    std::size_t groups = 0;
    for (std::size_t i = 0; i < length; i += 3, ++groups) {
        const std::size_t left = length - i;
        const std::uint8_t b0 = input[i];
        const std::uint8_t b1 = left > 1 ? input[i + 1] : 0;
        const std::uint8_t b2 = left > 2 ? input[i + 2] : 0;
        std::uint8_t* out = output + 4 * i / 3;
        out[0] = alphabet[b0 >> 2];
        out[1] = alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        out[2] = left > 1 ? alphabet[((b1 & 15) << 2) | (b2 >> 6)] : padCharacter;
        out[3] = left > 2 ? alphabet[b2 & 63] : padCharacter;
    }
    return 4 * groups;
}

namespace {

// Decodes one group of four table values at out; returns how far the result advances.
// Arithmetic stays in 8 bits: 255s take part in the shifts as they are.
std::size_t decodeGroup(std::uint8_t d0, std::uint8_t d1, std::uint8_t d2, std::uint8_t d3, std::uint8_t* out) {
    const int invalidCount = (d0 == invalidValue) + (d1 == invalidValue) + (d2 == invalidValue) + (d3 == invalidValue);
    const auto byte = [](unsigned v) { return static_cast<std::uint8_t>(v); };
    const std::uint8_t b0 = byte(d0 << 2 | ((d1 >> 4) & 3));
    const std::uint8_t b1 = byte(d1 << 4 | ((d2 >> 2) & 15));
    const std::uint8_t b2 = byte(d2 << 6 | (d3 & 63));
    switch (invalidCount) {
        case 2:  // "xx==": one byte; the spare byte is what the dropped bits held
            out[0] = b0;
            out[1] = byte(d1 << 4);
            return 1;
        case 1:  // "xxx=": two bytes and a spare byte
            out[0] = b0;
            out[1] = b1;
            out[2] = byte(d2 << 6);
            return 2;
        default:  // no invalid value, or three or four: three bytes as computed
            out[0] = b0;
            out[1] = b1;
            out[2] = b2;
            return 3;
    }
}

}  // namespace

std::size_t decodeGroupAt(const std::uint8_t* in, std::uint8_t* out) {
    // All four characters are read before anything is written: decoding may run in place.
    return decodeGroup(decodingTable[in[0]], decodingTable[in[1]], decodingTable[in[2]], decodingTable[in[3]], out);
}

namespace {

std::size_t decodePlain(std::span<const std::uint8_t> input, std::uint8_t* output) {
    std::size_t written = 0;
    for (std::size_t p = 0; p + 4 <= input.size(); p += 4) written += decodeGroupAt(input.data() + p, output + written);
    return written;
}

}  // namespace

std::optional<Path> plainPath() { return Path{"plain", encodePlain, decodePlain}; }

}  // namespace tessaly::base64
