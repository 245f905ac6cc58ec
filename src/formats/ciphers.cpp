/*
 * Keys one of four block engines held in a union and sends every operation to the member chosen at
 * construction, so no other member is touched. The constructor sets that engine's key, cryptBlocks
 * runs whole blocks through it, and the destructor wipes it. cryptZeroPadded adds the rule for the
 * short last block on top, by picking the block size and handing cryptBlocks to the shared
 * template.
 */
#include "ciphers.h"

#include <algorithm>
#include <cstring>

#include "engines/common/wipe.h"

namespace tessaly::formats {

bool acceptsKeySize(Cipher cipher, std::size_t keySize) {
    switch (cipher) {
        case Cipher::des:
            // Only exact sizes are accepted; a shorter or longer DES key is refused, not cut down.
            return keySize == des::DesEngine::keySize;
        case Cipher::tripleDes:
            return keySize == des::TripleDesEngine::keySize;
        case Cipher::aes:
            return keySize == 16 || keySize == 24 || keySize == 32;
        case Cipher::blowfish:
            return keySize >= 1 && keySize <= blowfish::maxKeySize;
    }
    // Reached only for a value outside the enumerators.
    return false;
}

std::span<const std::uint8_t> blowfishKeyIn(const std::uint8_t* key, std::size_t available) {
    // Example: with 100 bytes available, "abc" followed by a zero byte gives 3, and 56 nonzero
    // bytes give 56. Zero available gives an empty key without reading key at all.
    const std::size_t bound = std::min(available, blowfish::maxKeySize);
    std::size_t size = 0;
    while (size < bound && key[size] != 0) ++size;
    return {key, size};
}

KeyedCipher::KeyedCipher(Cipher cipher, std::span<const std::uint8_t> key, Direction direction)
    : cipher_(cipher), direction_(direction) {
    switch (cipher) {
        case Cipher::des:
            // The span must hold at least keySize bytes; only those are read.
            des_.setKey(key.first<des::DesEngine::keySize>());
            break;
        case Cipher::tripleDes:
            tripleDes_.setKey(key.first<des::TripleDesEngine::keySize>());
            break;
        case Cipher::aes:
            aes_.setKey(key, direction);
            break;
        case Cipher::blowfish:
            // The Blowfish key may come out empty here, and the engine is set with it anyway.
            blowfish_.setKey(blowfishKeyIn(key.data(), key.size()));
            break;
    }
}

KeyedCipher::~KeyedCipher() {
    switch (cipher_) {  // only the engine in use: Blowfish's 4 KiB are not wiped for a DES key
        case Cipher::des:
            wipeObject(des_);
            break;
        case Cipher::tripleDes:
            wipeObject(tripleDes_);
            break;
        case Cipher::aes:
            wipeObject(aes_);
            break;
        case Cipher::blowfish:
            wipeObject(blowfish_);
            break;
    }
}

void KeyedCipher::cryptBlocks(std::span<std::uint8_t> data) const {
    // Division truncates, so any bytes past the last whole block are not transformed.
    const std::size_t blockCount = data.size() / blockSize();
    switch (cipher_) {
        case Cipher::des:
            des_.cryptBlocks(data.data(), blockCount, direction_);
            break;
        case Cipher::tripleDes:
            tripleDes_.cryptBlocks(data.data(), blockCount, direction_);
            break;
        case Cipher::aes:
            aes_.cryptBlocks(data.data(), blockCount, direction_);
            break;
        case Cipher::blowfish:
            blowfish_.cryptBlocks(data.data(), blockCount, direction_);
            break;
    }
}

std::size_t KeyedCipher::cryptZeroPadded(std::uint8_t* buffer, std::size_t length) const {
    const auto crypt = [this](std::span<std::uint8_t> data) { cryptBlocks(data); };
    // AES is the only cipher with 16-byte blocks; the other three use 8.
    return blockSize() == 16 ? cryptZeroPaddedWith<16>(buffer, length, crypt)
                             : cryptZeroPaddedWith<8>(buffer, length, crypt);
}

}  // namespace tessaly::formats
