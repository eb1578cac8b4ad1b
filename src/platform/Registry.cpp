/*
 * Offers Win32-style registry calls (open, create, query, set, delete, enumerate, close) that
 * return Win32 error codes and take and give UTF-8 names and strings. On Windows they forward to
 * the real registry; elsewhere one Registry object serves them, reading HKLM from a Wine prefix's
 * system.reg without writing it, and reading and writing HKCU and HKCR in the program's own
 * user.reg. There handles are numbers mapped to OpenKey records holding store, stored path and
 * prefix, and each call reloads its file, which is parsed again only when its text changed. Writes
 * edit a copy of user.reg and save it atomically before the cache takes it.
 */
#include "platform/Registry.h"

#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/Win32Error.h"
#include "platform/XdgDirs.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace veltro::win32 {
namespace {

bool isStringType(std::uint32_t type) { return type == kRegSz || type == kRegExpandSz || type == kRegMultiSz; }

// Hands `bytes` over with RegQueryValueEx's buffer rules.
std::uint32_t deliver(std::uint32_t valueType, const std::string& bytes, std::uint32_t* type, char* data,
                      std::uint32_t* size) {
    // type is reported whatever happens. With no data buffer only the needed size comes back; a
    // data buffer without size is refused; a buffer too small gets the needed size and
    // kErrorMoreData, e.g. a 10-byte value with *size 4 sets *size to 10 and copies nothing.
    if (type) *type = valueType;
    const auto needed = static_cast<std::uint32_t>(bytes.size());
    if (data) {
        if (!size) return kErrorInvalidParameter;
        if (*size < needed) {
            *size = needed;
            return kErrorMoreData;
        }
        std::memcpy(data, bytes.data(), bytes.size());
    }
    if (size) *size = needed;
    return kErrorSuccess;
}

} // namespace

fs::path winePrefix() {
    const char* prefix = std::getenv("WINEPREFIX");
    // A set, non-empty WINEPREFIX wins; otherwise the default .wine in the home folder.
    return prefix && *prefix ? fs::path(prefix) : homeFolder() / ".wine";
}

// The per-user store lies under the XDG config folder, apart from any Wine prefix.
fs::path userRegistryFile() { return xdgConfigHome() / "veltro-installer" / "user.reg"; }

std::string nativePathFromWinePath(std::string_view windowsPath) {
    return nativePathFromWinePath(winePrefix(), windowsPath);
}

std::string nativePathFromWinePath(const fs::path& prefix, std::string_view windowsPath) {
    // Only "X:" alone or followed by a slash or backslash counts as a drive path; anything else,
    // such as "%ProgramFiles%\\X" or a relative path, comes back unchanged.
    const bool isDrivePath = windowsPath.size() >= 2 && std::isalpha(static_cast<unsigned char>(windowsPath[0])) &&
                             windowsPath[1] == ':' &&
                             (windowsPath.size() == 2 || windowsPath[2] == '\\' || windowsPath[2] == '/');
    if (!isDrivePath) return std::string(windowsPath);
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(windowsPath[0])));
    fs::path drive;
    // C: maps straight to the prefix's drive_c; other letters go through dosdevices, whose link is
    // resolved when canonical succeeds and kept as the link path when it fails.
    if (letter == 'c') {
        drive = prefix / "drive_c";
    } else {
        drive = prefix / "dosdevices" / std::string{letter, ':'};
        std::error_code ec;
        if (const fs::path resolved = fs::canonical(drive, ec); !ec) drive = resolved;
    }
    // Backslashes in the rest become slashes, e.g. "C:\\Games\\X" under prefix /p becomes
    // "/p/drive_c/Games/X".
    std::string rest(windowsPath.substr(2));
    for (char& c : rest) {
        if (c == '\\') c = '/';
    }
    std::string native = drive.string();
    // When the resolved drive ends in a slash, as a link to "/" does, the rest's leading slash is
    // dropped to avoid a doubled one.
    if (!rest.empty() && !native.empty() && native.back() == '/') rest.erase(0, 1);
    return native + rest;
}

