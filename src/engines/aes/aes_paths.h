// Inside the AES engine: what its paths share beyond the rounds, and the offer of each path's
// file, which aes.cpp lists (see engines/common/paths.h).
#pragma once

#include "engines/aes/aes.h"
#include "engines/common/isa.h"
#include "engines/common/wipe.h"

#include <optional>

namespace tessaly::aes {

// The key expansion's two primitives as the bitsliced path computes them (aes_bitsliced.cpp).
bool setKeySliced(AesEngine& engine, std::span<const std::uint8_t> key, Direction use);
std::uint32_t inverseMixColumnSliced(std::uint32_t w);

// keyAndCrypt for the paths that work from the engine's words. They decipher with the
// encipher keys, so the inverse schedule is not derived.
template <SetKeyFunction SetKey, BlocksFunction CryptBlocks>
bool keyAndCryptByEngine(const std::uint8_t* key, std::size_t keySize, Direction direction, std::uint8_t* blocks,
                         std::size_t blockCount, std::uint8_t* more, std::size_t moreCount) {
    AesEngine engine;
    const bool keyed = SetKey(engine, {key, keySize}, Direction::encipher);
    if (keyed) {
        CryptBlocks(engine, blocks, blockCount, direction);
        if (moreCount != 0) CryptBlocks(engine, more, moreCount, direction);
    }
    wipeObject(engine);
    return keyed;
}

// Each returns its path, or nothing where this processor lacks what the path needs.
std::optional<Path> bitslicedPath();          // aes_bitsliced.cpp
std::optional<Path> bitslicedTwoLanesPath();  // aes_bitsliced.cpp, where the target has 128-bit vectors
#if TESSALY_X86
std::optional<Path> bitslicedSsse3Path();  // aes_shuffled.cpp
std::optional<Path> bitslicedAvx2Path();   // aes_shuffled.cpp
std::optional<Path> aesNiPath();           // aes_ni.cpp
std::optional<Path> vaesPath();            // aes_vaes.cpp
std::optional<Path> vaes512Path();         // aes_vaes.cpp
#endif
#if TESSALY_ARM64
std::optional<Path> armCePath();  // aes_armce.cpp
#endif

}  // namespace tessaly::aes
