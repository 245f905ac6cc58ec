// The tool's input, output and progress: see streams.h.
#include "streams.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform.h"

namespace tessaly::tool {

// Throwing instead of exiting lets the destructors of Input, Output and Progress run on the way
// out, so an Output that was not committed discards its temporary before the message is printed.
void fail(int status, std::string message) { throw Failure{status, std::move(message)}; }

Input::Input(const std::string& name, std::string shown) : shown_(std::move(shown)) {
    // Standard input is never closed here: ownsFile_ stays false, so close() and the destructor
    // leave it to the process.
    if (name == "-") {
        file_ = stdin;
        ownsFile_ = false;
        return;
    }
    std::string reason;
    file_ = platform::openForReading(name, reason);
    if (file_ == nullptr) fail(inputOutputError, "cannot read " + shown_ + ": " + reason);
    ownsFile_ = true;
    // Only a regular file gets a size. A pipe, a device or a failed fstat leaves size_ empty, and
    // Progress then shows neither a total nor the time left.
    struct stat status;
    if (fstat(fileno(file_), &status) == 0 && S_ISREG(status.st_mode))
        size_ = static_cast<std::uint64_t>(status.st_size);
}

Input::~Input() { close(); }

void Input::close() {
    if (ownsFile_) std::fclose(file_);
    ownsFile_ = false;
}

// fread may return fewer bytes than asked, so fill loops until count is reached or a zero-byte
// read ends the input. After that ended_ makes every later call return 0 without touching the
// file. A read error becomes an inputOutputError carrying errno's text.
std::size_t Input::fill(std::uint8_t* at, std::size_t count) {
    std::size_t got = 0;
    while (got < count && !ended_) {
        const std::size_t n = std::fread(at + got, 1, count - got, file_);
        got += n;
        if (n == 0) {
            if (std::ferror(file_)) fail(inputOutputError, "cannot read " + shown_ + ": " + std::strerror(errno));
            ended_ = true;
        }
    }
    return got;
}

// The byte held back by the previous call goes first, then the buffer is filled and one more byte
// is read ahead. With a 1 MiB buffer and a file of 1 MiB plus 1 byte, the first call returns 1 MiB
// with last false, holding the extra byte. The second call returns that byte with last true. A
// file of exactly 1 MiB gives last true at once.
std::size_t Input::read(std::span<std::uint8_t> buffer, bool& last) {
    std::size_t count = 0;
    if (lookahead_ >= 0 && !buffer.empty()) {
        buffer[count++] = static_cast<std::uint8_t>(lookahead_);
        lookahead_ = -1;
    }
    count += fill(buffer.data() + count, buffer.size() - count);
    std::uint8_t next;
    if (fill(&next, 1) == 1) lookahead_ = next;
    last = lookahead_ < 0;
    return count;
}

Output::Output(const std::string& target, std::string shown) : shown_(std::move(shown)) {
    // Messages about standard output always name it "standard output", whatever shown was passed.
    if (target.empty() || target == "-") {
        target_.file = stdout;
        shown_ = "standard output";
        return;
    }
    if (const std::string reason = platform::openTarget(target, target_); !reason.empty())
        fail(inputOutputError, "cannot write " + shown_ + ": " + reason);
}

// A target left uncommitted, for example because fail threw mid-run, is handed to discardTarget.
// Standard output has nothing to discard.
Output::~Output() {
    if (!committed_ && target_.file != stdout) platform::discardTarget(target_);
}

void Output::write(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), target_.file) != bytes.size())
        fail(inputOutputError, "cannot write " + shown_ + ": " + std::strerror(errno));
    // The disk works while the next chunks are computed, rather than all at the end.
    constexpr std::uint64_t writeBackStep = std::uint64_t{8} << 20;
    // This is 8 MiB. The counter restarts at 0 instead of dropping by the step, so a single 20 MiB
    // write starts one write-back, not two.
    if ((sinceWriteBack_ += bytes.size()) >= writeBackStep) {
        platform::startWriteBack(target_);
        sinceWriteBack_ = 0;
    }
}

void Output::write(std::string_view text) {
    write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void Output::commit() {
    committed_ = true;  // the temporary is gone after this, whatever happens
    // Write errors on standard output can stay buffered until a flush, so the flush here is where
    // they surface as a failure.
    if (target_.file == stdout) {
        if (std::fflush(stdout) != 0)
            fail(inputOutputError, "cannot write standard output: " + std::string(std::strerror(errno)));
        return;
    }
    if (const std::string reason = platform::commitTarget(target_); !reason.empty())
        fail(inputOutputError, "cannot write " + shown_ + ": " + reason);
}

Progress::Progress(bool shown, std::optional<std::uint64_t> total)
    : shown_(shown), total_(total), start_(std::chrono::steady_clock::now()), lastDrawn_(start_) {}

// The final draw ignores the 200 ms limit, so the finished count is always shown. The newline
// moves later messages off the progress line.
Progress::~Progress() {
    if (!shown_) return;
    draw();
    platform::writeError("\n");
}

// done_ grows even when the line is hidden. Redrawing happens at most once per 200 ms.
void Progress::advance(std::size_t bytes) {
    done_ += bytes;
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastDrawn_ < std::chrono::milliseconds(200)) return;
    lastDrawn_ = now;
    draw();
}

namespace {

// The value is divided by 1024 until it is below 1024 or reaches TiB. For example, 500 gives "500
// B" with no decimals and 1536 gives "1.5 KiB". Anything larger stays in TiB.
std::string sizeText(double bytes) {
    const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int unit = 0;
    while (bytes >= 1024 && unit < 4) bytes /= 1024, ++unit;
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
    return text;
}

}  // namespace

// The rate is the average since the start. Time left appears only with a known total, a positive
// rate and done_ not past the total, which keeps the unsigned subtraction from wrapping. For
// example, 901 MiB left at 456.7 MiB/s gives 1.97 s, truncated to "0:01 left". The leading \r
// returns the cursor so that each draw overwrites the last.
void Progress::draw() {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double rate = seconds > 0 ? static_cast<double>(done_) / seconds : 0;
    std::string line = "\r";
    line += sizeText(static_cast<double>(done_));
    if (total_) line.append(" of ").append(sizeText(static_cast<double>(*total_)));
    line.append(", ").append(sizeText(rate)).append("/s");
    if (total_ && rate > 0 && *total_ >= done_) {
        const auto left = static_cast<long>(static_cast<double>(*total_ - done_) / rate);
        char text[32];
        std::snprintf(text, sizeof text, ", %ld:%02ld left", left / 60, left % 60);
        line += text;
    }
    line += "   ";  // clears what a longer line left
    platform::writeError(line);
}

}  // namespace tessaly::tool
