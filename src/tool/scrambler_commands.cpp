// The tool's scrambler commands: xor, shift and subst, as Exclusive_OR, Shift_Data and
// Substitution scramble their buffers.
#include <string>
#include <vector>

#include "commands.h"
#include "formats/scrambling.h"

namespace tessaly::tool {
namespace {

// The chain and unchain flags are bound to -e and -d by addDirection. The seed is kept as text
// until run parses it.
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
        // parseNumber caps the seed at 255, so the cast to one byte loses nothing. The chainer is
        // built once, before the loop, so one object sees every chunk in order.
        formats::XorChain chainer(static_cast<std::uint8_t>(parseNumber(seed, "--seed", 255)), chain);
        Streams streams(file, common);
        // Each chunk is scrambled in place and written at once; the chunk's second argument is not
        // needed here.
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
        // Only inverse is read by run: when it is false, the table T is applied.
        addDirection(*command, forward, "-e", "apply T (direction 0)", inverse, "-d", "apply U, the inverse of T");
        addInputAndRun(*command, *this);
    }

    void run() {
        Streams streams(file, common);
        streams.eachChunk([&](std::span<std::uint8_t> bytes, bool) {
            // Substitution works on each byte alone, so chunks need no state carried between them.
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
        addDirection(*command, left, "--left", "towards byte 0 (direction 0)", right, "--right",
                     "towards the last byte");
        command->add_option("--count", count, "bit positions, 0 to 255")->option_text("N")->required();
        addInputAndRun(*command, *this);
    }

    // The rotation needs the whole input at once.
    void run() {
        // As with the seed, the count is capped at 255 bit positions.
        const auto bits = static_cast<unsigned>(parseNumber(count, "--count", 255));
        Streams streams(file, common);
        std::vector<std::uint8_t> data;
        // Every chunk is appended to one vector, so memory grows with the size of the input.
        streams.eachChunk(
            [&](std::span<std::uint8_t> bytes, bool) { data.insert(data.end(), bytes.begin(), bytes.end()); });
        // The left flag picks the direction; right is not read once the options are parsed.
        formats::rotateBits(data, bits, left);
        streams.output.write(data);
        streams.output.commit();
    }
};

}  // namespace

// Each command lives on the heap and is kept in commands. This keeps the object whose fields add
// bound to the parser at one address, and alive after this function returns.
void addScramblerCommands(CLI::App& app, Commands& commands) {
    auto xorCommand = std::make_shared<XorCommand>();
    xorCommand->add(app);
    commands.push_back(xorCommand);
    auto shift = std::make_shared<ShiftCommand>();
    shift->add(app);
    commands.push_back(shift);
    auto subst = std::make_shared<SubstCommand>();
    subst->add(app);
    commands.push_back(subst);
}

}  // namespace tessaly::tool
