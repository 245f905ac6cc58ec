// What the command-line tool asks of the platform: its arguments and messages in UTF-8, raw
// bytes on the standard streams, files opened by UTF-8 names, a file replaced whole or not at
// all, a temporary that an interruption removes, and a process that cannot dump core. One
// implementation per platform (platform_windows.cpp, platform_posix.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::tool::platform {

// Standard input and output carry bytes as they are (no newline translation on Windows).
void useBinaryStandardStreams();

bool isTerminal(std::FILE* stream);

// The program's arguments after its name, in UTF-8 (on Windows read from the UTF-16 command
// line, so that a name outside the ANSI code page arrives whole).
std::vector<std::string> arguments(int argc, char** argv);

// Overwrites the process's own copy of argument `index` (0-based, after the program's name),
// so that the process list stops showing it where the platform lets a process do that.
void hideArgument(int argc, char** argv, std::size_t index);

// Writes UTF-8 text to standard error; on a Windows console as UTF-16, so that every name shows.
void writeError(std::string_view text);

// Opens a file by its UTF-8 name for reading bytes; null, with reason set, when it cannot.
std::FILE* openForReading(const std::string& name, std::string& reason);

// Reading without a stdio buffer, for secrets: the descriptor of a file ("-": standard
// input), or -1 with reason set. readSome returns the count read, 0 at the end, -1 on failure.
int openUnbuffered(const std::string& name, std::string& reason);
long readSome(int descriptor, std::uint8_t* into, std::size_t size, std::string& reason);
void closeUnbuffered(int descriptor);

// The value of an environment variable, or null.
const char* environmentValue(const std::string& name);

// While a secret is held the process writes no core dump (one would hold the secret).
void preventCoreDumps();

// Where -o FILE writes. An existing file that is not a regular file (a device, a FIFO) is
// opened and written as it stands, as the shell's ">" writes it. Otherwise a private
// temporary is made in the folder of the file that the name leads to (symbolic links
// followed, so a link stays a link), and commitTarget makes it that file.
struct Target {
    std::FILE* file = nullptr;
    std::string temporary;                // empty when the target is written as it stands
    std::string replaced;                 // the file that the temporary becomes
    bool existed = false;                 // whether replaced exists, so that it keeps what it has:
    std::uint32_t mode = 0;               // permission bits (POSIX) or attributes (Windows)
    std::int64_t owner = -1, group = -1;  // POSIX owner and group
    std::uint64_t writtenBack = 0;        // bytes whose writing out has been started
};

// Opens what name (UTF-8) leads to; returns an empty text, or why it cannot be written.
std::string openTarget(const std::string& name, Target& target);

// Starts the writing out of what the temporary holds so far, without waiting for it, so that
// the sync before the rename finds little left to do. Where the platform has no such call
// (or the target is written as it stands) it does nothing.
void startWriteBack(Target& target);

// Writes out what the stream holds and makes the temporary the file: its bytes on the disk
// first, the old file's permissions (and owner and group where the process may set them) or
// those of any new file, renamed over the old one, the folder synced. Returns an empty text,
// or why it failed; the temporary is gone either way.
std::string commitTarget(Target& target);

// Closes the stream and removes the temporary (a run that failed).
void discardTarget(Target& target);

// From now on an interruption (SIGINT, SIGTERM, SIGHUP and SIGPIPE; a console control event on
// Windows) removes the pending temporary, then ends the process with that signal's usual status.
void handleInterruptions();
// The temporary that an interruption removes (one at a time); an empty name for none.
void setPendingTemporary(const std::string& name);
// Removes the pending temporary now, for an ending the tool did not foresee; safe anywhere.
void removePendingTemporary();

}  // namespace tessaly::tool::platform
