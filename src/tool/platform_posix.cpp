// The tool's platform half on POSIX systems.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <cstring>

#include "platform.h"

namespace tessaly::tool::platform {

namespace {

std::string systemError() { return std::strerror(errno); }

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The name of the file that name leads to: each symbolic link replaced by what it names, the
// last one's target whether or not it exists. Empty, with errno set, when links loop.
std::string followLinks(std::string name) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status;
        if (lstat(name.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return name;
        std::string link(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 4096) + 1, '\0');
        const ssize_t length = readlink(name.c_str(), link.data(), link.size());
        if (length < 0) return name;  // raced away: use the name as it stands
        link.resize(static_cast<std::size_t>(length));
        name = link.starts_with('/') ? link : folderOf(name) + link;
    }
    errno = ELOOP;
    return std::string();
}

// The temporary that an interruption removes, in memory a signal handler may read.
char pendingTemporary[4096];
volatile sig_atomic_t hasPendingTemporary = 0;
constexpr int interruptions[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void onInterruption(int signalNumber) {
    if (hasPendingTemporary) unlink(pendingTemporary);
    // The signal is blocked while this handler runs: raised again with its default action, it
    // ends the process as soon as the handler returns, with the status that signal gives.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigaction(signalNumber, &byDefault, nullptr);
    raise(signalNumber);
}

// Holds the interruptions off while the pending temporary changes or is renamed.
class InterruptionsHeld {
public:
    InterruptionsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signalNumber : interruptions) sigaddset(&held, signalNumber);
        sigprocmask(SIG_BLOCK, &held, &before_);
    }
    ~InterruptionsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

private:
    sigset_t before_;
};

// fsync where the file system can; one that cannot sync (EINVAL) has nothing to lose.
bool synced(int descriptor) { return fsync(descriptor) == 0 || errno == EINVAL || errno == EROFS; }

}  // namespace

void useBinaryStandardStreams() {}

bool isTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

std::vector<std::string> arguments(int argc, char** argv) { return std::vector<std::string>(argv + 1, argv + argc); }

void hideArgument(int argc, char** argv, std::size_t index) {
    if (index + 1 >= static_cast<std::size_t>(argc)) return;
    char* text = argv[index + 1];
    // /proc/PID/cmdline reads this memory: overwritten, the secret no longer shows there.
    std::memset(text, 'x', std::strlen(text));
}

void writeError(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

std::FILE* openForReading(const std::string& name, std::string& reason) {
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) reason = systemError();
    return file;
}

int openUnbuffered(const std::string& name, std::string& reason) {
    if (name == "-") return STDIN_FILENO;
    const int descriptor = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) reason = systemError();
    return descriptor;
}

long readSome(int descriptor, std::uint8_t* into, std::size_t size, std::string& reason) {
    for (;;) {
        const ssize_t count = read(descriptor, into, size);
        if (count >= 0) return count;
        if (errno != EINTR) {
            reason = systemError();
            return -1;
        }
    }
}

void closeUnbuffered(int descriptor) {
    if (descriptor != STDIN_FILENO) close(descriptor);
}

const char* environmentValue(const std::string& name) { return std::getenv(name.c_str()); }

void preventCoreDumps() {
    const struct rlimit none { 0, 0 };
    setrlimit(RLIMIT_CORE, &none);
#if defined(__linux__)
    // Also refuses ptrace attachment by the same user, and keeps /proc/PID/mem to root.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

std::string openTarget(const std::string& name, Target& target) {
    target = Target{};
    target.replaced = followLinks(name);
    if (target.replaced.empty()) return systemError();
    struct stat status;
    if (stat(target.replaced.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode)) {
            // A device, a FIFO, a socket: written to, never replaced.
            const int descriptor = open(target.replaced.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (descriptor < 0) return systemError();
            target.file = fdopen(descriptor, "wb");
            if (target.file == nullptr) close(descriptor);
            return target.file == nullptr ? systemError() : std::string();
        }
        target.existed = true;
        target.mode = status.st_mode & 07777;
        target.owner = status.st_uid;
        target.group = status.st_gid;
    } else if (errno != ENOENT) {
        return systemError();
    }
    std::string temporary = folderOf(target.replaced) + ".tessaly-XXXXXX";
    InterruptionsHeld held;
    // mkstemp makes the file 0600: private while the data are written.
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) return systemError();
    target.file = fdopen(descriptor, "wb");
    if (target.file == nullptr) {
        const std::string reason = systemError();
        close(descriptor);
        unlink(temporary.c_str());
        return reason;
    }
    target.temporary = temporary;
    setPendingTemporary(temporary);
    return std::string();
}

