// Keys and RSA exponents as the tool holds them: in memory of their own that is wiped when it
// goes, taken off the command line before the parser sees them, and never put into a message.
#pragma once

#include <CLI/CLI.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::tool {

// Bytes of a secret. Storage is wiped before it is freed or given up for a larger one, and a
// zero byte follows the bytes, so that a text reads as a C string.
class Secret {
public:
    Secret() = default;
    ~Secret() { release(); }
    Secret(Secret&& other) noexcept;
    Secret& operator=(Secret&& other) noexcept;
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;

    void append(std::span<const std::uint8_t> bytes);
    void append(std::string_view text) {
        append(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }
    void push_back(std::uint8_t byte) { append(std::span<const std::uint8_t>(&byte, 1)); }
    void dropLast(std::size_t count);  // wiped too
    void clear() { release(); }

    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
    std::string_view text() const { return {reinterpret_cast<const char*>(data_), size_}; }
    const char* c_str() const { return data_ == nullptr ? "" : reinterpret_cast<const char*>(data_); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    void release();
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0, capacity_ = 0;
};

// The command line, with the text of every --key-hex and --exponent (the next argument, or
// what follows "=") moved into a Secret, the parser given a stand-in, and the process's own
// copy overwritten. Also how messages name what the command line gave.
class CommandLine {
public:
    CommandLine(int argc, char** argv);

    // What the parser reads: the arguments after the program's name, stand-ins for secrets.
    const std::vector<std::string>& arguments() const { return arguments_; }
    // The secret a stand-in stands for; null when text is none. Cleared once read.
    Secret* secretFor(std::string_view text);
    bool holdsSecret() const { return !secrets_.empty(); }

    // How a message names a file given on the command line: by its name, or, while a secret
    // is on the command line, by its position, since a key split by a space puts key text
    // where a name goes. "-" is standard input.
    std::string shown(const std::string& name) const;
    // The same for arguments the parser did not expect, as it lists them.
    std::string unexpected(const std::vector<std::string>& stray) const;
    // A parser's message with every argument named by position where a secret is on the command line.
    std::string withoutArguments(const std::string& message) const;

private:
    std::vector<std::string> arguments_;
    std::vector<std::size_t> secretPositions_;
    std::vector<Secret> secrets_;
};

// Where a key or an exponent comes from: exactly one of an option that holds it as text, an
// environment variable that holds the same text, and a file (- for standard input).
struct SecretSource {
    struct Names {
        const char *text, *environment, *file;  // "--key-hex", "--key-env", "--key-file"
        const char* what;                       // "key": in messages and help
        const char* textType;                   // "HEX"
        const char* textHelp;
        const char* fileHelp;
    };
    explicit SecretSource(const Names& names) : names(names) {}
    Names names;
    std::string text, environment, file;
    CLI::Option *textOption = nullptr, *environmentOption = nullptr, *fileOption = nullptr;

    void add(CLI::App& command, const char* groupHelp);
    bool fromFile() const { return fileOption->count() > 0; }
    // The option that gave it, for messages.
    const char* given() const {
        return fromFile() ? names.file : environmentOption->count() > 0 ? names.environment : names.text;
    }
    // The file's bytes, or the text the command line or the environment gave; never puts any
    // of it into a message. inputIsStandardInput: whether the command reads its data from
    // standard input, which "-" for the file then cannot share.
    Secret load(CommandLine& line, bool inputIsStandardInput) const;
};

// A keyed command's key: --key-file's bytes, or the bytes that --key-hex or --key-env give in
// hexadecimal.
struct KeySource : SecretSource {
    KeySource();
    void add(CLI::App& command) { SecretSource::add(command, "the key, one of:"); }
    Secret load(CommandLine& line, bool inputIsStandardInput) const;
};

// DoRSA's exponent in decimal: --exponent, --exponent-env or --exponent-file (one final line end
// allowed there).
struct ExponentSource : SecretSource {
    ExponentSource();
    void add(CLI::App& command) { SecretSource::add(command, "the exponent in decimal, one of:"); }
    Secret load(CommandLine& line, bool inputIsStandardInput) const;
};

}  // namespace tessaly::tool
