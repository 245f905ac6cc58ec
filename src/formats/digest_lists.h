// Lists of digests, one line per file, as sha256sum and md5sum write and check them:
// "HEX  NAME", or "\HEX  NAME" with the name escaped ("\\" for a backslash, "\n" for a newline,
// "\r" for a carriage return), so that no name can end its line early and forge another. Also
// read: "HEX *NAME" (the binary flag) and the tagged "SHA256 (NAME) = HEX".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::formats {

// The line for one file, without its line end.
std::string digestLine(std::span<const std::uint8_t> digest, std::string_view name);

// A name as the lines and the check's report show it: escaped where it needs to be, behind a
// backslash. The second is whether it needed to be.
std::pair<std::string, bool> escapedName(std::string_view name);

struct ListedDigest {
    std::vector<std::uint8_t> digest;
    std::string name;  // unescaped
};

// One line of a list (its line end, "\n" or "\r\n", already taken off). tag: the name of the
// digest in the tagged form ("SHA256", "MD5"). Nothing for a line that is not well formed or
// holds a digest of another size.
std::optional<ListedDigest> readDigestLine(std::string_view line, std::size_t digestSize, std::string_view tag);

}  // namespace tessaly::formats
