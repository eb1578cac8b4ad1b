#pragma once

#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/Error.h"
#include "tgl/TGLStringHasher.h"
#include "tgl/TGLStrings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#ifndef _WIN32
#include <sys/resource.h>
#endif
#include <functional>
#include <cstdint>
#include <string>
#include <vector>

namespace veltro::test {

// The names of a collection's entries, in its order.
inline std::vector<std::u16string> namesOf(const tgl::TGLStrings& strings) {
    std::vector<std::u16string> names;
    for (const auto& entry : strings) names.emplace_back(entry->Name);
    return names;
}

struct TglEntry {
    std::string name;   // Windows-1252 bytes
    std::u16string text;
    std::string sound;  // Windows-1252 bytes
};

inline void putLong(std::string& out, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

// A TGL file laid out by hand, entries in the order given, with correct offsets and lengths.
inline std::string tglFile(const std::vector<TglEntry>& entries, std::int32_t major = 1, std::int32_t minor = 0) {
    std::string out;
    putLong(out, 5889);
    putLong(out, major);
    putLong(out, minor);
    putLong(out, static_cast<std::int32_t>(entries.size()));
    std::int32_t n = 0, d = 0, m = 0;
    for (const auto& e : entries) {
        putLong(out, n);
        putLong(out, d);
        putLong(out, m);
        n += static_cast<std::int32_t>(e.name.size()) + 1;
        d += static_cast<std::int32_t>(e.text.size()) + 1;
        m += static_cast<std::int32_t>(e.sound.size()) + 1;
    }
    putLong(out, n);
    for (const auto& e : entries) out += e.name + '\0';
    putLong(out, d);
    for (const auto& e : entries) {
        for (char16_t c : e.text) {
            out.push_back(static_cast<char>(c & 0xFF));
            out.push_back(static_cast<char>(c >> 8));
        }
        out.append(2, '\0');
    }
    putLong(out, m);
    for (const auto& e : entries) out += e.sound + '\0';
    return out;
}

// The same entries in the order the game expects: ascending hash key of the name.
inline std::vector<TglEntry> inHashOrder(std::vector<TglEntry> entries) {
    const auto key = [](const TglEntry& e) {
        return tgl::TGLStringHasher::HashKey(codepage::decode(e.name));
    };
    std::sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
    return entries;
}

// The error `f` raises; a test failure when it raises none.
inline Error errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e;
    }
    ADD_FAILURE() << "no error raised";
    return Error("", "");
}

#ifndef _WIN32
// Runs `f` while files may not grow past `limit` bytes: a write beyond it fails with EFBIG
// (SIGXFSZ is ignored meanwhile). Works as root, where permissions would not stop a write.
inline void withFileSizeLimit(rlim_t limit, const std::function<void()>& f) {
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = limit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    f();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
}
#else
// Windows limits no file's size per process: the program's own failure switch makes every write
// of file content fail with the same error instead.
inline void withFileSizeLimit(unsigned long long, const std::function<void()>& f) {
    simulateWriteFailure(EFBIG);
    f();
    simulateWriteFailure(0);
}
#endif

} // namespace veltro::test