void startWriteBack([[maybe_unused]] Target& target) {
#if defined(__linux__)
    if (target.temporary.empty() || std::fflush(target.file) != 0) return;
    const int descriptor = fileno(target.file);
    const off_t end = lseek(descriptor, 0, SEEK_CUR);
    if (end <= static_cast<off_t>(target.writtenBack)) return;
    // Only queued: an error shows again at the fsync, which is what decides.
    sync_file_range(descriptor, static_cast<off_t>(target.writtenBack), end - static_cast<off_t>(target.writtenBack),
                    SYNC_FILE_RANGE_WRITE);
    target.writtenBack = static_cast<std::uint64_t>(end);
#endif
}

std::string commitTarget(Target& target) {
    std::string reason;
    const int descriptor = fileno(target.file);
    if (std::fflush(target.file) != 0 || (!target.temporary.empty() && !synced(descriptor))) reason = systemError();
    if (reason.empty() && !target.temporary.empty()) {
        mode_t mode;
        if (target.existed) {
            mode = static_cast<mode_t>(target.mode);
            // Owner first: a change of owner clears the set-ID bits. Where the owner cannot be
            // kept, neither are they, as cp -p does; the group is kept where it can be.
            const bool ownerKept =
                fchown(descriptor, static_cast<uid_t>(target.owner), static_cast<gid_t>(target.group)) == 0;
            if (!ownerKept) {
                mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
                [[maybe_unused]] const int groupKept =
                    fchown(descriptor, static_cast<uid_t>(-1), static_cast<gid_t>(target.group));
            }
        } else {
            const mode_t mask = umask(0);
            umask(mask);
            mode = 0666 & ~mask;
        }
        if (fchmod(descriptor, mode) != 0) reason = systemError();
    }
    if (std::fclose(target.file) != 0 && reason.empty()) reason = systemError();
    target.file = nullptr;
    if (target.temporary.empty()) return reason;
    {
        InterruptionsHeld held;
        if (reason.empty() && std::rename(target.temporary.c_str(), target.replaced.c_str()) != 0)
            reason = systemError();
        if (!reason.empty()) unlink(target.temporary.c_str());
        setPendingTemporary(std::string());
    }
    target.temporary.clear();
    if (!reason.empty()) return reason;
    // The rename itself reaches the disk with the folder.
    const std::string folder = folderOf(target.replaced);
    const int folderDescriptor = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor >= 0) {
        if (!synced(folderDescriptor)) reason = systemError();
        close(folderDescriptor);
    }
    return reason;
}

void discardTarget(Target& target) {
    if (target.file != nullptr) std::fclose(target.file);
    target.file = nullptr;
    if (target.temporary.empty()) return;
    InterruptionsHeld held;
    unlink(target.temporary.c_str());
    setPendingTemporary(std::string());
    target.temporary.clear();
}

void handleInterruptions() {
    for (const int signalNumber : interruptions) {
        struct sigaction before {};
        sigaction(signalNumber, nullptr, &before);
        if (before.sa_handler == SIG_IGN) continue;  // ignored by whoever started us (nohup, a job)
        struct sigaction handler {};
        handler.sa_handler = onInterruption;
        sigemptyset(&handler.sa_mask);
        for (const int other : interruptions) sigaddset(&handler.sa_mask, other);
        sigaction(signalNumber, &handler, nullptr);
    }
}

void setPendingTemporary(const std::string& name) {
    hasPendingTemporary = 0;
    if (name.empty() || name.size() >= sizeof pendingTemporary) return;
    std::memcpy(pendingTemporary, name.c_str(), name.size() + 1);
    hasPendingTemporary = 1;
}

void removePendingTemporary() {
    if (hasPendingTemporary) unlink(pendingTemporary);
    hasPendingTemporary = 0;
}

}  // namespace tessaly::tool::platform
