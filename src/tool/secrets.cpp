// Keys and RSA exponents as the tool holds them: see secrets.h.
#include "secrets.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engines/common/wipe.h"
#include "formats/hex.h"
#include "platform.h"
#include "streams.h"

namespace tessaly::tool {

// The moved-from secret is left with no buffer, so its later release wipes and frees nothing.
Secret::Secret(Secret&& other) noexcept : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
}

// The own buffer is released, and so wiped, first. The swap then leaves other with the null buffer
// and zero counts that release set.
Secret& Secret::operator=(Secret&& other) noexcept {
    if (this != &other) {
        release();
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }
    return *this;
}

// The whole capacity is wiped, not only size_, since bytes past the end may still hold data that
// dropLast let go.
void Secret::release() {
    if (data_ != nullptr) wipe(data_, capacity_);
    delete[] data_;
    data_ = nullptr;
    size_ = capacity_ = 0;
}

// One byte past the data is always kept as a zero terminator. An empty append to a secret with no
// buffer still allocates. For example, from nothing, appending 5 bytes gives capacity max(64, 0,
// 6) = 64. At size 63, appending 10 more needs 74, which gives max(64, 128, 74) = 128.
void Secret::append(std::span<const std::uint8_t> bytes) {
    if (bytes.empty() && data_ != nullptr) return;
    if (size_ + bytes.size() + 1 > capacity_) {
        const std::size_t capacity = std::max<std::size_t>({64, 2 * capacity_, size_ + bytes.size() + 1});
        // Growth copies into a new zeroed buffer, and release then wipes the old one, so no
        // unwiped copy of the bytes stays on the heap.
        auto* data = new std::uint8_t[capacity]();
        if (size_ > 0) std::memcpy(data, data_, size_);
        // The size is saved here because release sets size_ to zero.
        const std::size_t size = size_;
        release();
        data_ = data;
        size_ = size;
        capacity_ = capacity;
    }
    // The check keeps memcpy from being called with the null data pointer an empty span may carry.
    if (!bytes.empty()) std::memcpy(data_ + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
    data_[size_] = 0;
}

// The count is clamped to the size, and the dropped bytes are wiped at once rather than left past
// the end.
void Secret::dropLast(std::size_t count) {
    count = std::min(count, size_);
    size_ -= count;
    if (data_ != nullptr) wipe(data_ + size_, count);
}

namespace {

// The options whose text is secret. Both take it as the next argument or after "=".
constexpr std::array<std::string_view, 2> secretOptions = {"--key-hex", "--exponent"};

// What the parser sees in place of the n-th secret: no key text, and nothing an option reads
// as another option.
std::string standInFor(std::size_t n) { return "[secret-" + std::to_string(n + 1) + "]"; }

void wipeString(std::string& text) {
    if (!text.empty()) wipe(text.data(), text.size());
}

// The numbers are joined as in prose. For example, {2, 5, 7} gives "2, 5 and 7", {2, 4} gives "2
// and 4", and {3} gives "3".
std::string positions(const std::vector<std::size_t>& numbers) {
    std::string text;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) text += i + 1 == numbers.size() ? " and " : ", ";
        text += std::to_string(numbers[i]);
    }
    return text;
}

}  // namespace

// platform::arguments leaves out the program name, so arguments_[i] matches argv[i + 1].
// hideArgument relies on this when it is given a position.
CommandLine::CommandLine(int argc, char** argv) : arguments_(platform::arguments(argc, argv)) {
    // Before any copy of a key is made: a core dump would hold it.
    if (std::any_of(arguments_.begin(), arguments_.end(), [](const std::string& argument) {
            // The prefix test also matches --key-env and --key-file, which is wider than the
            // options taken below.
            return argument.starts_with("--key") || argument.starts_with("--exponent");
        }))
        platform::preventCoreDumps();
    const auto take = [&](std::size_t position, std::size_t from) {
        std::string& argument = arguments_[position];
        Secret& secret = secrets_.emplace_back();
        secret.append(std::string_view(argument).substr(from));
        const std::string option = argument.substr(0, from);
        wipeString(argument);
        argument = option + standInFor(secrets_.size() - 1);
        secretPositions_.push_back(position);
        platform::hideArgument(argc, argv, position);
    };
    for (std::size_t i = 0; i < arguments_.size(); ++i) {
        if (arguments_[i] == "--") break;  // the rest are names
        for (const std::string_view option : secretOptions) {
            const std::string& argument = arguments_[i];
            // The separate form takes the next argument only if it does not start with "-".
            // Otherwise the parser is left to report the missing value. ++i steps past the value
            // that was taken.
            if (argument == option && i + 1 < arguments_.size() && !arguments_[i + 1].starts_with('-')) {
                take(++i, 0);
                break;
            }
            // The "=" form is matched only on an exact option name followed by "=", so a longer
            // option sharing the prefix is not taken.
            if (argument.starts_with(option) && argument.size() > option.size() && argument[option.size()] == '=') {
                take(i, option.size() + 1);
                break;
            }
        }
    }
}