#ifdef _WIN32

namespace {

// wchar_t is 16 bits on Windows, so the UTF-16 units copy over one for one.
std::wstring wide(std::string_view utf8) {
    const std::u16string text = codepage::utf8ToUtf16(utf8);
    return std::wstring(text.begin(), text.end());
}

// HKCR is served from the current user's Software\\Classes, whose prefix is returned for the
// caller to put before its subkey; any other value is taken as a real HKEY.
HKEY rootOf(RegistryKey key, std::wstring& prefix) {
    if (key == kHkeyClassesRoot) {
        prefix = L"Software\\Classes\\";
        return HKEY_CURRENT_USER;
    }
    return reinterpret_cast<HKEY>(key);
}

// Keys below HKLM are opened for reading only, in the 32-bit view, whatever access was asked;
// other parents get the requested access.
REGSAM accessFor(RegistryKey parent, REGSAM access) {
    return parent == kHkeyLocalMachine ? (KEY_READ | KEY_WOW64_32KEY) : access;
}

} // namespace

std::uint32_t regOpenKey(RegistryKey parent, std::string_view subKey, RegistryKey& result) {
    std::wstring path;
    const HKEY root = rootOf(parent, path);
    path += wide(subKey);
    HKEY key = nullptr;
    const LONG code = RegOpenKeyExW(root, path.c_str(), 0, accessFor(parent, KEY_READ | KEY_WRITE), &key);
    result = reinterpret_cast<RegistryKey>(key);
    return static_cast<std::uint32_t>(code);
}

std::uint32_t regCreateKey(RegistryKey parent, std::string_view subKey, RegistryKey& result) {
    std::wstring path;
    const HKEY root = rootOf(parent, path);
    path += wide(subKey);
    HKEY key = nullptr;
    const LONG code = RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, accessFor(parent, KEY_ALL_ACCESS),
                                      nullptr, &key, nullptr);
    result = reinterpret_cast<RegistryKey>(key);
    return static_cast<std::uint32_t>(code);
}

std::uint32_t regQueryValueEx(RegistryKey key, std::string_view valueName, std::uint32_t* type, char* data,
                              std::uint32_t* size) {
    std::wstring prefix;
    const HKEY handle = rootOf(key, prefix);
    const std::wstring name = wide(valueName);
    DWORD valueType = 0, length = 0;
    // The first call only learns the size; the second reads into a buffer of that size, and length
    // then holds what was actually written.
    LONG code = RegQueryValueExW(handle, name.c_str(), nullptr, &valueType, nullptr, &length);
    std::string bytes(length, '\0');
    if (code == ERROR_SUCCESS) {
        code = RegQueryValueExW(handle, name.c_str(), nullptr, &valueType,
                                reinterpret_cast<BYTE*>(bytes.data()), &length);
    }
    if (code != ERROR_SUCCESS) return static_cast<std::uint32_t>(code);
    bytes.resize(length);
    // String values are handed out as UTF-8 rather than the stored UTF-16, a stored NUL becoming a
    // trailing '\0'.
    if (isStringType(valueType)) bytes = regStringText(bytes);
    return deliver(valueType, bytes, type, data, size);
}

std::uint32_t regSetValueEx(RegistryKey key, std::string_view valueName, std::uint32_t type, std::string_view data) {
    std::wstring prefix;
    // Strings arrive as UTF-8 and are stored as UTF-16LE with no NUL added; a caller who wants one
    // puts it in data.
    const std::string bytes = isStringType(type) ? regStringData(data, false) : std::string(data);
    return static_cast<std::uint32_t>(RegSetValueExW(rootOf(key, prefix), wide(valueName).c_str(), 0, type,
                                                     reinterpret_cast<const BYTE*>(bytes.data()),
                                                     static_cast<DWORD>(bytes.size())));
}

