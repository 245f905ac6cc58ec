// Lists of digests as sha256sum writes and checks them: see digest_lists.h.
#include "digest_lists.h"

#include "hex.h"

namespace tessaly::formats {

namespace {

std::optional<std::vector<std::uint8_t>> bytesOfHex(std::string_view hex, std::size_t size) {
    // The hex must be exactly two digits per byte. Example: size 2 needs 4 digits, so "0aff" gives
    // {0x0a, 0xff}, and any other length gives nothing.
    if (hex.size() != 2 * size) return std::nullopt;
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        const int high = hexValue(hex[2 * i]), low = hexValue(hex[2 * i + 1]);
        // One digit that is not hex rejects the whole digest.
        if (high < 0 || low < 0) return std::nullopt;
        bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return bytes;
}

// Undoes escapedName. A lone trailing backslash, or an escape other than \\, \n or \r, rejects the
// name.
std::optional<std::string> unescaped(std::string_view name) {
    std::string result;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '\\') {
            result += name[i];
            continue;
        }
        if (++i == name.size()) return std::nullopt;
        switch (name[i]) {
            case '\\':
                result += '\\';
                break;
            case 'n':
                result += '\n';
                break;
            case 'r':
                result += '\r';
                break;
            default:
                return std::nullopt;
        }
    }
    return result;
}

}  // namespace

std::pair<std::string, bool> escapedName(std::string_view name) {
    // A name with nothing to escape comes back as it is, flagged false.
    if (name.find_first_of("\\\n\r") == std::string_view::npos) return {std::string(name), false};
    std::string result;
    for (const char c : name) {
        if (c == '\\')
            result += "\\\\";
        else if (c == '\n')
            result += "\\n";
        else if (c == '\r')
            result += "\\r";
        else
            result += c;
    }
    return {result, true};
}

std::string digestLine(std::span<const std::uint8_t> digest, std::string_view name) {
    const auto [shown, escaped] = escapedName(name);
    // The backslash leads the line, before the hex, as sha256sum writes it.
    std::string line = escaped ? "\\" : "";
    for (const std::uint8_t byte : digest) {
        // High nibble first, in lowercase.
        line += lowerHexDigits[byte >> 4];
        line += lowerHexDigits[byte & 15];
    }
    return line + "  " + shown;
}

std::optional<ListedDigest> readDigestLine(std::string_view line, std::size_t digestSize, std::string_view tag) {
    const bool escaped = line.starts_with('\\');
    // The escape flag is taken off before either form is parsed, so it applies to both.
    if (escaped) line.remove_prefix(1);
    std::string_view hex, name;
    // The tagged form is tried only for a non-empty tag followed by " (". Anything else is read as
    // the plain form.
    if (!tag.empty() && line.starts_with(tag) && line.substr(tag.size()).starts_with(" (")) {
        // SHA256 (NAME) = HEX; the name is everything up to the last ") = ".
        const std::size_t close = line.rfind(") = ");
        // A ") = " found before the name's start means no name was closed.
        if (close == std::string_view::npos || close < tag.size() + 2) return std::nullopt;
        name = line.substr(tag.size() + 2, close - tag.size() - 2);
        hex = line.substr(close + 4);
    } else {
        const std::size_t space = line.find(' ');
        // The first space ends the hex, and the next character must be a second space or the
        // binary flag "*". Example: "ab  f" gives hex "ab" and name "f"; "ab f" is refused.
        if (space == std::string_view::npos || space + 2 > line.size() ||
            (line[space + 1] != ' ' && line[space + 1] != '*'))
            return std::nullopt;
        hex = line.substr(0, space);
        name = line.substr(space + 2);
    }
    // A line with no name is refused in both forms.
    if (name.empty()) return std::nullopt;
    auto digest = bytesOfHex(hex, digestSize);
    if (!digest) return std::nullopt;
    // Names are unescaped only on lines that carry the leading backslash.
    std::optional<std::string> plainName = escaped ? unescaped(name) : std::optional(std::string(name));
    if (!plainName) return std::nullopt;
    return ListedDigest{std::move(*digest), std::move(*plainName)};
}

}  // namespace tessaly::formats
