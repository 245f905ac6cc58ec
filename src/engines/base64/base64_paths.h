// Inside the Base64 engine: what its paths share, and the offer of each path's file, which
// base64.cpp lists (see engines/common/paths.h).
#pragma once

#include "engines/base64/base64.h"
#include "engines/common/isa.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#if TESSALY_X86
#include <immintrin.h>
#endif

namespace tessaly::base64 {

// Encodes by the plain rules; returns the encoded size (base64_plain.cpp).
std::size_t encodePlain(std::span<const std::uint8_t> input, std::uint8_t* output);
// One group of four characters by the plain rules; returns the bytes written (base64_plain.cpp).
std::size_t decodeGroupAt(const std::uint8_t* in, std::uint8_t* out);
// The groups after `done` input bytes by the plain rules; returns the encoded size
// (base64_tables.cpp).
std::size_t encodeTail(std::span<const std::uint8_t> input, std::size_t done, std::uint8_t* output);
// Decodes the groups in [p, end) with the tables; returns the new output position
// (base64_tables.cpp).
std::size_t decodeGroupsTables(const std::uint8_t* in, std::size_t p, std::size_t end, std::uint8_t* output,
                               std::size_t written);

// The tables of the vector paths.
// Offset added to a value to give its character, by range class: 0 for 26..51, 1..12 for
// 52..63, 13 for 0..25.
inline constexpr std::array<std::uint8_t, 16> characterOffsets = [] {
    std::array<std::uint8_t, 16> t{};
    t[0] = 'a' - 26;
    for (int cls = 1; cls <= 10; ++cls) t[cls] = static_cast<std::uint8_t>('0' - 52);
    t[11] = static_cast<std::uint8_t>('+' - 62);
    t[12] = static_cast<std::uint8_t>('/' - 63);
    t[13] = 'A';
    return t;
}();

// Offset from character to value by high nibble; '/' (0x2F) is moved to index 1 to part it
// from '+' (0x2B), which shares its high nibble.
inline constexpr std::array<std::uint8_t, 16> characterToValueOffsets = {0,
                                                                         static_cast<std::uint8_t>(63 - '/'),
                                                                         static_cast<std::uint8_t>(62 - '+'),
                                                                         static_cast<std::uint8_t>(52 - '0'),
                                                                         static_cast<std::uint8_t>(-'A'),
                                                                         static_cast<std::uint8_t>(-'A'),
                                                                         static_cast<std::uint8_t>(26 - 'a'),
                                                                         static_cast<std::uint8_t>(26 - 'a')};

// Character classes by high nibble, derived from the decoding table: a character is in the
// alphabet exactly when (lowNibbleMask[low] & highNibbleClass[high]) == 0.
struct NibbleTables {
    std::array<std::uint8_t, 16> highNibbleClass{};
    std::array<std::uint8_t, 16> lowNibbleMask{};
};
inline constexpr NibbleTables nibbleTables = [] {
    NibbleTables t{};
    std::array<std::uint16_t, 8> classValidLows{};  // the valid low nibbles of each class
    unsigned classes = 0;
    for (unsigned high = 0; high < 16; ++high) {
        std::uint16_t validLows = 0;
        for (unsigned low = 0; low < 16; ++low)
            if (decodingTable[high << 4 | low] != invalidValue) validLows |= 1u << low;
        unsigned cls = 0;
        while (cls < classes && classValidLows[cls] != validLows) ++cls;
        if (cls == classes) classValidLows[classes++] = validLows;  // at most 8 classes
        t.highNibbleClass[high] = static_cast<std::uint8_t>(1u << cls);
    }
    for (unsigned low = 0; low < 16; ++low)
        for (unsigned cls = 0; cls < classes; ++cls)
            if (!(classValidLows[cls] >> low & 1)) t.lowNibbleMask[low] |= static_cast<std::uint8_t>(1u << cls);
    return t;
}();

#if TESSALY_X86
// The SSSE3 loops, with which the wider paths finish (base64_ssse3.cpp).
TESSALY_TARGET_SSSE3 std::size_t encodeBlocksSsse3(std::span<const std::uint8_t> input, std::size_t i,
                                                   std::uint8_t* output);
TESSALY_TARGET_SSSE3 std::size_t decodeBlocksSsse3(const std::uint8_t* in, std::size_t p, std::size_t end,
                                                   std::uint8_t* output, std::size_t& written);
#endif

// Each returns its path, or nothing where this processor lacks what the path needs.
std::optional<Path> plainPath();   // base64_plain.cpp
std::optional<Path> tablesPath();  // base64_tables.cpp
#if TESSALY_X86
std::optional<Path> ssse3Path();       // base64_ssse3.cpp
std::optional<Path> avx2Path();        // base64_avx2.cpp
std::optional<Path> avx512VbmiPath();  // base64_avx512vbmi.cpp
#endif
#if TESSALY_ARM64
std::optional<Path> neonPath();  // base64_neon.cpp
#endif

}  // namespace tessaly::base64
