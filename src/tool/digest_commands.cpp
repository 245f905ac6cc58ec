// The tool's digest commands: sha256, md5 and hmac-md5, as SHA_256 and MD5_Ex compute them, in
// lists as sha256sum writes them, and the check of such lists.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "formats/digest_lists.h"
#include "formats/digests.h"

namespace tessaly::tool {
namespace {

// Each of sha256, md5 and hmac-md5 has one instance. add registers its options and a callback that
// captures this. The parser fills the fields, and the callback calls run, which loads the key and
// then either digests each input or checks lists.
struct DigestCommand {
    DigestCommand(formats::Digest digest, const char* name, const char* tag) : digest(digest), name(name), tag(tag) {}
    formats::Digest digest;
    const char* name;
    // This is passed to readDigestLine when checking. hmac-md5 passes "".
    const char* tag;  // the digest's name in a tagged list line ("SHA256 (NAME) = HEX"), or ""
    Common common;
    KeySource key;
    bool raw = false, check = false;
    std::vector<std::string> files;
    // Only run fills this, and only for hmac-md5. The other digests give DigestStream its empty
    // bytes.
    Secret keyBytes;

    void add(CLI::App& app, const char* description) {
        auto* command = app.add_subcommand(name, description);
        // Only hmac-md5 takes key options.
        if (digest == formats::Digest::hmacMd5) key.add(*command);
        auto* rawFlag = command->add_flag("--raw", raw, "write the digest's bytes alone (one input only)");
        command
            ->add_flag("-c,--check", check,
                       "read lists of digests, as this command or sha256sum writes them, and check each file "
                       "listed: NAME: OK or NAME: FAILED")
            ->excludes(rawFlag);
        // With no FILE given, run adds "-".
        command->add_option("FILE", files, "inputs (with -c, lists); standard input when none or -")->type_name("");
        addCommon(*command, common);
        command->callback([this] { run(); });
    }

    // The digest of one input, or nothing when it could not be read (said on standard error).
    std::optional<std::vector<std::uint8_t>> digestOf(const std::string& file, const std::string& shownName) {
        // Only failures with inputOutputError are caught here. Any other Failure reaches main and
        // ends the run.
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
            // The loop goes on to the next input. run ends with this status.
            statusAtTheEnd = inputOutputError;
            return std::nullopt;
        }
    }

    void run() {
        if (files.empty()) files.push_back("-");
        if (digest == formats::Digest::hmacMd5) {
            // The loader is told whether standard input is also one of the inputs.
            keyBytes = key.load(*commandLine, std::find(files.begin(), files.end(), "-") != files.end());
            if (keyBytes.empty()) fail(usageError, "hmac-md5 needs a key of at least 1 byte");
        }
        if (check) return runCheck();
        // Raw digests of several inputs would be written back to back with nothing between them.
        if (raw && files.size() > 1) fail(usageError, "--raw takes one input only");
        Output output(common.output, shown(common.output));
        for (const std::string& file : files) {
            const auto result = digestOf(file, shown(file));
            // An unreadable input writes no line; its message has already gone to standard error.
            if (!result) continue;
            if (raw)
                output.write(*result);
            else
                output.write(formats::digestLine(*result, file) + "\n");
        }
        // Committed only after every input. A Failure thrown earlier skips this, so the output is
        // not committed.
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
                // The whole list is read into memory before any line is parsed, with no progress
                // shown.
                forEachChunk(input, progress, [&](std::span<std::uint8_t> bytes, bool) {
                    text.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                });
            } catch (const Failure& failure) {
                if (failure.status != inputOutputError) throw;
                report(failure.message);
                statusAtTheEnd = inputOutputError;
                // An unreadable list is skipped, and the other lists are still checked.
                continue;
            }
            std::string_view rest = text;
            // Each newline ends a line, and a final line with no newline is still read. For
            // example, "a\nb" gives "a" and "b", while "a\n" gives only "a".
            while (!rest.empty()) {
                const std::size_t end = rest.find('\n');
                std::string_view line = rest.substr(0, end);
                rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
                // Lists with CRLF line ends read as LF ones.
                if (line.ends_with('\r')) line.remove_suffix(1);
                const auto listed = formats::readDigestLine(line, formats::digestSizeOf(digest), tag);
                if (!listed) {
                    ++malformed;
                    continue;
                }
                ++wellFormed;
                const auto [escaped, needed] = formats::escapedName(listed->name);
                // A name that needed escaping is shown escaped, with a leading backslash.
                const std::string shownName = (needed ? "\\" : "") + escaped;
                // The file opened is the name as listed, not as shown.
                const auto result = digestOf(listed->name, shownName);
                if (!result)
                    ++unreadable;
                else if (*result != listed->digest)
                    ++failed;
                // An unreadable file counts as unreadable, not failed, and gets its own message.
                output.write(shownName + (!result                     ? ": FAILED open or read\n"
                                          : *result == listed->digest ? ": OK\n"
                                                                      : ": FAILED\n"));
            }
        }
        output.commit();
        const auto plural = [](std::uint64_t n, const char* one, const char* many) {
            return std::to_string(n) + " " + (n == 1 ? one : many);
        };
        // For example, plural(1, "line is", "lines are") gives "1 line is", and plural(3, ...)
        // gives "3 lines are".
        if (malformed > 0) warn(plural(malformed, "line is", "lines are") + " not a digest line of " + name);
        if (failed > 0) warn(plural(failed, "computed digest does", "computed digests do") + " not match");
        if (unreadable > 0) warn(plural(unreadable, "listed file", "listed files") + " could not be read");
        // With no well-formed line in any list, the run fails with badData, even though the output
        // was already committed.
        if (wellFormed == 0) fail(badData, std::string("no digest line of ") + name + " found");
        // An input or output failure recorded earlier keeps its status over badData.
        if (failed > 0 && statusAtTheEnd == succeeded) statusAtTheEnd = badData;
    }
};

}  // namespace

void addDigestCommands(CLI::App& app, Commands& commands) {
    const auto add = [&](formats::Digest digest, const char* name, const char* tag, const char* description) {
        auto command = std::make_shared<DigestCommand>(digest, name, tag);
        command->add(app, description);
        // Kept in commands so that the this captured by each callback stays valid while the parser
        // runs.
        commands.push_back(command);
    };
    add(formats::Digest::sha256, "sha256", "SHA256", "SHA-256 of each input, as SHA_256");
    add(formats::Digest::md5, "md5", "MD5", "MD5 of each input, as MD5_Ex without a key");
    add(formats::Digest::hmacMd5, "hmac-md5", "", "HMAC-MD5 of each input, as MD5_Ex with a key");
}

}  // namespace tessaly::tool
