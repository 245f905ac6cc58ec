// tessaly: the library's formats on the command line, for those who receive data written by
// its hosts (and write data for them). Every rule of a format comes from the formats layer
// that the exports use too, so the bytes are the exports' bytes.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "commands.h"
#include "formats/library.h"
#include "frame/version.h"
#include "platform.h"

namespace tessaly::tool {
namespace {

std::string versionText() {
    std::string text = "tessaly " + std::to_string(TESSALY_VERSION_MAJOR) + "." +
                       std::to_string(TESSALY_VERSION_MINOR) + "." + std::to_string(TESSALY_VERSION_PATCH) + "." +
                       std::to_string(TESSALY_VERSION_BUILD) + ", library version " +
                       std::to_string(TESSALY_DLL_VERSION_NUMBER) + "\nfast paths:";
    for (const formats::ActivePath& path : formats::activePaths())
        text += std::string(" ") + path.engine + " " + path.path + ",";
    text.pop_back();
    return text;
}

int run(int argc, char** argv) {
    CommandLine line(argc, argv);
    commandLine = &line;
    CLI::App app(
        "Reads and writes the data formats of TessalyEn_M.dll: its ciphers, digests, Base64, "
        "RSA number lines and byte scramblers.",
        "tessaly");
    // "/path/file" is a file name, not a Windows-style option, on every platform.
    app.allow_windows_style_options(false);
    app.get_formatter()->label("SUBCOMMAND", "COMMAND");
    app.get_formatter()->label("Subcommands", "Commands");
    app.set_version_flag("--version", versionText(), "the version, the library version and the fast paths in use");
    app.require_subcommand(1);
    app.footer(
        "Keys come from --key-file (a file, or - for standard input), --key-env (an environment variable) "
        "or --key-hex; the last is the least private, since other users can see a command line.\n"
        "Exit status: 0 success, 1 bad data, 2 usage, 3 input or output failure.\n"
        "Run tessaly COMMAND --help for a command's options.");

    Commands commands;
    addCipherCommands(app, commands);
    addDigestCommands(app, commands);
    addTextCommands(app, commands);
    addScramblerCommands(app, commands);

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
        report(error.get_exit_code() == static_cast<int>(CLI::ExitCodes::ExtrasError)
                   ? line.unexpected(app.remaining(true))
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
