// The tool's block cipher commands: des, 3des, aes and blowfish, as DoDES, Do3DES, DoAES and
// DoBlowfish write their buffers.
#include <algorithm>
#include <optional>
#include <string>

#include "commands.h"
#include "formats/ciphers.h"

namespace tessaly::tool {
namespace {

struct CipherCommand {
    CipherCommand(formats::Cipher cipher, const char* name, const char* keySizes)
        : cipher(cipher), name(name), keySizes(keySizes) {}
    formats::Cipher cipher;
    const char* name;
    const char* keySizes;
    Common common;
    KeySource key;
    bool encipher = false, decipher = false;
    std::string length, file = "-";
    CLI::Option* lengthOption = nullptr;

    void add(CLI::App& app, const char* description) {
        auto* command = app.add_subcommand(name, description);
        addDirection(*command, encipher, "-e,--encipher",
                     "encipher: the input rounded up to whole blocks, a short last block padded with zero bytes",
                     decipher, "-d,--decipher", "decipher: whole blocks in, every deciphered byte out");
        key.add(*command);
        lengthOption = command->add_option("--length", length, "with -d, write only the first N deciphered bytes")
                           ->option_text("N");
        addInputAndRun(*command, *this);
    }

    // DoBlowfish keys the cipher with the bytes before the key's first zero byte, and hosts
    // rely on it: the output stays, but the user hears of it.
    void warnOfShortBlowfishKey(std::span<const std::uint8_t> keyBytes) const {
        const std::size_t used = formats::blowfishKeyIn(keyBytes.data(), keyBytes.size()).size();
        if (cipher != formats::Cipher::blowfish || used == keyBytes.size()) return;
        if (used == 0)
            warn(
                "the key's first byte is zero, so Blowfish is keyed with none of its bytes and runs unkeyed, "
                "as DoBlowfish runs it");
        else
            warn("the key's byte at offset " + std::to_string(used) + " is zero, so Blowfish is keyed with its first " +
                 sizeInBytes(used) + " only, as DoBlowfish keys it");
    }

    void run() {
        const Secret keyBytes = key.load(*commandLine, file == "-");
        if (!formats::acceptsKeySize(cipher, keyBytes.size()))
            fail(usageError,
                 std::string(name) + " needs a key of " + keySizes + "; this one has " + sizeInBytes(keyBytes.size()));
        warnOfShortBlowfishKey(keyBytes.bytes());
        const bool lengthGiven = lengthOption->count() > 0;
        if (lengthGiven && encipher) fail(usageError, "--length goes with -d");
        // An empty --length (an unset variable, say) is a mistake, not the absence of a length.
        const std::optional<std::uint64_t> wanted =
            lengthGiven ? std::optional(parseNumber(length, "--length", UINT64_MAX)) : std::nullopt;
        Input input(file, shown(file));
        const std::size_t block = formats::blockSizeOf(cipher);
        const auto checkSize = [&](std::uint64_t size) {
            if (decipher && size % block != 0)
                fail(badData, "the input (" + sizeInBytes(size) + ") is not a whole number of " +
                                  std::to_string(block) + "-byte blocks");
            if (wanted && *wanted > size)
                fail(badData,
                     "--length " + std::to_string(*wanted) + " is more than the " + sizeInBytes(size) + " of input");
        };
        if (input.size()) checkSize(*input.size());  // before anything is written

        Output output(common.output, shown(common.output));
        Progress progress(common.showProgress(input), input.size());
        const formats::KeyedCipher keyed(cipher, keyBytes.bytes(),
                                         encipher ? Direction::encipher : Direction::decipher);
        std::uint64_t total = 0, writable = wanted.value_or(UINT64_MAX);
        forEachChunk(input, progress, [&](std::span<std::uint8_t> bytes, bool last) {
            total += bytes.size();
            if (last) checkSize(total);
            // Chunks are whole blocks but for the last; only enciphering lets that be short.
            // The chunk buffer has room for its padded block.
            std::size_t produced = bytes.size();
            if (encipher)
                produced = keyed.cryptZeroPadded(bytes.data(), bytes.size());
            else
                keyed.cryptBlocks(bytes);
            const auto shownBytes = static_cast<std::size_t>(std::min<std::uint64_t>(produced, writable));
            output.write(std::span<const std::uint8_t>(bytes.data(), shownBytes));
            writable -= shownBytes;
        });
        output.commit();
    }
};

}  // namespace

void addCipherCommands(CLI::App& app, Commands& commands) {
    const auto add = [&](formats::Cipher cipher, const char* name, const char* keySizes, const char* description) {
        auto command = std::make_shared<CipherCommand>(cipher, name, keySizes);
        command->add(app, description);
        commands.push_back(command);
    };
    add(formats::Cipher::des, "des", "8 bytes", "DES with the library's P, as DoDES (8-byte key)");
    add(formats::Cipher::tripleDes, "3des", "16 bytes", "two-key triple DES, as Do3DES (16-byte key)");
    add(formats::Cipher::aes, "aes", "16, 24 or 32 bytes",
        "AES, as DoAES (16-, 24- or 32-byte key: AES-128, -192 or -256)");
    add(formats::Cipher::blowfish, "blowfish", "1 to 56 bytes",
        "Blowfish in the library's byte order, as DoBlowfish (key of 1 to 56 bytes, up to its first zero byte)");
}

}  // namespace tessaly::tool
