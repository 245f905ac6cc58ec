/*
 * Streams Base64 text in pieces of any size. The encoder and the decoder share one helper that
 * holds back a partial group between calls, so a run of update calls writes what a single call
 * over all the input would. The stray count and the canonical check only read the text and carry
 * their offset across calls. Both need finish after the last update to settle the characters of a
 * group left open.
 */
#include "base64_text.h"

#include <algorithm>
#include <cstring>

namespace tessaly::formats {

namespace {

// Codes input by whole groups: the bytes waiting from earlier calls are completed first, and
// what is left over of a group waits for the next call.
template <std::size_t Group, typename Code>
std::size_t inWholeGroups(std::array<std::uint8_t, Group>& pending, std::size_t& pendingSize,
                          std::span<const std::uint8_t> input, std::uint8_t* out, Code code) {
    std::size_t written = 0;
    if (pendingSize > 0) {
        // Tops up the waiting group from the front of input. Example with Group 3, 2 bytes waiting
        // and 5 new: 1 is taken to complete the group, 3 of the remaining 4 are coded at once, and
        // 1 waits.
        const std::size_t taken = std::min(input.size(), Group - pendingSize);
        std::memcpy(pending.data() + pendingSize, input.data(), taken);
        pendingSize += taken;
        input = input.subspan(taken);
        // Input too short to complete the group is all held, and nothing is written.
        if (pendingSize < Group) return 0;
        // The count that code returns is what moves out on. For decoding it leaves out a padded
        // group's spare byte, so the next group overwrites that byte.
        written = code(std::span<const std::uint8_t>(pending), out);
        pendingSize = 0;
    }
    const std::size_t whole = input.size() / Group * Group;
    if (whole > 0) written += code(input.first(whole), out + written);
    pendingSize = input.size() - whole;
    // Leaves 0 to Group - 1 bytes waiting; a copy of zero bytes is allowed.
    std::memcpy(pending.data(), input.data() + whole, pendingSize);
    return written;
}

}  // namespace

std::size_t Base64Encoder::update(std::span<const std::uint8_t> input, std::uint8_t* out) {
    return inWholeGroups(pending_, pendingSize_, input, out, base64::encode);
}

std::size_t Base64Encoder::finish(std::uint8_t* out) {
    const std::size_t written = pendingSize_ > 0 ? base64::encode({pending_.data(), pendingSize_}, out) : 0;
    // Reset so the encoder can start a new text.
    pendingSize_ = 0;
    return written;
}

std::size_t Base64Decoder::update(std::span<const std::uint8_t> text, std::uint8_t* out) {
    return inWholeGroups(pending_, pendingSize_, text, out, base64::decode);
}

void Base64StrayCount::update(std::span<const std::uint8_t> text) {
    for (const std::uint8_t c : text) {
        // The pad is left out, so "=" never counts as a stray.
        const bool stray = base64::decodingTable[c] == base64::invalidValue && c != base64::padCharacter;
        // Only the last 8 characters are remembered, which is enough since finish looks back at
        // most 3.
        recentStrays_ = static_cast<std::uint8_t>(recentStrays_ << 1 | (stray ? 1 : 0));
        // The offset is recorded only for the first stray, when count_ is still 0 before its
        // increment.
        if (stray && count_++ == 0) first_ = offset_;
        ++offset_;
    }
}

void Base64StrayCount::finish() {
    // The leftover characters are the last offset_ % 4; their strays leave the count.
    const unsigned leftover = static_cast<unsigned>(offset_ % 4);
    // Bit 0 is the last character. Example: 10 characters read leaves 2 over, so strays at bits 0
    // and 1 are taken back off the count.
    for (unsigned i = 0; i < leftover; ++i) count_ -= (recentStrays_ >> i) & 1;
}

std::size_t dropLineBreaks(std::span<std::uint8_t> text) {
    // Compacts forward in place, keeping order. Bytes past the returned size are left as they
    // were.
    std::size_t kept = 0;
    for (const std::uint8_t c : text)
        if (c != '\r' && c != '\n') text[kept++] = c;
    return kept;
}

bool CanonicalBase64Check::offend(std::uint64_t offset) {
    failed_ = true;
    offending_ = offset;
    // Returns false so that callers can return its result directly.
    return false;
}

bool CanonicalBase64Check::update(std::span<const std::uint8_t> text) {
    for (const std::uint8_t c : text) {
        if (failed_) return false;
        const std::uint64_t at = offset_++;
        // Any character after the newline fails, and the failure names the newline's offset.
        if (sawNewline_) return offend(newlineAt_);  // the newline was not the last character
        if (c == '\n') {
            // A newline is allowed only between groups.
            if (groupPosition_ != 0) return offend(at);
            sawNewline_ = true;
            newlineAt_ = at;
            continue;
        }
        // After a padded group, only a final newline may follow.
        if (ended_) return offend(at);
        if (c == base64::padCharacter) {
            // "xx==" drops the low 4 bits of the second character, "xxx=" the low 2 of the third.
            if (groupPosition_ < 2) return offend(at);
            // Checked at the first pad only. Example: in "QR==" the R has value 17, and 17 & 15 is
            // not 0, so the check fails at the R; "QQ==" passes.
            if (pads_ == 0 && (previousValue_ & (groupPosition_ == 2 ? 15 : 3)) != 0) return offend(at - 1);
            ++pads_;
        } else {
            const std::uint8_t value = base64::decodingTable[c];
            // A letter after a pad in the same group, as in "xx=x", fails.
            if (value == base64::invalidValue || pads_ > 0) return offend(at);
            previousValue_ = value;
        }
        if (++groupPosition_ == 4) {
            groupPosition_ = 0;
            // A group with any pad closes the text.
            ended_ = pads_ > 0;
            pads_ = 0;
        }
    }
    return !failed_;
}

bool CanonicalBase64Check::finish() {
    if (failed_) return false;
    // A text that stops mid-group fails at its end offset. A text that ends in its one newline has
    // position 0, so it passes.
    if (groupPosition_ != 0) return offend(offset_);
    return true;
}

}  // namespace tessaly::formats
