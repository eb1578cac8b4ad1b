#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace veltro {

// What install records keep of a file's content: XXH3 128-bit, as 32 lower-case hexadecimal
// digits. Fast enough to take of every byte an install writes.
class ContentHasher {
public:
    ContentHasher();
    ~ContentHasher();
    ContentHasher(const ContentHasher&) = delete;
    ContentHasher& operator=(const ContentHasher&) = delete;

    void update(std::string_view bytes);
    std::string hexDigest() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

std::string contentHash(std::string_view bytes);

// The hash and size of a file's content; nothing when it cannot be read (or is no file).
struct FileFingerprint {
    std::uint64_t size = 0;
    std::string hash;
    bool operator==(const FileFingerprint&) const = default;
};
std::optional<FileFingerprint> fingerprintFile(const std::filesystem::path& path);

} // namespace veltro
