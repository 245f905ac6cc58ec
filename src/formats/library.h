// What this build of the library is: its version and the fast paths this processor gets.
#pragma once

#include <array>

namespace tessaly::formats {

struct ActivePath {
    const char* engine;
    const char* path;  // the engine's activePath() here
};

// AES, SHA-256, Base64, DES, the scramblers, RSA and Blowfish; MD5 has only one path.
std::array<ActivePath, 7> activePaths();

}  // namespace tessaly::formats
