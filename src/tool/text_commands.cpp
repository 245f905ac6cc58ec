// The tool's text commands: base64, as DoBASE64 encodes and decodes, and rsa, between bytes and
// DoRSA's number lines.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "formats/base64_text.h"
#include "formats/rsa_lines.h"

namespace tessaly::tool {
namespace {

// The fields are bound by reference to the options in add, so run sees the parsed values.
struct Base64Command {
    Common common;
    bool decode = false, strict = false, ignoreNewlines = false, noNewline = false;
    std::string file = "-";

    void add(CLI::App& app) {
        auto* command = app.add_subcommand("base64", "encode bytes as DoBASE64 does, or decode its text (-d)");
        // The parser itself rejects --strict and --ignore-newlines without -d, and -n with -d.
        auto* decoding = command->add_flag("-d,--decode", decode, "decode, by DoBASE64's rules");
        command
            ->add_flag("--strict", strict, "with -d, accept only canonical RFC 4648 text (one final newline allowed)")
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
        // One buffer holds the larger of the two expansions of a full chunk, so either branch can
        // write a chunk's result without reallocating.
        std::vector<std::uint8_t> out(
            std::max(formats::Base64Encoder::room(chunkSize), formats::Base64Decoder::room(chunkSize)));
        if (!decode) {
            formats::Base64Encoder encoder;
            // The encoder carries partial input from one chunk to the next. On the last chunk,
            // which may be empty, finish appends what update held back.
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
        // Line breaks are dropped first, so the strict check, the stray count and the offsets all
        // see the same text. The check runs before the chunk is decoded, so a non-canonical chunk
        // writes none of its own bytes, and the fail leaves the output uncommitted.
        streams.eachChunk([&](std::span<std::uint8_t> text, bool last) {
            if (ignoreNewlines) text = text.first(formats::dropLineBreaks(text));
            // canonical.finish runs only once, on the last chunk, after every character has passed
            // update.
            if (strict && (!canonical.update(text) || (last && !canonical.finish())))
                fail(badData, "not canonical Base64: the character at offset " +
                                  std::to_string(canonical.offendingOffset()) + " offends" +
                                  (ignoreNewlines ? " (counted without line breaks)" : ""));
            strays.update(text);
            streams.output.write(std::span<const std::uint8_t>(out.data(), decoder.update(text, out.data())));
        });
        // The stray count is read only after finish has seen the end of the text.
        strays.finish();
        // The bytes are DoBASE64's, as hosts rely on; a line break inside the text shifts every
        // group behind it, which is seldom what a user of wrapped text wants.
        if (strays.count() > 0)
            warn("the text holds " + std::to_string(strays.count()) + " character" + (strays.count() == 1 ? "" : "s") +
                 " outside the Base64 alphabet, the first at offset " + std::to_string(strays.firstOffset()) +
                 (ignoreNewlines ? " (counted without line breaks)" : "") +
                 "; they were decoded by DoBASE64's rules (--ignore-newlines drops line breaks first, --strict "
                 "refuses such text)");
        // Commit comes only after every chunk was decoded and checked. A failure in any chunk
        // leaves a named file as it was.
        streams.output.commit();
    }
};

// ---- rsa -------------------------------------------------------------------------------------

struct RsaCommand {
    Common common;
    bool encipher = false, decipher = false;
    ExponentSource exponent;
    std::string modulus, file = "-";

    // The modulus is required, while the exponent comes from exactly one of the three sources that
    // ExponentSource adds.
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
        // Both checks fail with usageError (status 2), not badData, because the numbers come from
        // the command line rather than the input.
        const formats::RsaKeyText kind = formats::classifyRsaKeyText(text);
        if (kind == formats::RsaKeyText::malformed)
            fail(usageError, std::string(what) + " takes a decimal number of at most 128 digits");
        if (kind == formats::RsaKeyText::zero) fail(usageError, std::string(what) + " must not be zero");
    }

    // Callers call this only for a failure's status, so the empty string for success is never put
    // into a message.
    static std::string cause(formats::RsaStatus status) {
        switch (status) {
            case formats::RsaStatus::zeroExponent:
                return "the exponent is zero";
            case formats::RsaStatus::malformedText:
                return "it is not a decimal number of at most 128 digits";
            case formats::RsaStatus::notBelowModulus:
                return "it is not below the modulus";
            case formats::RsaStatus::success:
                break;
        }
        return "";
    }

    void run() {
        // Both numbers are loaded and checked before Streams opens the input and the output, so a
        // bad exponent or modulus fails before any output target exists. The second argument stops
        // an exponent file of "-" from sharing standard input with the data.
        const Secret exponentText = exponent.load(*commandLine, file == "-");
        // given() names the option that supplied the exponent, such as --exponent-env, so the
        // message never carries the secret text.
        checkNumber(exponentText.text(), exponent.given());
        checkNumber(modulus, "--modulus");
        // c_str relies on the zero byte that Secret keeps after its bytes.
        const formats::RsaKey operation(exponentText.c_str(), modulus.c_str());
        Streams streams(file, common);
        if (encipher) {
            formats::RsaLineWriter writer(operation);
            std::vector<char> line(formats::RsaLineWriter::room(chunkSize));
            // check runs over the whole chunk before write, so a failing group writes nothing from
            // that chunk. The last flag is ignored because bytes are written per chunk with
            // nothing held back.
            streams.eachChunk([&](std::span<std::uint8_t> bytes, bool) {
                if (const formats::RsaFailure failure = writer.check(bytes);
                    failure.status != formats::RsaStatus::success)
                    fail(badData, "group " + std::to_string(failure.index) + " (bytes from offset " +
                                      std::to_string(failure.offset) + "): " + cause(failure.status));
                streams.output.write(std::string_view(line.data(), writer.write(bytes, line.data())));
            });
            // One newline ends the single number line.
            streams.output.write("\n");
        } else {
            formats::RsaTextLineReader reader(operation);
            std::vector<std::uint8_t> bytes(formats::RsaTextLineReader::room(chunkSize));
            // The reader may produce bytes before it records a failure. They are written first,
            // then the failure throws before commit, so a named file is not replaced. finish
            // handles the last token on the last chunk.
            streams.eachChunk([&](std::span<std::uint8_t> text, bool last) {
                std::size_t n = reader.read(text, bytes.data());
                if (last) n += reader.finish(bytes.data() + n);
                streams.output.write(std::span<const std::uint8_t>(bytes.data(), n));
                if (const formats::RsaFailure& failure = reader.failure();
                    failure.status != formats::RsaStatus::success)
                    fail(badData, "token " + std::to_string(failure.index) + " (at offset " +
                                      std::to_string(failure.offset) + "): " + cause(failure.status));
            });
        }
        streams.output.commit();
    }
};

}  // namespace

// Each command is created before add binds its fields to options. Keeping the shared_ptr in
// commands keeps those bound fields alive and at the same address.
void addTextCommands(CLI::App& app, Commands& commands) {
    auto base64 = std::make_shared<Base64Command>();
    base64->add(app);
    commands.push_back(base64);
    auto rsa = std::make_shared<RsaCommand>();
    rsa->add(app);
    commands.push_back(rsa);
}

}  // namespace tessaly::tool
