// The AES path on 64-bit Arm's cryptographic extension: AESE and AESMC (AESD and AESIMC to
// decipher) on four blocks interleaved, over the round keys the bitsliced key expansion gives.
#include "engines/aes/aes_paths.h"
#include "engines/common/cpu_features.h"
#include "engines/common/wipe.h"

#include <arm_neon.h>

namespace tessaly::aes {
namespace {

// Four blocks in flight hide the instructions' latency; the round keys stay in registers.
constexpr std::size_t interleave = 4;

// The engine's big-endian words as the instructions take a round key: its bytes in order.
TESSALY_TARGET_ARM_AES inline void loadRoundKeys(const std::uint32_t* words, int rounds, uint8x16_t* keys) {
    for (int i = 0; i <= rounds; ++i)
        keys[i] = vrev32q_u8(vld1q_u8(reinterpret_cast<const std::uint8_t*>(words + 4 * i)));
}

// AESE is AddRoundKey, ShiftRows and SubBytes; AESD their inverses. With the equivalent inverse
// cipher's keys (engine.decipherKeys, in use order) deciphering takes the same steps as
// enciphering: both end with the last round key XORed on.
template <bool Forward>
TESSALY_TARGET_ARM_AES inline uint8x16_t round(uint8x16_t state, uint8x16_t key) {
    return Forward ? vaesmcq_u8(vaeseq_u8(state, key)) : vaesimcq_u8(vaesdq_u8(state, key));
}
template <bool Forward>
TESSALY_TARGET_ARM_AES inline uint8x16_t lastRound(uint8x16_t state, uint8x16_t key, uint8x16_t lastKey) {
    return veorq_u8(Forward ? vaeseq_u8(state, key) : vaesdq_u8(state, key), lastKey);
}

template <bool Forward>
TESSALY_TARGET_ARM_AES void cryptBlocksCe(const uint8x16_t* keys, int rounds, std::uint8_t* blocks,
                                          std::size_t blockCount) {
    std::size_t i = 0;
    for (; i + interleave <= blockCount; i += interleave) {
        uint8x16_t s[interleave];
        for (std::size_t b = 0; b < interleave; ++b) s[b] = vld1q_u8(blocks + 16 * (i + b));
        for (int r = 0; r < rounds - 1; ++r)
            for (std::size_t b = 0; b < interleave; ++b) s[b] = round<Forward>(s[b], keys[r]);
        for (std::size_t b = 0; b < interleave; ++b)
            vst1q_u8(blocks + 16 * (i + b), lastRound<Forward>(s[b], keys[rounds - 1], keys[rounds]));
    }
    for (; i < blockCount; ++i) {
        uint8x16_t s = vld1q_u8(blocks + 16 * i);
        for (int r = 0; r < rounds - 1; ++r) s = round<Forward>(s, keys[r]);
        vst1q_u8(blocks + 16 * i, lastRound<Forward>(s, keys[rounds - 1], keys[rounds]));
    }
}

// Round keys in vector registers are wiped by vector stores the optimiser keeps.
TESSALY_TARGET_ARM_AES inline void wipeRoundKeys(uint8x16_t (&keys)[15]) {
    for (auto& key : keys) key = vdupq_n_u8(0);
    __asm__ __volatile__("" : : "r"(keys) : "memory");
}

TESSALY_TARGET_ARM_AES void cryptBlocksArmCe(const AesEngine& engine, std::uint8_t* blocks, std::size_t blockCount,
                                             Direction direction) {
    const bool forward = direction == Direction::encipher;
    uint8x16_t keys[15];
    loadRoundKeys(forward ? engine.encipherKeys.data() : engine.decipherKeys.data(), engine.rounds, keys);
    (forward ? cryptBlocksCe<true> : cryptBlocksCe<false>)(keys, engine.rounds, blocks, blockCount);
    wipeRoundKeys(keys);
}

// One call with its own key: the schedule of the call's direction only, wiped before it returns.
bool keyAndCryptArmCe(const std::uint8_t* key, std::size_t keySize, Direction direction, std::uint8_t* blocks,
                      std::size_t blockCount, std::uint8_t* more, std::size_t moreCount) {
    AesEngine engine;
    const bool keyed = setKeySliced(engine, {key, keySize}, direction);
    if (keyed) {
        cryptBlocksArmCe(engine, blocks, blockCount, direction);
        if (moreCount != 0) cryptBlocksArmCe(engine, more, moreCount, direction);
    }
    wipeObject(engine);
    return keyed;
}

}  // namespace

std::optional<Path> armCePath() {
    if (!cpu::features().armAes) return std::nullopt;
    return Path{"arm-ce", setKeySliced, cryptBlocksArmCe, keyAndCryptArmCe};
}

}  // namespace tessaly::aes
