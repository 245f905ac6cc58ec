// DoAES: the export over the cipher formats.
#include "formats/ciphers.h"
#include "exports/export_entry.h"
#include "exports/stack_scrub.h"

// Runs the AES work once, in place on buffer, inside withStackScrubbed, whose depth is chosen from
// the active path and the call's size.
TESSALY_EXPORT void TESSALY_API DoAES(std::uint8_t* buffer, std::int32_t length, const std::uint8_t* key,
                                      std::int32_t keyLength, std::int32_t mode) {
    using namespace tessaly::formats;
    // A zero or negative length returns here, so the casts to size_t below only see positive
    // values.
    if (length < 1) return;
    // keyLength only selects the key size; mode 0 enciphers, every other mode deciphers.
    const auto work = [&] {
        aesCryptZeroPadded({key, aesKeySizeFor(keyLength)},
                           mode == 0 ? tessaly::Direction::encipher : tessaly::Direction::decipher, buffer,
                           static_cast<std::size_t>(length));
    };
    const bool onAesNi = tessaly::aes::activePath().onAesNi;
    const bool shortCall = static_cast<std::size_t>(length) <= tessaly::aes::shortCallBlocks * tessaly::aes::blockSize;
    // Three depths: AES-NI with at most shortCallBlocks blocks of bytes, AES-NI with more, and any
    // other path.
    if (onAesNi && shortCall)
        tessaly::withStackScrubbed<tessaly::aesNiShortCallStackDepth>(work);
    else if (onAesNi)
        tessaly::withStackScrubbed<tessaly::aesNiStackDepth>(work);
    else
        tessaly::withStackScrubbed<tessaly::cipherStackDepth>(work);
}
