#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace veltro {

// The number every error of our own carries: the platform's base for application errors.
inline constexpr std::uint32_t kAppErrorNumber = 0x80040000u;

// A raised error: number, source (the class and operation, or the wrapper) and a description
// written in full sentences. what() gives "source: description" for logs and the command line.
class Error : public std::runtime_error {
public:
    Error(std::string source, std::string description, std::uint32_t number = kAppErrorNumber);

    std::uint32_t number() const noexcept { return number_; }
    const std::string& source() const noexcept { return source_; }
    const std::string& description() const noexcept { return description_; }

    // A step that catches and raises again puts its own sentence first, then "Error: " or
    // "Reason: " and the caught description; number and source are the new step's.
    static Error wrap(std::string source, const std::string& sentence, const std::string& joiner,
                      const Error& cause, std::uint32_t number = kAppErrorNumber);

private:
    std::uint32_t number_;
    std::string source_;
    std::string description_;
};

// A description as one line: each line break inside (the system's texts end in CR LF and wrapping
// steps put one before "Reason: ") becomes two blanks, and trailing blanks and breaks go.
std::string oneLine(std::string_view text);

} // namespace veltro