std::uint32_t regDeleteValue(RegistryKey key, std::string_view valueName) {
    std::wstring prefix;
    return static_cast<std::uint32_t>(RegDeleteValueW(rootOf(key, prefix), wide(valueName).c_str()));
}

std::uint32_t regDeleteKey(RegistryKey parent, std::string_view subKey) {
    std::wstring path;
    const HKEY root = rootOf(parent, path);
    path += wide(subKey);
    // RegDeleteTreeW removes the key together with everything below it.
    return static_cast<std::uint32_t>(RegDeleteTreeW(root, path.c_str()));
}

std::uint32_t regCloseKey(RegistryKey key) {
    // Predefined roots are not really closed.
    if (key >= kHkeyClassesRoot && key <= kHkeyLocalMachine) return kErrorSuccess;
    return static_cast<std::uint32_t>(RegCloseKey(reinterpret_cast<HKEY>(key)));
}

std::uint32_t regEnumKey(RegistryKey key, std::uint32_t index, std::string& name) {
    std::wstring prefix;
    wchar_t buffer[256]; // the longest key name the registry allows, and its NUL
    DWORD length = 256;
    const LONG code =
        RegEnumKeyExW(rootOf(key, prefix), index, buffer, &length, nullptr, nullptr, nullptr, nullptr);
    if (code == ERROR_SUCCESS) name = codepage::utf16ToUtf8(std::u16string(buffer, buffer + length));
    return static_cast<std::uint32_t>(code);
}

// Another prefix's machine registry is only offered off Windows; here the call always fails.
std::uint32_t regOpenWinePrefixMachine(const fs::path&, RegistryKey& result) {
    result = 0;
    return kErrorNotSupported;
}

#else

namespace {

// Machine is a Wine prefix's system.reg, only read; User is the program's own user.reg, which
// takes writes.
enum class Store { Machine, User };

// What a handle stands for; its path is spelled as the file stores it, not as the caller asked.
struct OpenKey {
    Store store;
    std::string path; // within the store
    fs::path prefix;  // the Wine prefix of a machine key
};

// A file's last text and what it parsed to, so an unchanged file is not parsed again.
struct CachedFile {
    bool parsed = false;
    std::string text;
    RegFile content;
};

// One instance behind a mutex serves every call; handles map to OpenKey records and files are
// cached by path.
class Registry {
public:
    std::uint32_t open(RegistryKey parent, std::string_view subKey, bool create, RegistryKey& result) {
        std::lock_guard lock(mutex_);
        result = 0;
        const auto base = resolve(parent);
        if (!base) return kErrorInvalidHandle;
        // An empty subkey under a predefined root returns the root itself, which close ignores;
        // under an opened key it yields a new handle to the same key.
        if (subKey.empty() && parent >= kHkeyClassesRoot && parent <= kHkeyLocalMachine) {
            result = parent;
            return kErrorSuccess;
        }
        const std::string path = join(base->path, subKey);
        if (base->store == Store::Machine) {
            // Machine keys are never created.
            if (create) return kErrorAccessDenied;
            // Every prefix a player has is asked for the game's keys; most have none, and a used
            // prefix's registry takes a good part of a second to parse.
            const fs::path file = fileOf(*base);
            std::string text = readText(file);
            if (!RegFile::mayContain(text, path)) return kErrorFileNotFound;
            const RegFile& machine = parsed(file, std::move(text));
            // The Wow6432Node spelling is tried first, then the path as asked.
            for (const std::string& candidate : {wow64View(path), path}) {
                if (const RegKey* key = machine.find(candidate))
                    return handOut({Store::Machine, key->path, base->prefix}, result);
            }
            return kErrorFileNotFound;
        }
        RegFile& user = load(userRegistryFile());
        // The handle keeps the stored spelling, so later lookups match whatever case the caller
        // used.
        if (const RegKey* key = user.find(path)) return handOut({Store::User, key->path, {}}, result);
        if (!create) return kErrorFileNotFound;
        // The key is made on a copy; when saving fails the cache stays as it was and no handle is
        // handed out.
        RegFile changed = user;
        const std::string created = changed.create(path).path;
        if (const auto code = save(std::move(changed)); code != kErrorSuccess) return code;
        return handOut({Store::User, created, {}}, result);
    }

