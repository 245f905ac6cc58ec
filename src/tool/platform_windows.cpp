// The tool's platform half on Windows: names in UTF-16 at every call, Windows' own error texts.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <aclapi.h>
#include <shellapi.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <optional>

#include "platform.h"

namespace tessaly::tool::platform {

namespace {

std::wstring wide(std::string_view text) {
    if (text.empty()) return std::wstring();
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
    return result;
}

std::string utf8(std::wstring_view text) {
    if (text.empty()) return std::string();
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size, nullptr, nullptr);
    return result;
}

// What Windows says of an error code, in UTF-8 and without the line end it adds.
std::string windowsError(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length > 0 ? std::wstring(text, length) : std::wstring();
    if (text != nullptr) LocalFree(text);
    while (!message.empty() &&
           (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ' || message.back() == L'.'))
        message.pop_back();
    if (message.empty()) return "Windows error " + std::to_string(code);
    return utf8(message);
}

std::string lastWindowsError() { return windowsError(GetLastError()); }

std::string systemError() { return std::strerror(errno); }

std::wstring folderOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"/\\");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// Attributes a replaced file keeps; the rest belong to what the file is, not to its owner's wishes.
constexpr DWORD keptAttributes =
    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The DACL of a file, as a copy that outlives the descriptor it came in; nothing when it
// cannot be read.
struct Permissions {
    std::unique_ptr<std::uint8_t[]> descriptor;  // as GetNamedSecurityInfoW gave it, copied
    PACL dacl = nullptr;
    PSID owner = nullptr, group = nullptr;
    bool protectedDacl = false;
};

std::optional<Permissions> permissionsOf(const std::wstring& name, std::string& reason) {
    PSECURITY_DESCRIPTOR given = nullptr;
    Permissions permissions;
    const DWORD status =
        GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION | OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION,
                              &permissions.owner, &permissions.group, &permissions.dacl, nullptr, &given);
    if (status != ERROR_SUCCESS) {
        reason = windowsError(status);
        return std::nullopt;
    }
    // The pointers point into the descriptor, which is self-relative: copied whole, they move with it.
    const DWORD size = GetSecurityDescriptorLength(given);
    permissions.descriptor = std::make_unique<std::uint8_t[]>(size);
    std::memcpy(permissions.descriptor.get(), given, size);
    const auto moved = [&](void* p) {
        return p == nullptr
                   ? nullptr
                   : permissions.descriptor.get() + (static_cast<std::uint8_t*>(p) - static_cast<std::uint8_t*>(given));
    };
    permissions.dacl = reinterpret_cast<PACL>(moved(permissions.dacl));
    permissions.owner = moved(permissions.owner);
    permissions.group = moved(permissions.group);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(given, &control, &revision);
    permissions.protectedDacl = (control & SE_DACL_PROTECTED) != 0;
    LocalFree(given);
    return permissions;
}

bool sameAcl(PACL a, PACL b) {
    if (a == nullptr || b == nullptr) return a == b;
    return a->AclSize == b->AclSize && std::memcmp(a, b, a->AclSize) == 0;
}

bool sameSid(PSID a, PSID b) { return a == nullptr || b == nullptr ? a == b : EqualSid(a, b) != 0; }

// Gives the temporary the permissions of the file it replaces: its DACL (protected or
// inheriting, as it was), and its owner and group where this process may set them. Most files
// hold what their folder gives, as the temporary already does: then nothing is written.
std::string takePermissions(const std::wstring& temporary, const std::wstring& replaced) {
    std::string reason;
    const std::optional<Permissions> wanted = permissionsOf(replaced, reason);
    if (!wanted) return reason;
    const std::optional<Permissions> now = permissionsOf(temporary, reason);
    if (!now) return reason;
    wchar_t* name = const_cast<wchar_t*>(temporary.c_str());
    if (!sameAcl(wanted->dacl, now->dacl) || wanted->protectedDacl != now->protectedDacl) {
        const SECURITY_INFORMATION inheritance =
            wanted->protectedDacl ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION;
        const DWORD status = SetNamedSecurityInfoW(name, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | inheritance,
                                                   nullptr, nullptr, wanted->dacl, nullptr);
        if (status != ERROR_SUCCESS) return windowsError(status);
    }
    // Another owner takes a privilege most users lack: kept where it can be, as on POSIX.
    if (!sameSid(wanted->owner, now->owner) || !sameSid(wanted->group, now->group))
        SetNamedSecurityInfoW(name, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION,
                              wanted->owner, wanted->group, nullptr, nullptr);
    return std::string();
}

// The temporary that a console control event removes. The handler runs on a thread of its
// own, so the name and the rename are guarded.
CRITICAL_SECTION pendingGuard;
wchar_t pendingTemporary[32768];
bool hasPendingTemporary = false;

BOOL WINAPI onControlEvent(DWORD) {
    EnterCriticalSection(&pendingGuard);
    if (hasPendingTemporary) DeleteFileW(pendingTemporary);
    hasPendingTemporary = false;
    // What a console program interrupted by Ctrl+C ends with.
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

// Whether the guard is ready, as interruptions are handled from the start of main.
bool guardReady = false;

class PendingHeld {
public:
    PendingHeld() {
        if (guardReady) EnterCriticalSection(&pendingGuard);
    }
    ~PendingHeld() {
        if (guardReady) LeaveCriticalSection(&pendingGuard);
    }
};

void setPending(const std::wstring& name) {
    hasPendingTemporary = false;
    if (name.empty() || name.size() >= sizeof pendingTemporary / sizeof pendingTemporary[0]) return;
    std::wmemcpy(pendingTemporary, name.c_str(), name.size() + 1);
    hasPendingTemporary = true;
}

}  // namespace

void useBinaryStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

bool isTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

std::vector<std::string> arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wideArguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wideArguments == nullptr) return std::vector<std::string>(argv + 1, argv + argc);
    std::vector<std::string> result;
    result.reserve(static_cast<std::size_t>(count));  // no growth: a moved short string would leave a copy
    for (int i = 1; i < count; ++i) {
        result.push_back(utf8(wideArguments[i]));
        // A key may be among them: this copy goes as soon as it is read.
        SecureZeroMemory(wideArguments[i], std::wcslen(wideArguments[i]) * sizeof(wchar_t));
    }
    LocalFree(wideArguments);
    return result;
}

