// AES (FIPS 197) with 128-, 192- and 256-bit keys: a bitsliced engine (the S-box computed by
// a circuit, four blocks per 64-bit lane), bit planes and byte shuffles in vector registers,
// and AES-NI with interleaved blocks where the processor has it. All give the same bytes, and
// none reads a table at an address or takes a branch that depends on the key or the data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "engines/common/direction.h"

namespace tessaly::aes {

constexpr std::size_t blockSize = 16;
// A call of up to this many blocks is short: every path runs it in its narrowest kernel, with
// the shallowest stack.
constexpr std::size_t shortCallBlocks = 3;

// Round keys as big-endian words, FIPS 197 column order.
struct AesEngine {
    // Keys the engine with 16, 24 or 32 bytes; returns false for any other size (the engine
    // is then left unkeyed). The decipher keys are derived only for use == decipher.
    bool setKey(std::span<const std::uint8_t> key, Direction use);
    // Transforms blockCount whole blocks in place, in electronic-codebook order.
    void cryptBlocks(std::uint8_t* blocks, std::size_t blockCount, Direction direction) const;

    std::array<std::uint32_t, 64> encipherKeys;  // the expanded key: 4 * (rounds + 1) words
    std::array<std::uint32_t, 64> decipherKeys;  // equivalent inverse cipher, in use order
    std::int32_t rounds;                         // 10, 12 or 14
};

// The ways the engine can run: "bitsliced" always, "bitsliced-2x64" (two lanes in a 128-bit
// register) where every processor of the target has one, "bitsliced-ssse3" and
// "bitsliced-avx2" (eight or sixteen blocks as bit planes, and a call of a few blocks one block
// at a time with the S-box looked up by byte shuffles in registers) where the processor has
// SSSE3 or AVX2, "aes-ni" where it has AES-NI, "vaes" (two blocks per instruction) where it also
// has VAES and AVX2, "vaes-512" (four) where it also has AVX-512 F; on 64-bit Arm "arm-ce"
// where the processor has the cryptographic extension's AES instructions.
// Each keys an engine (as AesEngine::setKey does, with its own SubWord and InvMixColumns; all
// give the same round keys) and transforms blockCount blocks in place with a keyed engine.
// keyAndCrypt does both for one call: keys with keySize bytes (16, 24 or 32; false for any
// other size, nothing transformed) and transforms blockCount whole blocks at `blocks`, then
// moreCount at `more`, with the schedule kept inside the call and wiped before it returns. The
// AES-NI paths keep it in the instructions' form, so that a call on a block or two costs little
// more than its rounds. It takes pointers and counts rather than spans: x86-64 Windows passes a
// span by reference to a copy, and on one block those copies cost more than the rounds.
using SetKeyFunction = bool (*)(AesEngine&, std::span<const std::uint8_t>, Direction);
using BlocksFunction = void (*)(const AesEngine&, std::uint8_t*, std::size_t, Direction);
using KeyAndCryptFunction = bool (*)(const std::uint8_t* key, std::size_t keySize, Direction direction,
                                     std::uint8_t* blocks, std::size_t blockCount, std::uint8_t* more,
                                     std::size_t moreCount);
struct Path {
    const char* name;
    SetKeyFunction setKey;
    BlocksFunction cryptBlocks;
    KeyAndCryptFunction keyAndCrypt;
    bool onAesNi = false;  // "aes-ni", "vaes" and "vaes-512"
};
// Every path this processor runs, in order, and the one the engine runs (the last).
std::span<const Path> availablePaths();
const Path& activePath();
// The active path's keyAndCrypt.
bool keyAndCrypt(const std::uint8_t* key, std::size_t keySize, Direction direction, std::uint8_t* blocks,
                 std::size_t blockCount, std::uint8_t* more, std::size_t moreCount);

}  // namespace tessaly::aes