    std::uint32_t openPrefix(const fs::path& prefix, RegistryKey& result) {
        std::lock_guard lock(mutex_);
        // Hands out a root handle for another prefix's system.reg; nothing is read until the
        // handle is used.
        return handOut({Store::Machine, "", prefix}, result);
    }

    std::uint32_t enumerate(RegistryKey handle, std::uint32_t index, std::string& name) {
        std::lock_guard lock(mutex_);
        const auto open = resolve(handle);
        if (!open) return kErrorInvalidHandle;
        // The file is reloaded on each call, so an index is only stable while the file does not
        // change between calls.
        const RegFile& file = load(fileOf(*open));
        // A key removed since it was opened reports kErrorKeyDeleted; a root handle has no key of
        // its own to lose.
        if (!open->path.empty() && !file.find(open->path)) return kErrorKeyDeleted;
        const std::vector<const RegKey*> below = file.children(open->path);
        if (index >= below.size()) return kErrorNoMoreItems;
        const std::string& path = below[index]->path;
        // The name is the last component of the child's stored path, e.g. "V1.0" for
        // "Software\\X\\V1.0".
        name = path.substr(path.rfind('\\') + 1);
        return kErrorSuccess;
    }

    std::uint32_t query(RegistryKey handle, std::string_view valueName, std::uint32_t* type, char* data,
                        std::uint32_t* size) {
        std::lock_guard lock(mutex_);
        const auto open = resolve(handle);
        if (!open) return kErrorInvalidHandle;
        const RegKey* key = load(fileOf(*open)).find(open->path);
        if (!key) return open->path.empty() ? kErrorFileNotFound : kErrorKeyDeleted;
        const RegValue* value = key->find(valueName);
        if (!value) return kErrorFileNotFound;
        // Non-string values are handed out as their stored bytes.
        if (!isStringType(value->type)) return deliver(value->type, value->data, type, data, size);
        std::string text = regStringText(value->data);
        // Machine strings other than REG_MULTI_SZ go through nativePathFromWinePath, with a
        // trailing NUL taken off first and put back after; "C:\\Games\\X" plus NUL under prefix /p
        // gives "/p/drive_c/Games/X" plus NUL, while non-path strings pass unchanged.
        if (open->store == Store::Machine && value->type != kRegMultiSz) {
            const bool terminated = !text.empty() && text.back() == '\0';
            if (terminated) text.pop_back();
            text = nativePathFromWinePath(open->prefix, text);
            if (terminated) text += '\0';
        }
        return deliver(value->type, text, type, data, size);
    }

    // Runs one write on the user store: machine handles are refused, apply edits a fresh copy of
    // user.reg at the handle's path, and only a successful edit is saved.
    template <typename Change>
    std::uint32_t change(RegistryKey handle, Change&& apply) {
        std::lock_guard lock(mutex_);
        const auto open = resolve(handle);
        if (!open) return kErrorInvalidHandle;
        if (open->store == Store::Machine) return kErrorAccessDenied;
        RegFile changed = load(userRegistryFile());
        if (const auto code = apply(changed, open->path); code != kErrorSuccess) return code;
        return save(std::move(changed));
    }

