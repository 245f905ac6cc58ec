// What this build of the library is: its version and the fast paths this processor gets.
#pragma once

#include <array>

namespace tessaly::formats {

struct EnginePath {
    const char* engine;
    const char* path;  // the one the engine runs here
};

// AES, SHA-256, Base64, DES, the scramblers and RSA; Blowfish and MD5 have only one path.
std::array<EnginePath, 6> pathsInUse();

}  // namespace tessaly::formats
