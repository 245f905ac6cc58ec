// The scrambled-buffer formats of Exclusive_OR and Substitution in pieces of any size: the
// chain byte of Exclusive_OR carries over from one piece to the next. Shift_Data rotates the
// whole buffer as one bit string and has no such form: it takes the whole buffer at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engines/scramblers/scramblers.h"

namespace tessaly::formats {

// Chaining: each byte XOR the previous output byte; unchaining: each byte XOR the previous
// input byte; the seed stands before the first byte.
class XorChain {
public:
    XorChain(std::uint8_t seed, bool chaining) : chainByte_(seed), chaining_(chaining) {}
    void apply(std::span<std::uint8_t> data) {
        if (data.empty()) return;
        if (chaining_) {
            scramblers::chainXor(data.data(), data.size(), chainByte_);
            chainByte_ = data.back();
        } else {
            const std::uint8_t lastInput = data.back();
            scramblers::unchainXor(data.data(), data.size(), chainByte_);
            chainByte_ = lastInput;
        }
    }

private:
    std::uint8_t chainByte_;
    bool chaining_;
};

// Substitution's table T, or its inverse U, over data in place; pieces need no state.
inline void substitute(std::span<std::uint8_t> data, bool inverse) {
    scramblers::substitute(data.data(), data.size(), inverse);
}

// Shift_Data: the whole of data rotated as one string of bits, towards byte 0 or the last byte.
inline void rotateBits(std::span<std::uint8_t> data, unsigned bits, bool towardsStart) {
    if (!data.empty()) scramblers::rotateBits(data.data(), data.size(), bits, towardsStart);
}

}  // namespace tessaly::formats