    std::uint32_t close(RegistryKey handle) {
        std::lock_guard lock(mutex_);
        if (handle >= kHkeyClassesRoot && handle <= kHkeyLocalMachine) return kErrorSuccess;
        const auto it = handles_.find(handle);
        if (it == handles_.end()) return kErrorInvalidHandle;
        const OpenKey closed = std::move(it->second);
        handles_.erase(it);
        // Another prefix's registry is read for one look; it need not stay in memory after it.
        if (closed.store == Store::Machine && closed.prefix != winePrefix() &&
            std::none_of(handles_.begin(), handles_.end(),
                         [&](const auto& entry) { return entry.second.prefix == closed.prefix; })) {
            // The current prefix's system.reg stays cached, as does any file another open handle
            // still uses.
            cache_.erase(fileOf(closed));
        }
        return kErrorSuccess;
    }

private:
    std::optional<OpenKey> resolve(RegistryKey handle) const {
        // Predefined roots resolve without a handle entry: HKLM to the current prefix's machine
        // store, HKCU to the user store's top, HKCR to its Software\\Classes.
        if (handle == kHkeyLocalMachine) return OpenKey{Store::Machine, "", winePrefix()};
        if (handle == kHkeyCurrentUser) return OpenKey{Store::User, "", {}};
        if (handle == kHkeyClassesRoot) return OpenKey{Store::User, "Software\\Classes", {}};
        const auto it = handles_.find(handle);
        if (it == handles_.end()) return std::nullopt;
        return it->second;
    }

    static std::string join(const std::string& base, std::string_view sub) {
        // e.g. join("Software", "X\\Y") is "Software\\X\\Y"; an empty side returns the other.
        if (base.empty()) return std::string(sub);
        if (sub.empty()) return base;
        return base + "\\" + std::string(sub);
    }

    // A 32-bit program on 64-bit Windows sees HKLM\Software\X at HKLM\Software\Wow6432Node\X.
    static std::string wow64View(const std::string& path) {
        // "Software\\Activision\\X" becomes "Software\\Wow6432Node\\Activision\\X"; a path already
        // under Wow6432Node, outside Software, or just "Software" comes back unchanged.
        const auto slash = path.find('\\');
        const std::string_view first = std::string_view(path).substr(0, slash);
        if (!codepage::equalsIgnoreCaseUtf8(first, "Software") || slash == std::string::npos) return path;
        const std::string rest = path.substr(slash + 1);
        if (codepage::equalsIgnoreCaseUtf8(std::string_view(rest).substr(0, rest.find('\\')), "Wow6432Node")) return path;
        return std::string(first) + "\\Wow6432Node\\" + rest;
    }

    std::uint32_t handOut(OpenKey key, RegistryKey& result) {
        // Handle numbers only grow, so a closed handle's number is not given out again.
        result = nextHandle_++;
        handles_.emplace(result, std::move(key));
        return kErrorSuccess;
    }

    static fs::path fileOf(const OpenKey& key) {
        return key.store == Store::Machine ? key.prefix / "system.reg" : userRegistryFile();
    }

    // The parsed file; parsed again only when its text changed. (Time stamps are too coarse to
    // tell two quick writes apart.)
    RegFile& load(const fs::path& file) { return parsed(file, readText(file)); }

