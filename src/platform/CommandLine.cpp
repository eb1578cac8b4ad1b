#include "platform/CommandLine.h"

#ifdef _WIN32
#include "platform/CodePage.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>
#else
#include <cstdlib>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace veltro {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
#ifdef _WIN32
    int count = 0;
    if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        std::vector<std::string> arguments;
        for (int i = 0; i < count; ++i) {
            const std::wstring_view argument(wide[i]);
            arguments.push_back(codepage::utf16ToUtf8(std::u16string(argument.begin(), argument.end())));
        }
        LocalFree(wide);
        return arguments;
    }
#endif
    return std::vector<std::string>(argv, argv + argc);
}

void useBinaryStandardStreams() {
#ifdef _WIN32
    std::fflush(stdout);
    std::fflush(stderr);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
}

void tuneForManyFiles() {
#ifndef _WIN32
    // The same zone the library would read: its default file, now named, so it is read once.
    setenv("TZ", ":/etc/localtime", 0);
#endif
#ifdef __GLIBC__
    // Untouched pages cost nothing: the padding is only address space until it is used.
    mallopt(M_TOP_PAD, 16 << 20);
#endif
}

} // namespace veltro