Secret* CommandLine::secretFor(std::string_view text) {
    for (std::size_t n = 0; n < secrets_.size(); ++n)
        if (text == standInFor(n)) return &secrets_[n];
    return nullptr;
}

// Once a secret is held, a file name is reported by its 1-based position among the arguments that
// are not secrets. A name not found as a whole argument is shown as given.
std::string CommandLine::shown(const std::string& name) const {
    if (name == "-") return "standard input";
    if (!holdsSecret()) return name;
    for (std::size_t i = 0; i < arguments_.size(); ++i)
        if (arguments_[i] == name &&
            std::find(secretPositions_.begin(), secretPositions_.end(), i) == secretPositions_.end())
            return "the file named by argument " + std::to_string(i + 1);
    return name;
}

// Options are reported only up to any "=", so a value given with one is never echoed. Other
// arguments are matched to the first position not already used and not a secret. For example, a
// stray "ab" given twice, at arguments 3 and 5, yields "arguments 3 and 5 were not expected".
std::string CommandLine::unexpected(const std::vector<std::string>& stray) const {
    std::string options, others;  // options by name: no key text starts with "-"
    std::vector<std::size_t> numbers;
    std::size_t otherCount = 0;
    for (const std::string& argument : stray) {
        if (argument.starts_with('-')) {
            options += " " + argument.substr(0, argument.find('='));
            continue;
        }
        ++otherCount;
        others += " " + argument;
        for (std::size_t i = 0; i < arguments_.size(); ++i) {
            const std::size_t number = i + 1;
            if (arguments_[i] == argument && std::find(numbers.begin(), numbers.end(), number) == numbers.end() &&
                std::find(secretPositions_.begin(), secretPositions_.end(), i) == secretPositions_.end()) {
                numbers.push_back(number);
                break;
            }
        }
    }
    std::string text = options.empty() ? std::string() : "unknown option" + options;
    if (otherCount == 0) return text;
    if (!text.empty()) text += "; ";
    if (!holdsSecret())
        return text + (otherCount == 1 ? "an argument was not expected:" : "arguments were not expected:") + others;
    // The positions are sorted, since the stray arguments may arrive in any order.
    std::sort(numbers.begin(), numbers.end());
    return text + (numbers.size() == 1 ? "argument " : "arguments ") + positions(numbers) +
           (numbers.size() == 1 ? " was" : " were") +
           " not expected (named by position: a secret is on the command line, and a key split by a "
           "space would show in them)";
}

// The message is split at spaces and line ends, and quotes, brackets and trailing punctuation are
// trimmed from each word. A core of two or more hexadecimal digits that equals a whole argument is
// replaced by its position. For example, "'ab12'." with arguments_[3] == "ab12" becomes "'argument
// 4'.". A single digit, as in "at most 1", stays as it is.
std::string CommandLine::withoutArguments(const std::string& message) const {
    if (!holdsSecret()) return message;
    std::string result, word;
    const auto flush = [&] {
        std::size_t begin = 0, end = word.size();
        while (begin < end && std::strchr("\"'([", word[begin]) != nullptr) ++begin;
        while (end > begin && std::strchr("\"'.,:;)]", word[end - 1]) != nullptr) --end;
        const std::string core = word.substr(begin, end - begin);
        const auto found = std::find(arguments_.begin(), arguments_.end(), core);
        // What could be a piece of a key: two hexadecimal digits or more. The parser's counts
        // ("at most 1") stay as they are.
        const bool keyLike = core.size() >= 2 && core.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
        if (keyLike && found != arguments_.end())
            word =
                word.substr(0, begin) + "argument " + std::to_string(found - arguments_.begin() + 1) + word.substr(end);
        result += word;
        word.clear();
    };
    for (const char c : message) {
        if (c == ' ' || c == '\n') {
            flush();
            result += c;
        } else {
            word += c;
        }
    }
    flush();
    return result;
}