    static std::string readText(const fs::path& file) {
        std::string text;
        // A missing or unreadable file gives empty text, which parses to an empty registry; gcount
        // trims the text when fewer bytes arrived than the size reported.
        if (std::ifstream in(file, std::ios::binary | std::ios::ate); in) {
            text.resize(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
            in.seekg(0);
            in.read(text.data(), static_cast<std::streamsize>(text.size()));
            text.resize(static_cast<std::size_t>(in.gcount()));
        }
        return text;
    }

    RegFile& parsed(const fs::path& file, std::string text) {
        CachedFile& cached = cache_[file];
        // The whole text is compared with the cached copy on each load; only a difference triggers
        // a new parse.
        if (!cached.parsed || text != cached.text) {
            cached.content = RegFile::parse(text);
            cached.text = std::move(text);
            cached.parsed = true;
        }
        return cached.content;
    }

    std::uint32_t save(RegFile content) {
        const fs::path file = userRegistryFile();
        std::error_code ec;
        // A failure to create the folder is left for the write below to report.
        fs::create_directories(file.parent_path(), ec);
        const std::string text = content.serialize();
        // Setting a value to what it already holds leaves the file alone: the start writes the
        // same keys every time, and an unchanged file should keep its time stamp.
        if (const auto it = cache_.find(file); it != cache_.end() && it->second.parsed && it->second.text == text)
            return kErrorSuccess;
        try {
            writeFileAtomically(file, text);
        } catch (const std::system_error& e) {
            return codeFromErrno(e.code().value(), file);
        }
        // The cache takes what was written, so the next load sees equal text and does not parse
        // again.
        CachedFile& cached = cache_[file];
        cached.text = text;
        cached.content = std::move(content);
        cached.parsed = true;
        return kErrorSuccess;
    }

    std::mutex mutex_;
    // Open handles by number; predefined roots never enter this map.
    std::map<RegistryKey, OpenKey> handles_;
    std::map<fs::path, CachedFile> cache_;
    RegistryKey nextHandle_ = 0x1000;
};

Registry& registry() {
    // Made on first use and shared by every call.
    static Registry instance;
    return instance;
}

} // namespace

std::uint32_t regOpenKey(RegistryKey parent, std::string_view subKey, RegistryKey& result) {
    return registry().open(parent, subKey, false, result);
}

std::uint32_t regCreateKey(RegistryKey parent, std::string_view subKey, RegistryKey& result) {
    return registry().open(parent, subKey, true, result);
}

std::uint32_t regQueryValueEx(RegistryKey key, std::string_view valueName, std::uint32_t* type, char* data,
                              std::uint32_t* size) {
    return registry().query(key, valueName, type, data, size);
}

std::uint32_t regSetValueEx(RegistryKey key, std::string_view valueName, std::uint32_t type, std::string_view data) {
    return registry().change(key, [&](RegFile& file, const std::string& path) {
        // A root handle has an empty path, and create("") gives the top-level key, made when
        // needed; other handles must still find their key, else kErrorKeyDeleted.
        RegKey* target = path.empty() ? &file.create(path) : file.find(path);
        if (!target) return kErrorKeyDeleted;
        // Strings are stored as UTF-16LE without an added NUL, as in the Windows version above.
        std::string bytes = isStringType(type) ? regStringData(data, false) : std::string(data);
        if (RegValue* existing = target->find(valueName)) {
            existing->type = type; // the name keeps the case it was created with
            existing->data = std::move(bytes);
        } else {
            target->values.push_back(RegValue{std::string(valueName), type, std::move(bytes)});
        }
        return kErrorSuccess;
    });
}

std::uint32_t regDeleteValue(RegistryKey key, std::string_view valueName) {
    return registry().change(key, [&](RegFile& file, const std::string& path) {
        RegKey* target = file.find(path);
        if (!target) return kErrorKeyDeleted;
        const auto before = target->values.size();
        // Every value matching the name in any case is removed; none found gives
        // kErrorFileNotFound.
        std::erase_if(target->values, [&](const RegValue& v) { return codepage::equalsIgnoreCaseUtf8(v.name, valueName); });
        return target->values.size() == before ? kErrorFileNotFound : kErrorSuccess;
    });
}

std::uint32_t regDeleteKey(RegistryKey parent, std::string_view subKey) {
    return registry().change(parent, [&](RegFile& file, const std::string& path) {
        // subKey is relative to the handle's key, and removal takes everything below it too.
        const std::string full = path.empty() ? std::string(subKey) : path + "\\" + std::string(subKey);
        return file.remove(full) ? kErrorSuccess : kErrorFileNotFound;
    });
}

std::uint32_t regCloseKey(RegistryKey key) { return registry().close(key); }

std::uint32_t regEnumKey(RegistryKey key, std::uint32_t index, std::string& name) {
    return registry().enumerate(key, index, name);
}

std::uint32_t regOpenWinePrefixMachine(const fs::path& prefix, RegistryKey& result) {
    return registry().openPrefix(prefix, result);
}

#endif

} // namespace veltro::win32
