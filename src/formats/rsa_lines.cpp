#include "rsa_lines.h"

#include <algorithm>
#include <string_view>

#include "engines/common/bytes.h"
#include "engines/common/wipe.h"

namespace tessaly::formats {
namespace {

// A group's number: missing bytes past the data count as zero in the low positions.
rsa::Natural groupNumber(std::span<const std::uint8_t> bytes, std::size_t group) {
    std::uint8_t four[4] = {};
    for (std::size_t k = 0; k < 4 && 4 * group + k < bytes.size(); ++k) four[k] = bytes[4 * group + k];
    rsa::Natural number;
    number.limbs[0] = load32_be(four);
    number.size = number.limbs[0] != 0;
    return number;
}

}  // namespace

RsaFailure RsaLineWriter::check(std::span<const std::uint8_t> bytes) const {
    const std::size_t groups = (bytes.size() + 3) / 4;
    for (std::size_t g = 0; g < groups; ++g)
        if (const rsa::Status status = operation_.check(groupNumber(bytes, g)); status != rsa::Status::success)
            return {status, groupsDone_ + g, 4 * (groupsDone_ + g)};
    return {};
}

std::size_t RsaLineWriter::write(std::span<const std::uint8_t> bytes, char* out) {
    const std::size_t groups = (bytes.size() + 3) / 4;
    // A chunk of groups at a time, so that the engine can raise several at once.
    constexpr std::size_t chunk = 64;
    rsa::Natural numbers[chunk], results[chunk];
    std::size_t written = 0;
    for (std::size_t first = 0; first < groups; first += chunk) {
        const std::size_t count = std::min(chunk, groups - first);
        for (std::size_t i = 0; i < count; ++i) numbers[i] = groupNumber(bytes, first + i);
        operation_.runMany(numbers, results, count);
        for (std::size_t i = 0; i < count; ++i) {
            if (groupsDone_ + first + i > 0) out[written++] = ' ';
            written += rsa::format(results[i], out + written);
        }
    }
    groupsDone_ += groups;
    return written;
}

std::size_t RsaLineReader::flush(std::uint8_t* out) {
    operation_.runMany(numbers_.data(), results_.data(), pending_);
    for (std::size_t i = 0; i < pending_; ++i) store32_be(out + 4 * i, results_[i].limbs[0]);  // the low 32 bits
    const std::size_t written = 4 * pending_;
    pending_ = 0;
    return written;
}

// Checks the token just ended; false on a failure.
bool RsaLineReader::endToken() {
    inToken_ = false;
    const rsa::Status status =
        malformed_ ? rsa::Status::malformedText
                   : operation_.check(std::string_view(digits_.data(), digitCount_), numbers_[pending_]);
    if (status != rsa::Status::success) {
        failure_ = {status, tokens_, tokenStart_};
        return false;
    }
    ++pending_;
    ++tokens_;
    return true;
}

std::size_t RsaLineReader::read(std::span<const std::uint8_t> text, std::uint8_t* out) {
    std::size_t written = 0;
    if (failure_.status != rsa::Status::success) return 0;
    for (const std::uint8_t c : text) {
        const std::uint64_t at = offset_++;
        if (c == ' ') {  // only the space separates
            if (inToken_ && !endToken()) return written + flush(out + written);
            if (pending_ == batch) written += flush(out + written);
            continue;
        }
        if (!inToken_) {
            inToken_ = true;
            malformed_ = false;
            digitCount_ = 0;
            tokenStart_ = at;
        }
        // Leading zeros do not count towards the 128 digits.
        if (c < '0' || c > '9' || digitCount_ == digits_.size())
            malformed_ = true;
        else if (c != '0' || digitCount_ > 0)
            digits_[digitCount_++] = static_cast<char>(c);
    }
    return written;
}

std::size_t RsaLineReader::finish(std::uint8_t* out) {
    if (failure_.status != rsa::Status::success) return 0;
    if (inToken_) endToken();
    return flush(out);
}

RsaKeyText classifyRsaKeyText(std::string_view text) {
    rsa::Natural value;
    const bool wellFormed = !text.empty() && rsa::parse(text, value);
    const bool zero = value.size == 0;
    wipeObject(value);  // an exponent is a secret
    return !wellFormed ? RsaKeyText::malformed : zero ? RsaKeyText::zero : RsaKeyText::wellFormed;
}

std::size_t RsaTextLineReader::read(std::span<const std::uint8_t> text, std::uint8_t* out) {
    // The characters held back, then text, as one run; its last "\n", "\r\n" or "\r" is held.
    const std::size_t size = heldSize_ + text.size();
    const auto at = [&](std::size_t i) { return i < heldSize_ ? held_[i] : text[i - heldSize_]; };
    std::size_t hold = 0;
    if (size >= 1 && at(size - 1) == '\n')
        hold = size >= 2 && at(size - 2) == '\r' ? 2 : 1;
    else if (size >= 1 && at(size - 1) == '\r')
        hold = 1;
    const std::size_t fed = size - hold;
    const std::size_t fromHeld = std::min(heldSize_, fed);
    std::size_t written = reader_.read(std::span<const std::uint8_t>(held_.data(), fromHeld), out);
    written += reader_.read(text.first(fed - fromHeld), out + written);
    std::array<std::uint8_t, 2> nowHeld{};
    for (std::size_t i = 0; i < hold; ++i) nowHeld[i] = at(fed + i);
    held_ = nowHeld;
    heldSize_ = hold;
    return written;
}

std::size_t RsaTextLineReader::finish(std::uint8_t* out) {
    std::size_t written = 0;
    // A lone "\r" is no line end: the line reader sees it, and refuses it.
    if (heldSize_ == 1 && held_[0] == '\r') written = reader_.read(std::span<const std::uint8_t>(held_.data(), 1), out);
    heldSize_ = 0;
    return written + reader_.finish(out + written);
}

}  // namespace tessaly::formats
