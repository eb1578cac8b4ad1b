#include "app/PackageArgument.h"

#include "platform/CodePage.h"
#include "platform/Error.h"

#include <cctype>

namespace veltro::app {
namespace {

constexpr const char* kSource = "PackagePathFromCommandLine";

// The length check comes first so substr never runs short; the comparison ignores case, so
// "FILE:/" also matches.
bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && codepage::equalsIgnoreCaseUtf8(text.substr(0, prefix.size()), prefix);
}

// "scheme://" with a scheme of two or more letters: one letter would be a drive ("C:\").
bool looksLikeAddress(std::string_view text) {
    const auto colon = text.find("://");
    if (colon == std::string_view::npos || colon < 2) return false;
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

// Returning -1 for a non-hex character lets the caller reject a broken escape with a single check.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

[[noreturn]] void refuse(std::string_view argument, std::string_view why) {
    throw Error(kSource, "The package \"" + std::string(argument) + "\" " + std::string(why));
}

// The path of a file URI. An escaped NUL or "/" would change which file the path names, so
// such an address is refused as the desktop's own libraries refuse it.
std::string filePathFromUri(std::string_view uri) {
    std::string_view rest = uri.substr(5); // after "file:"
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const auto slash = rest.find('/');
        const std::string_view host = rest.substr(0, slash);
        const bool local = host.empty() || codepage::equalsIgnoreCaseUtf8(host, "localhost");
        if (!local) refuse(uri, "is not a file on this computer.");
        if (slash == std::string_view::npos) refuse(uri, "is not a valid file address.");
        rest.remove_prefix(slash);
    }
    if (!rest.starts_with('/')) refuse(uri, "is not a valid file address.");
    // Query and fragment are cut before decoding, so an escaped "%23" stays part of the file name.
    rest = rest.substr(0, rest.find_first_of("?#"));

    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // Fewer than two characters after the "%" is refused, e.g. "/a%4"; "%20" decodes as 2 * 16
        // + 0 = 32, a blank.
        if (i + 2 >= rest.size()) refuse(uri, "is not a valid file address.");
        const int h = hexValue(rest[i + 1]), l = hexValue(rest[i + 2]);
        if (h < 0 || l < 0) refuse(uri, "is not a valid file address.");
        const char decoded = static_cast<char>(h * 16 + l);
        if (decoded == '\0' || decoded == '/') refuse(uri, "is not a valid file address.");
        path += decoded;
        i += 2;
    }
#ifdef _WIN32
    // "file:///C:/Games/x.Veltro" names C:\Games\x.Veltro.
    if (path.size() >= 3 && path[0] == '/' && std::isalpha(static_cast<unsigned char>(path[1])) && path[2] == ':')
        path.erase(0, 1);
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
#endif
    return path;
}

} // namespace

// Returns "" when the line holds only blanks; otherwise find_last_not_of cannot fail, since a
// non-blank exists. Quotes are dropped only when both ends hold one, so "  \"/home/u/a b.Veltro\"
// " becomes /home/u/a b.Veltro.
std::string packagePathFromCommandLine(std::string_view commandLine) {
    const auto first = commandLine.find_first_not_of(" \t");
    if (first == std::string_view::npos) return "";
    std::string_view argument = commandLine.substr(first, commandLine.find_last_not_of(" \t") - first + 1);
    if (argument.size() >= 2 && argument.front() == '"' && argument.back() == '"')
        argument = argument.substr(1, argument.size() - 2);

    if (startsWithIgnoreCase(argument, "file:/")) return filePathFromUri(argument);
    if (looksLikeAddress(argument)) refuse(argument, "is not a file on this computer.");
    // A plain path, relative ones included, is returned as given, without checking that it exists.
    return std::string(argument);
}

} // namespace veltro::app
