// Hexadecimal text, as keys on the command line and digest lists write bytes.
#pragma once

namespace tessaly::formats {

inline constexpr char lowerHexDigits[] = "0123456789abcdef";

// A digit's value, either case, or -1 for anything else.
constexpr int hexValue(char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

}  // namespace tessaly::formats
