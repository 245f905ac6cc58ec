// What the tool's commands share: the options every command takes, how messages name what
// the command line gave, and one function per family that adds its commands to the parser.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "secrets.h"
#include "streams.h"

namespace tessaly::tool {

// The command line, its secrets taken out (set once, by run).
extern CommandLine* commandLine;

// How messages name a file given on the command line (see CommandLine::shown).
std::string shown(const std::string& name);

void report(const std::string& message);
void warn(const std::string& message);

// The status a run ends with when it went to its end but something on the way failed (a
// digest's input that could not be read, a check that failed).
extern int statusAtTheEnd;

struct Common {
    std::string output;  // -o
    bool progress = false, quiet = false;

    // Shown when asked for, or when standard error is a terminal and the input is large.
    bool showProgress(const Input& input) const;
};

void addCommon(CLI::App& command, Common& common);

// Two flags of which exactly one must be given, such as -e and -d.
void addDirection(CLI::App& command, bool& first, const char* firstName, const char* firstHelp, bool& second,
                  const char* secondName, const char* secondHelp);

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
std::uint64_t parseNumber(const std::string& text, const char* option, std::uint64_t largest);

std::string sizeInBytes(std::uint64_t n);

// The commands, which live as long as the parser that calls them.
using Commands = std::vector<std::shared_ptr<void>>;
void addCipherCommands(CLI::App& app, Commands& commands);     // des, 3des, aes, blowfish
void addDigestCommands(CLI::App& app, Commands& commands);     // sha256, md5, hmac-md5
void addTextCommands(CLI::App& app, Commands& commands);       // base64, rsa
void addScramblerCommands(CLI::App& app, Commands& commands);  // xor, shift, subst

}  // namespace tessaly::tool
