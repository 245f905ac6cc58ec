// tessaly: the library's formats on the command line, for those who receive data written by
// its hosts (and write data for them). Every rule of a format comes from the formats layer
// that the exports use too, so the bytes are the exports' bytes.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "formats/base64_text.h"
#include "formats/ciphers.h"
#include "formats/digest_lists.h"
#include "formats/digests.h"
#include "formats/library.h"
#include "formats/rsa_lines.h"
#include "formats/scrambling.h"
#include "frame/version.h"
#include "platform.h"
#include "secrets.h"
#include "streams.h"

namespace tessaly::tool {
namespace {

// ---- options every command shares ---------------------------------------------------------

// The command line, its secrets taken out (set once, by run).
CommandLine* commandLine = nullptr;

// How messages name a file given on the command line (see CommandLine::shown).
std::string shown(const std::string& name) { return commandLine->shown(name); }

void report(const std::string& message) { platform::writeError("tessaly: " + message + "\n"); }
void warn(const std::string& message) { report("warning: " + message); }

// The status a run ends with when it went to its end but something on the way failed (a
// digest's input that could not be read, a check that failed).
int statusAtTheEnd = succeeded;

struct Common {
    std::string output;  // -o
    bool progress = false, quiet = false;

    // Shown when asked for, or when standard error is a terminal and the input is large.
    bool showProgress(const Input& input) const {
        if (quiet) return false;
        if (progress) return true;
        constexpr std::uint64_t largeInput = std::uint64_t{64} << 20;
        return platform::isTerminal(stderr) && input.size() && *input.size() > largeInput;
    }
};

void addCommon(CLI::App& command, Common& common) {
    command
        .add_option("-o,--output", common.output,
                    "write FILE instead of standard output (- is standard output). A regular file is replaced "
                    "whole when the run succeeds and left as it was when it fails; it keeps its permissions, "
                    "owner and group where the tool may set them. A symbolic link stays, and the file it names "
                    "is replaced; a file with several hard links gets the new content under this name only. A "
                    "device or FIFO is written as it stands, as the shell's > writes it")
        ->option_text("FILE");
    auto* progress = command.add_flag("--progress", common.progress, "show progress on standard error");
    command.add_flag("--quiet", common.quiet, "never show progress")->excludes(progress);
}

// Two flags of which exactly one must be given, such as -e and -d.
void addDirection(CLI::App& command, bool& first, const char* firstName, const char* firstHelp, bool& second,
                  const char* secondName, const char* secondHelp) {
    auto* way = command.add_option_group("direction", "one of:");
    way->add_flag(firstName, first, firstHelp);
    way->add_flag(secondName, second, secondHelp);
    way->require_option(1);
}

// What a command with one input ends with: FILE, the common options, and its run.
template <typename Command>
void addInputAndRun(CLI::App& command, Command& self) {
    command.add_option("FILE", self.file, "input; standard input when absent or -")->type_name("");
    addCommon(command, self.common);
    command.callback([&self] { self.run(); });
}

// One run's input, output and progress.
struct Streams {
    Streams(const std::string& file, const Common& common)
        : input(file, shown(file)),
          output(common.output, shown(common.output)),
          progress(common.showProgress(input), input.size()) {}
    template <typename Chunk>
    void eachChunk(Chunk chunk) {
        forEachChunk(input, progress, chunk);
    }
    Input input;
    Output output;
    Progress progress;
};

// A whole number in decimal digits, nothing else (no sign, no 0x, no octal).
std::uint64_t parseNumber(const std::string& text, const char* option, std::uint64_t largest) {
    std::uint64_t value = 0;
    bool tooLarge = false;
    for (char c : text) {
        if (c < '0' || c > '9') fail(usageError, std::string(option) + " takes a decimal number, not \"" + text + "\"");
        if (value > (largest - static_cast<std::uint64_t>(c - '0')) / 10) tooLarge = true;
        else value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (text.empty()) fail(usageError, std::string(option) + " takes a decimal number");
    if (tooLarge) fail(usageError, std::string(option) + " takes a number from 0 to " + std::to_string(largest));
    return value;
}

std::string sizeInBytes(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// ---- des, 3des, aes, blowfish -------------------------------------------------------------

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
        lengthOption =
            command->add_option("--length", length, "with -d, write only the first N deciphered bytes")->option_text("N");
        addInputAndRun(*command, *this);
    }

    // DoBlowfish keys the cipher with the bytes before the key's first zero byte, and hosts
    // rely on it: the output stays, but the user hears of it.
    void warnOfShortBlowfishKey(std::span<const std::uint8_t> keyBytes) const {
        const std::size_t used = formats::blowfishKeyIn(keyBytes.data(), keyBytes.size()).size();
        if (cipher != formats::Cipher::blowfish || used == keyBytes.size()) return;
        if (used == 0)
            warn("the key's first byte is zero, so Blowfish is keyed with none of its bytes and runs unkeyed, "
                 "as DoBlowfish runs it");
        else
            warn("the key's byte at offset " + std::to_string(used) + " is zero, so Blowfish is keyed with its first " +
                 sizeInBytes(used) + " only, as DoBlowfish keys it");
    }

    void run() {
        const Secret keyBytes = key.load(*commandLine, file == "-");
        if (!formats::acceptsKeySize(cipher, keyBytes.size()))
            fail(usageError, std::string(name) + " needs a key of " + keySizes + "; this one has " +
                                 sizeInBytes(keyBytes.size()));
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
                fail(badData, "--length " + std::to_string(*wanted) + " is more than the " + sizeInBytes(size) +
                                  " of input");
        };
        if (input.size()) checkSize(*input.size());  // before anything is written

        Output output(common.output, shown(common.output));
        Progress progress(common.showProgress(input), input.size());
        const formats::KeyedCipher keyed(cipher, keyBytes.bytes(), encipher ? Direction::encipher : Direction::decipher);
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

// ---- sha256, md5, hmac-md5 ----------------------------------------------------------------

struct DigestCommand {
    DigestCommand(formats::Digest digest, const char* name, const char* tag) : digest(digest), name(name), tag(tag) {}
    formats::Digest digest;
    const char* name;
    const char* tag;  // the digest's name in a tagged list line ("SHA256 (NAME) = HEX"), or ""
    Common common;
    KeySource key;
    bool raw = false, check = false;
    std::vector<std::string> files;
    Secret keyBytes;

    void add(CLI::App& app, const char* description) {
        auto* command = app.add_subcommand(name, description);
        if (digest == formats::Digest::hmacMd5) key.add(*command);
        auto* rawFlag = command->add_flag("--raw", raw, "write the digest's bytes alone (one input only)");
        command
            ->add_flag("-c,--check", check,
                       "read lists of digests, as this command or sha256sum writes them, and check each file "
                       "listed: NAME: OK or NAME: FAILED")
            ->excludes(rawFlag);
        command->add_option("FILE", files, "inputs (with -c, lists); standard input when none or -")->type_name("");
        addCommon(*command, common);
        command->callback([this] { run(); });
    }

    // The digest of one input, or nothing when it could not be read (said on standard error).
    std::optional<std::vector<std::uint8_t>> digestOf(const std::string& file, const std::string& shownName) {
        try {
            Input input(file, shownName);
            Progress progress(common.showProgress(input), input.size());
            formats::DigestStream stream(digest, keyBytes.bytes());
            forEachChunk(input, progress, [&](std::span<std::uint8_t> bytes, bool) { stream.update(bytes); });
            std::vector<std::uint8_t> result(formats::digestSizeOf(digest));
            stream.finish(result.data());
            return result;
        } catch (const Failure& failure) {
            // As sha256sum does: said, and the others still digested.
            if (failure.status != inputOutputError) throw;
            report(failure.message);
            statusAtTheEnd = inputOutputError;
            return std::nullopt;
        }
    }

    void run() {
        if (files.empty()) files.push_back("-");
        if (digest == formats::Digest::hmacMd5) {
            keyBytes = key.load(*commandLine, std::find(files.begin(), files.end(), "-") != files.end());
            if (keyBytes.empty()) fail(usageError, "hmac-md5 needs a key of at least 1 byte");
        }
        if (check) return runCheck();
        if (raw && files.size() > 1) fail(usageError, "--raw takes one input only");
        Output output(common.output, shown(common.output));
        for (const std::string& file : files) {
            const auto result = digestOf(file, shown(file));
            if (!result) continue;
            if (raw) output.write(*result);
            else output.write(formats::digestLine(*result, file) + "\n");
        }
        output.commit();
    }

    void runCheck() {
        Output output(common.output, shown(common.output));
        std::uint64_t wellFormed = 0, malformed = 0, failed = 0, unreadable = 0;
        for (const std::string& list : files) {
            std::string text;
            try {
                Input input(list, shown(list));
                Progress progress(false, std::nullopt);
                forEachChunk(input, progress, [&](std::span<std::uint8_t> bytes, bool) {
                    text.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                });
            } catch (const Failure& failure) {
                if (failure.status != inputOutputError) throw;
                report(failure.message);
                statusAtTheEnd = inputOutputError;
                continue;
            }
            std::string_view rest = text;
            while (!rest.empty()) {
                const std::size_t end = rest.find('\n');
                std::string_view line = rest.substr(0, end);
                rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
                if (line.ends_with('\r')) line.remove_suffix(1);
                const auto listed = formats::readDigestLine(line, formats::digestSizeOf(digest), tag);
                if (!listed) {
                    ++malformed;
                    continue;
                }
                ++wellFormed;
                const auto [escaped, needed] = formats::escapedName(listed->name);
                const std::string shownName = (needed ? "\\" : "") + escaped;
                const auto result = digestOf(listed->name, shownName);
                if (!result) ++unreadable;
                else if (*result != listed->digest) ++failed;
                output.write(shownName + (!result ? ": FAILED open or read\n" : *result == listed->digest ? ": OK\n" : ": FAILED\n"));
            }
        }
        output.commit();
        const auto plural = [](std::uint64_t n, const char* one, const char* many) {
            return std::to_string(n) + " " + (n == 1 ? one : many);
        };
        if (malformed > 0) warn(plural(malformed, "line is", "lines are") + " not a digest line of " + name);
        if (failed > 0) warn(plural(failed, "computed digest does", "computed digests do") + " not match");
        if (unreadable > 0) warn(plural(unreadable, "listed file", "listed files") + " could not be read");
        if (wellFormed == 0) fail(badData, std::string("no digest line of ") + name + " found");
        if (failed > 0 && statusAtTheEnd == succeeded) statusAtTheEnd = badData;
    }
};

// ---- base64 --------------------------------------------------------------------------------

struct Base64Command {
    Common common;
    bool decode = false, strict = false, ignoreNewlines = false, noNewline = false;
    std::string file = "-";

    void add(CLI::App& app) {
        auto* command = app.add_subcommand("base64", "encode bytes as DoBASE64 does, or decode its text (-d)");
        auto* decoding = command->add_flag("-d,--decode", decode, "decode, by DoBASE64's rules");
        command->add_flag("--strict", strict,
                          "with -d, accept only canonical RFC 4648 text (one final newline allowed)")
            ->needs(decoding);
        command
            ->add_flag("--ignore-newlines", ignoreNewlines,
                       "with -d, drop every CR and LF first, so that wrapped text (76 columns, as most tools "
                       "write it) decodes as one")
            ->needs(decoding);
        command->add_flag("-n", noNewline, "encoding: no newline after the text")->excludes(decoding);
        addInputAndRun(*command, *this);
    }

    void run() {
        Streams streams(file, common);
        std::vector<std::uint8_t> out(std::max(formats::Base64Encoder::room(chunkSize),
                                               formats::Base64Decoder::room(chunkSize)));
        if (!decode) {
            formats::Base64Encoder encoder;
            streams.eachChunk([&](std::span<std::uint8_t> bytes, bool last) {
                std::size_t n = encoder.update(bytes, out.data());
                if (last) n += encoder.finish(out.data() + n);
                streams.output.write(std::span<const std::uint8_t>(out.data(), n));
            });
            if (!noNewline) streams.output.write("\n");
            streams.output.commit();
            return;
        }
        formats::Base64Decoder decoder;
        formats::CanonicalBase64Check canonical;
        formats::Base64StrayCount strays;
        streams.eachChunk([&](std::span<std::uint8_t> text, bool last) {
            if (ignoreNewlines) text = text.first(formats::dropLineBreaks(text));
            if (strict && (!canonical.update(text) || (last && !canonical.finish())))
                fail(badData, "not canonical Base64: the character at offset " +
                                  std::to_string(canonical.offendingOffset()) + " offends" +
                                  (ignoreNewlines ? " (counted without line breaks)" : ""));
            strays.update(text);
            streams.output.write(std::span<const std::uint8_t>(out.data(), decoder.update(text, out.data())));
        });
        strays.finish();
        // The bytes are DoBASE64's, as hosts rely on; a line break inside the text shifts every
        // group behind it, which is seldom what a user of wrapped text wants.
        if (strays.count() > 0)
            warn("the text holds " + std::to_string(strays.count()) + " character" +
                 (strays.count() == 1 ? "" : "s") + " outside the Base64 alphabet, the first at offset " +
                 std::to_string(strays.firstOffset()) + (ignoreNewlines ? " (counted without line breaks)" : "") +
                 "; they were decoded by DoBASE64's rules (--ignore-newlines drops line breaks first, --strict "
                 "refuses such text)");
        streams.output.commit();
    }
};

// ---- rsa -------------------------------------------------------------------------------------

struct RsaCommand {
    Common common;
    bool encipher = false, decipher = false;
    ExponentSource exponent;
    std::string modulus, file = "-";

    void add(CLI::App& app) {
        auto* command = app.add_subcommand("rsa", "bytes to DoRSA's number line (-e), or such a line to bytes (-d)");
        addDirection(*command, encipher, "-e,--encipher", "bytes to a line of numbers, as DoRSA's direction 0",
                     decipher, "-d,--decipher",
                     "a line of numbers to bytes, as DoRSA's other direction (one final \\n or \\r\\n allowed)");
        exponent.add(*command);
        command->add_option("--modulus", modulus, "the modulus in decimal")->option_text("DEC")->required();
        addInputAndRun(*command, *this);
    }

    // A zero exponent or modulus is never a key: a mistake on the command line, not in the data.
    static void checkNumber(std::string_view text, const char* what) {
        const formats::RsaKeyText kind = formats::classifyRsaKeyText(text);
        if (kind == formats::RsaKeyText::malformed)
            fail(usageError, std::string(what) + " takes a decimal number of at most 128 digits");
        if (kind == formats::RsaKeyText::zero) fail(usageError, std::string(what) + " must not be zero");
    }

    static std::string cause(formats::RsaStatus status) {
        switch (status) {
            case formats::RsaStatus::zeroExponent: return "the exponent is zero";
            case formats::RsaStatus::malformedText: return "it is not a decimal number of at most 128 digits";
            case formats::RsaStatus::notBelowModulus: return "it is not below the modulus";
            case formats::RsaStatus::success: break;
        }
        return "";
    }

    void run() {
        const Secret exponentText = exponent.load(*commandLine, file == "-");
        checkNumber(exponentText.text(), exponent.given());
        checkNumber(modulus, "--modulus");
        const formats::RsaKey operation(exponentText.c_str(), modulus.c_str());
        Streams streams(file, common);
        if (encipher) {
            formats::RsaLineWriter writer(operation);
            std::vector<char> line(formats::RsaLineWriter::room(chunkSize));
            streams.eachChunk([&](std::span<std::uint8_t> bytes, bool) {
                if (const formats::RsaFailure failure = writer.check(bytes); failure.status != formats::RsaStatus::success)
                    fail(badData, "group " + std::to_string(failure.index) + " (bytes from offset " +
                                      std::to_string(failure.offset) + "): " + cause(failure.status));
                streams.output.write(std::string_view(line.data(), writer.write(bytes, line.data())));
            });
            streams.output.write("\n");
        } else {
            formats::RsaTextLineReader reader(operation);
            std::vector<std::uint8_t> bytes(formats::RsaTextLineReader::room(chunkSize));
            streams.eachChunk([&](std::span<std::uint8_t> text, bool last) {
                std::size_t n = reader.read(text, bytes.data());
                if (last) n += reader.finish(bytes.data() + n);
                streams.output.write(std::span<const std::uint8_t>(bytes.data(), n));
                if (const formats::RsaFailure& failure = reader.failure(); failure.status != formats::RsaStatus::success)
                    fail(badData, "token " + std::to_string(failure.index) + " (at offset " +
                                      std::to_string(failure.offset) + "): " + cause(failure.status));
            });
        }
        streams.output.commit();
    }
};

// ---- xor, shift, subst -------------------------------------------------------------------------

struct XorCommand {
    Common common;
    bool chain = false, unchain = false;
    std::string seed, file = "-";

    void add(CLI::App& app) {
        auto* command = app.add_subcommand("xor", "Exclusive_OR: chain the bytes (-e) or unchain them (-d)");
        addDirection(*command, chain, "-e", "chain: each byte XOR the previous output byte (any direction but 0)",
                     unchain, "-d", "unchain: each byte XOR the previous input byte (direction 0)");
        command->add_option("--seed", seed, "the byte before the first, 0 to 255")->option_text("N")->required();
        addInputAndRun(*command, *this);
    }

    void run() {
        formats::XorChain chainer(static_cast<std::uint8_t>(parseNumber(seed, "--seed", 255)), chain);
        Streams streams(file, common);
        streams.eachChunk([&](std::span<std::uint8_t> bytes, bool) {
            chainer.apply(bytes);
            streams.output.write(bytes);
        });
        streams.output.commit();
    }
};

struct SubstCommand {
    Common common;
    bool forward = false, inverse = false;
    std::string file = "-";

    void add(CLI::App& app) {
        auto* command = app.add_subcommand("subst", "Substitution: the table T (-e) or its inverse U (-d)");
        addDirection(*command, forward, "-e", "apply T (direction 0)", inverse, "-d", "apply U, the inverse of T");
        addInputAndRun(*command, *this);
    }

    void run() {
        Streams streams(file, common);
        streams.eachChunk([&](std::span<std::uint8_t> bytes, bool) {
            formats::substitute(bytes, inverse);
            streams.output.write(bytes);
        });
        streams.output.commit();
    }
};

struct ShiftCommand {
    Common common;
    bool left = false, right = false;
    std::string count, file = "-";

    void add(CLI::App& app) {
        auto* command = app.add_subcommand("shift", "Shift_Data: rotate the whole input as one string of bits");
        addDirection(*command, left, "--left", "towards byte 0 (direction 0)", right, "--right", "towards the last byte");
        command->add_option("--count", count, "bit positions, 0 to 255")->option_text("N")->required();
        addInputAndRun(*command, *this);
    }

    // The rotation needs the whole input at once.
    void run() {
        const auto bits = static_cast<unsigned>(parseNumber(count, "--count", 255));
        Streams streams(file, common);
        std::vector<std::uint8_t> data;
        streams.eachChunk([&](std::span<std::uint8_t> bytes, bool) {
            data.insert(data.end(), bytes.begin(), bytes.end());
        });
        formats::rotateBits(data, bits, left);
        streams.output.write(data);
        streams.output.commit();
    }
};

std::string versionText() {
    std::string text = "tessaly " + std::to_string(TESSALY_VERSION_MAJOR) + "." + std::to_string(TESSALY_VERSION_MINOR) +
                       "." + std::to_string(TESSALY_VERSION_PATCH) + "." + std::to_string(TESSALY_VERSION_BUILD) +
                       ", library version " + std::to_string(TESSALY_DLL_VERSION_NUMBER) + "\nfast paths:";
    for (const formats::EnginePath& path : formats::pathsInUse())
        text += std::string(" ") + path.engine + " " + path.path + ",";
    text.pop_back();
    return text;
}

int run(int argc, char** argv) {
    CommandLine line(argc, argv);
    commandLine = &line;
    CLI::App app("Reads and writes the data formats of TessalyEn_M.dll: its ciphers, digests, Base64, "
                 "RSA number lines and byte scramblers.",
                 "tessaly");
    // "/path/file" is a file name, not a Windows-style option, on every platform.
    app.allow_windows_style_options(false);
    app.get_formatter()->label("SUBCOMMAND", "COMMAND");
    app.get_formatter()->label("Subcommands", "Commands");
    app.set_version_flag("--version", versionText(), "the version, the library version and the fast paths in use");
    app.require_subcommand(1);
    app.footer("Keys come from --key-file (a file, or - for standard input), --key-env (an environment variable) "
               "or --key-hex; the last is the least private, since other users can see a command line.\n"
               "Exit status: 0 success, 1 bad data, 2 usage, 3 input or output failure.\n"
               "Run tessaly COMMAND --help for a command's options.");

    CipherCommand des{formats::Cipher::des, "des", "8 bytes"};
    CipherCommand tripleDes{formats::Cipher::tripleDes, "3des", "16 bytes"};
    CipherCommand aes{formats::Cipher::aes, "aes", "16, 24 or 32 bytes"};
    CipherCommand blowfish{formats::Cipher::blowfish, "blowfish", "1 to 56 bytes"};
    des.add(app, "DES with the library's P, as DoDES (8-byte key)");
    tripleDes.add(app, "two-key triple DES, as Do3DES (16-byte key)");
    aes.add(app, "AES, as DoAES (16-, 24- or 32-byte key: AES-128, -192 or -256)");
    blowfish.add(app, "Blowfish in the library's byte order, as DoBlowfish (key of 1 to 56 bytes, up to its first zero byte)");
    DigestCommand sha256{formats::Digest::sha256, "sha256", "SHA256"}, md5{formats::Digest::md5, "md5", "MD5"},
        hmacMd5{formats::Digest::hmacMd5, "hmac-md5", ""};
    sha256.add(app, "SHA-256 of each input, as SHA_256");
    md5.add(app, "MD5 of each input, as MD5_Ex without a key");
    hmacMd5.add(app, "HMAC-MD5 of each input, as MD5_Ex with a key");
    Base64Command base64;
    base64.add(app);
    RsaCommand rsa;
    rsa.add(app);
    XorCommand xorCommand;
    xorCommand.add(app);
    ShiftCommand shift;
    shift.add(app);
    SubstCommand subst;
    subst.add(app);

    const std::vector<std::string>& arguments = line.arguments();
    if (arguments.empty()) fail(usageError, "no command given; tessaly --help lists the commands");
    // The parser would call either of these a missing command or a stray argument.
    const std::string& first = arguments.front();
    if (first.starts_with('-') && first != "-h" && first != "--help" && first != "--version")
        fail(usageError, "unknown option " + first.substr(0, first.find('=')) +
                             "; options follow the command (tessaly --help lists the commands)");
    if (!first.starts_with('-') &&
        app.get_subcommands([&](const CLI::App* command) { return command->get_name() == first; }).empty())
        fail(usageError, "unknown command \"" + first + "\"; tessaly --help lists the commands");
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());  // as the parser reads them
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0) return app.exit(error);  // --help, --version
        report(error.get_exit_code() == static_cast<int>(CLI::ExitCodes::ExtrasError) ? line.unexpected(app.remaining(true))
                                                 : line.withoutArguments(error.what()));
        return usageError;
    }
    return statusAtTheEnd;
}

// What ends the run when nothing else could: the temporary goes, and a message says so.
[[noreturn]] void endUnforeseen() {
    platform::removePendingTemporary();
    platform::writeError("tessaly: the run ended on a failure it did not foresee\n");
    std::_Exit(inputOutputError);
}

}  // namespace
}  // namespace tessaly::tool

int main(int argc, char** argv) {
    using namespace tessaly;
    tool::platform::useBinaryStandardStreams();
    tool::platform::handleInterruptions();
    std::set_terminate(tool::endUnforeseen);
    // Each failure is caught here, so that the stack unwinds first: an Output on the way
    // removes its temporary.
    try {
        return tool::run(argc, argv);
    } catch (const tool::Failure& failure) {
        tool::report(failure.message);
        return failure.status;
    } catch (const std::bad_alloc&) {
        tool::report("out of memory");
    } catch (const std::exception& error) {
        tool::report(std::string("the run ended on a failure it did not foresee: ") + error.what());
    } catch (...) {
        tool::report("the run ended on a failure it did not foresee");
    }
    return tool::inputOutputError;
}
