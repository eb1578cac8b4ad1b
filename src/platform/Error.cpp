/*
 * Builds the program's errors, whose what() text is the source and the description joined by ": ",
 * and flattens text of several lines into one line.
 */
#include "platform/Error.h"

namespace veltro {

Error::Error(std::string source, std::string description, std::uint32_t number)
    : std::runtime_error(source + ": " + description),
      number_(number),
      source_(std::move(source)),
      description_(std::move(description)) {}

Error Error::wrap(std::string source, const std::string& sentence, const std::string& joiner,
                  const Error& cause, std::uint32_t number) {
    // The new error keeps only the cause's description, not its source or its number.
    return Error(std::move(source), sentence + joiner + cause.description(), number);
}

std::string oneLine(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\r' || text[at] == '\n') {
            // A CR LF pair counts as one break. Spaces before a break are dropped and two spaces
            // mark it; e.g. "a " then a newline then "b" gives "a  b".
            if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
            while (!line.empty() && line.back() == ' ') line.pop_back();
            line += "  ";
        } else {
            line.push_back(text[at]);
        }
    }
    while (!line.empty() && (line.back() == ' ')) line.pop_back();
    return line;
}

} // namespace veltro