namespace {

// The largest key or exponent file read; the largest that any cipher or HMAC reads is smaller.
constexpr std::size_t largestSecretFile = std::size_t{1} << 20;

// The bytes of a file, or of standard input for "-", read without a stdio buffer into a
// secret; a piece buffer on the stack is wiped as well.
Secret readSecretFile(const std::string& name, const char* what) {
    std::string reason;
    // For "-", openUnbuffered gives descriptor 0, which is standard input, and closeUnbuffered
    // leaves it open.
    const int descriptor = platform::openUnbuffered(name, reason);
    const std::string shown = name == "-" ? std::string("from standard input") : name;
    if (descriptor < 0)
        fail(inputOutputError, std::string("cannot read the ") + what + " file " + shown + ": " + reason);
    Secret secret;
    std::array<std::uint8_t, 4096> piece;
    long count;
    // The file is read in pieces of 4096 bytes until the end, an error, or a size past the limit.
    // A file of exactly 1 MiB reads to its end and is accepted, while one byte more stops the
    // loop.
    while ((count = platform::readSome(descriptor, piece.data(), piece.size(), reason)) > 0) {
        secret.append(std::span<const std::uint8_t>(piece.data(), static_cast<std::size_t>(count)));
        if (secret.size() > largestSecretFile) break;
    }
    platform::closeUnbuffered(descriptor);
    // The descriptor is closed and the piece wiped before either check below can fail.
    wipeObject(piece);
    // A negative count can only come from a read error, since the loop breaks on size only after a
    // positive read.
    if (count < 0) fail(inputOutputError, std::string("cannot read the ") + what + " file " + shown + ": " + reason);
    if (secret.size() > largestSecretFile)
        fail(usageError, std::string("the ") + what + " file " + shown + " is larger than 1 MiB");
    return secret;
}

// The value of an environment variable, copied into a secret; the process's own copy is
// overwritten, so that neither a look at the process nor its memory finds it there again.
Secret readSecretVariable(const std::string& name, const char* option) {
    if (name.empty()) fail(usageError, std::string(option) + " takes the name of an environment variable");
    const char* value = platform::environmentValue(name);
    if (value == nullptr) fail(usageError, "the environment variable " + name + " (" + option + ") is not set");
    Secret secret;
    secret.append(std::string_view(value));
    // The variable's value is overwritten where getenv points, once it has been copied.
    wipe(const_cast<char*>(value), std::strlen(value));
    return secret;
}

Secret bytesOfHex(std::string_view hex, const std::string& source) {
    // Odd lengths are rejected first, so the pairs below never read past the end. For example,
    // "0aF3" gives the bytes 0x0a and 0xf3.
    if (hex.size() % 2 != 0) fail(usageError, source + " needs an even number of hexadecimal digits");
    Secret bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = formats::hexValue(hex[i]), low = formats::hexValue(hex[i + 1]);
        if (high < 0 || low < 0) fail(usageError, source + " takes hexadecimal digits only");
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return bytes;
}

// The text of a secret given on the command line, through its stand-in; the command line's
// copy is wiped once it has been read.
Secret commandLineText(CommandLine& line, const std::string& standIn) {
    Secret text;
    Secret* secret = line.secretFor(standIn);
    text.append(secret != nullptr ? secret->text() : std::string_view(standIn));
    if (secret != nullptr) secret->clear();
    return text;
}

}  // namespace

// All three options share one group, and require_option(1) makes exactly one of them required.
void SecretSource::add(CLI::App& command, const char* groupHelp) {
    auto* group = command.add_option_group(names.what, groupHelp);
    textOption = group->add_option(names.text, text, names.textHelp)->option_text(names.textType);
    environmentOption = group
                            ->add_option(names.environment, environment,
                                         std::string("an environment variable that holds the ") + names.what + " as " +
                                             names.text + " takes it")
                            ->option_text("NAME");
    fileOption = group->add_option(names.file, file, names.fileHelp)->option_text("PATH");
    group->require_option(1);
}

// The file takes precedence over the environment, and the environment over the text. When the data
// also come from standard input, "-" is rejected for the secret, since both would read the same
// stream.
Secret SecretSource::load(CommandLine& line, bool inputIsStandardInput) const {
    if (fromFile()) {
        if (file == "-" && inputIsStandardInput)
            fail(usageError, std::string(names.file) + " - reads standard input, so the data must come from a file");
        return readSecretFile(file, names.what);
    }
    if (environmentOption->count() > 0) return readSecretVariable(environment, names.environment);
    return commandLineText(line, text);
}

KeySource::KeySource()
    : SecretSource({"--key-hex", "--key-env", "--key-file", "key", "HEX",
                    "the key's bytes in hexadecimal; the least private way: while the tool runs, other users can "
                    "see it in the process list",
                    "a file whose bytes are the key; - reads it from standard input (the data then come from FILE)"}) {}

// The bytes of a key file are used raw. Text from the environment or the command line is decoded
// as hexadecimal, and errors name the variable or the option.
Secret KeySource::load(CommandLine& line, bool inputIsStandardInput) const {
    Secret key = SecretSource::load(line, inputIsStandardInput);
    if (fromFile()) return key;
    return bytesOfHex(key.text(), environmentOption->count() > 0 ? "the environment variable " + environment
                                                                 : std::string(names.text));
}

ExponentSource::ExponentSource()
    : SecretSource({"--exponent", "--exponent-env", "--exponent-file", "exponent", "DEC",
                    "the exponent; for a private one the least private way: while the tool runs, other users can "
                    "see it in the process list",
                    "a file that holds the exponent, one final line end allowed; - reads it from standard input "
                    "(the data then come from FILE)"}) {}

// The exponent stays as text. Only a file loses one trailing line end. For example, "65537\r\n"
// becomes "65537", while "65537\n\n" keeps one "\n".
Secret ExponentSource::load(CommandLine& line, bool inputIsStandardInput) const {
    Secret exponent = SecretSource::load(line, inputIsStandardInput);
    // One line end, as an editor or echo leaves it.
    if (fromFile() && exponent.text().ends_with("\r\n"))
        exponent.dropLast(2);
    else if (fromFile() && exponent.text().ends_with('\n'))
        exponent.dropLast(1);
    return exponent;
}

}  // namespace tessaly::tool