void hideArgument(int argc, char** argv, std::size_t index) {
    // The C runtime's copy only: the command line Windows shows stays the process's own.
    if (index + 1 < static_cast<std::size_t>(argc)) std::memset(argv[index + 1], 'x', std::strlen(argv[index + 1]));
}

void writeError(std::string_view text) {
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode;
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        const std::wstring wideText = wide(text);
        DWORD written;
        WriteConsoleW(handle, wideText.data(), static_cast<DWORD>(wideText.size()), &written, nullptr);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

std::FILE* openForReading(const std::string& name, std::string& reason) {
    std::FILE* file = _wfopen(wide(name).c_str(), L"rb");
    if (file == nullptr) reason = systemError();
    return file;
}

int openUnbuffered(const std::string& name, std::string& reason) {
    if (name == "-") return 0;
    const int descriptor = _wopen(wide(name).c_str(), _O_RDONLY | _O_BINARY);
    if (descriptor < 0) reason = systemError();
    return descriptor;
}

long readSome(int descriptor, std::uint8_t* into, std::size_t size, std::string& reason) {
    const int count = _read(descriptor, into, static_cast<unsigned>(size > 1u << 30 ? 1u << 30 : size));
    if (count < 0) reason = systemError();
    return count;
}

void closeUnbuffered(int descriptor) {
    if (descriptor != 0) _close(descriptor);
}

const char* environmentValue(const std::string& name) { return std::getenv(name.c_str()); }

void preventCoreDumps() {}

std::string openTarget(const std::string& name, Target& target) {
    target = Target{};
    target.replaced = name;
    const std::wstring wideName = wide(name);
    // Asks for no access to the data: only what the name is.
    const HANDLE probe =
        CreateFileW(wideName.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        const DWORD type = GetFileType(probe);
        BY_HANDLE_FILE_INFORMATION information{};
        const bool known = GetFileInformationByHandle(probe, &information);
        // The file itself, every link on the way followed (a symbolic link stays a link); where
        // the volume cannot say, the name as given.
        static wchar_t final[32768];
        const DWORD finalLength =
            GetFinalPathNameByHandleW(probe, final, sizeof final / sizeof final[0], FILE_NAME_NORMALIZED);
        CloseHandle(probe);
        if (type != FILE_TYPE_DISK) {
            // A device, a pipe, the console: written to, never replaced.
            const HANDLE handle = CreateFileW(wideName.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              nullptr, OPEN_EXISTING, 0, nullptr);
            if (handle == INVALID_HANDLE_VALUE) return lastWindowsError();
            const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
            target.file = descriptor < 0 ? nullptr : _fdopen(descriptor, "wb");
            if (target.file == nullptr) {
                if (descriptor < 0)
                    CloseHandle(handle);
                else
                    _close(descriptor);
                return systemError();
            }
            return std::string();
        }
        if (!known) return lastWindowsError();
        if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "it is a folder";
        if ((information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0)
            return "it is read-only; clear its read-only attribute to replace it";
        if (finalLength > 0 && finalLength < sizeof final / sizeof final[0]) target.replaced = utf8(final);
        target.existed = true;
        target.mode = information.dwFileAttributes & keptAttributes;
    } else if (const DWORD error = GetLastError(); error != ERROR_FILE_NOT_FOUND) {
        return windowsError(error);
    }

    const std::wstring folder = folderOf(wide(target.replaced));
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::wstring temporary;
    DWORD error = ERROR_FILE_EXISTS;
    for (unsigned attempt = 0; handle == INVALID_HANDLE_VALUE && error == ERROR_FILE_EXISTS && attempt < 100;
         ++attempt) {
        wchar_t unique[32];
        std::swprintf(unique, 32, L".tessaly-%08lx%04x.tmp", static_cast<unsigned long>(GetCurrentProcessId()),
                      (GetTickCount() + attempt * 7919u) & 0xffffu);
        temporary = folder + unique;
        PendingHeld held;
        // Private while it is written: shared with no one, but for deletion, so that a control
        // event can remove it. Its security is what any new file in the folder gets.
        handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        error = GetLastError();
        if (handle != INVALID_HANDLE_VALUE) setPending(temporary);
    }
    if (handle == INVALID_HANDLE_VALUE) return windowsError(error);
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    target.file = descriptor < 0 ? nullptr : _fdopen(descriptor, "wb");
    target.temporary = utf8(temporary);
    if (target.file == nullptr) {
        const std::string reason = systemError();
        if (descriptor < 0)
            CloseHandle(handle);
        else
            _close(descriptor);
        discardTarget(target);
        return reason;
    }
    return std::string();
}

void startWriteBack(Target&) {}

std::string commitTarget(Target& target) {
    std::string reason;
    if (std::fflush(target.file) != 0) reason = systemError();
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(target.file)));
    const std::wstring temporary = wide(target.temporary);
    if (reason.empty() && !target.temporary.empty()) {
        if (!FlushFileBuffers(handle)) reason = lastWindowsError();
        if (reason.empty() && target.existed) {
            FILE_BASIC_INFO basic{};
            basic.FileAttributes = target.mode == 0 ? FILE_ATTRIBUTE_NORMAL : target.mode;
            if (!SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic)) reason = lastWindowsError();
        }
    }
    if (std::fclose(target.file) != 0 && reason.empty()) reason = systemError();
    target.file = nullptr;
    if (target.temporary.empty()) return reason;
    if (reason.empty() && target.existed) reason = takePermissions(temporary, wide(target.replaced));
    {
        PendingHeld held;
        if (reason.empty() && !MoveFileExW(temporary.c_str(), wide(target.replaced).c_str(),
                                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            reason = lastWindowsError();
        if (!reason.empty()) DeleteFileW(temporary.c_str());
        hasPendingTemporary = false;
    }
    target.temporary.clear();
    return reason;
}

void discardTarget(Target& target) {
    if (target.file != nullptr) std::fclose(target.file);
    target.file = nullptr;
    if (target.temporary.empty()) return;
    PendingHeld held;
    DeleteFileW(wide(target.temporary).c_str());
    hasPendingTemporary = false;
    target.temporary.clear();
}

void handleInterruptions() {
    InitializeCriticalSection(&pendingGuard);
    guardReady = true;
    SetConsoleCtrlHandler(onControlEvent, TRUE);
}

void setPendingTemporary(const std::string& name) {
    PendingHeld held;
    setPending(wide(name));
}

void removePendingTemporary() {
    if (hasPendingTemporary) DeleteFileW(pendingTemporary);
    hasPendingTemporary = false;
}

}  // namespace tessaly::tool::platform
