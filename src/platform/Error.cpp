#include "platform/Error.h"

namespace veltro {

Error::Error(std::string source, std::string description, std::uint32_t number)
    : std::runtime_error(source + ": " + description),
      number_(number),
      source_(std::move(source)),
      description_(std::move(description)) {}

Error Error::wrap(std::string source, const std::string& sentence, const std::string& joiner,
                  const Error& cause, std::uint32_t number) {
    return Error(std::move(source), sentence + joiner + cause.description(), number);
}

} // namespace veltro
