// What the tool's commands share: see commands.h.
#include "commands.h"

#include "platform.h"

namespace tessaly::tool {

// Set by run before the parser runs; shown dereferences it, so shown is only called from a
// command's run, after that.
CommandLine* commandLine = nullptr;
// run returns this once parsing and the chosen command finish without throwing. A command changes
// it when one input fails but the rest still run.
int statusAtTheEnd = succeeded;

std::string shown(const std::string& name) { return commandLine->shown(name); }

void report(const std::string& message) { platform::writeError("tessaly: " + message + "\n"); }
void warn(const std::string& message) { report("warning: " + message); }

bool Common::showProgress(const Input& input) const {
    if (quiet) return false;
    if (progress) return true;
    // 64 << 20 is 67,108,864 bytes (64 MiB).
    constexpr std::uint64_t largeInput = std::uint64_t{64} << 20;
    // Progress appears without --progress only when standard error is a terminal and the input's
    // size is known and over 64 MiB. An input with no size never turns it on.
    return platform::isTerminal(stderr) && input.size() && *input.size() > largeInput;
}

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

void addDirection(CLI::App& command, bool& first, const char* firstName, const char* firstHelp, bool& second,
                  const char* secondName, const char* secondHelp) {
    auto* way = command.add_option_group("direction", "one of:");
    way->add_flag(firstName, first, firstHelp);
    way->add_flag(secondName, second, secondHelp);
    way->require_option(1);
}

std::uint64_t parseNumber(const std::string& text, const char* option, std::uint64_t largest) {
    std::uint64_t value = 0;
    bool tooLarge = false;
    for (char c : text) {
        if (c < '0' || c > '9') fail(usageError, std::string(option) + " takes a decimal number, not \"" + text + "\"");
        // This check holds value * 10 + digit <= largest without overflowing. For example, with
        // largest 255 and value 25, digit 6 gives (255 - 6) / 10 = 24 < 25, so the number is too
        // large. Digit 5 gives 25 and is accepted as 255. The scan goes on, so a later non-digit
        // is still reported as one.
        if (value > (largest - static_cast<std::uint64_t>(c - '0')) / 10)
            tooLarge = true;
        else
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // This is checked after the loop, since an empty text never enters it.
    if (text.empty()) fail(usageError, std::string(option) + " takes a decimal number");
    if (tooLarge) fail(usageError, std::string(option) + " takes a number from 0 to " + std::to_string(largest));
    return value;
}

// For example, 1 gives "1 byte" and 0 gives "0 bytes".
std::string sizeInBytes(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

}  // namespace tessaly::tool
