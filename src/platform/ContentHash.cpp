/*
 * Computes XXH3 128-bit hashes as 32 lower-case hexadecimal digits, either in one call or streamed
 * through ContentHasher. ContentHasher keeps its xxHash state behind a pointer, so the library
 * stays out of the header. fingerprintFile streams a regular file through a ContentHasher in 1 MB
 * reads and counts the bytes as it goes.
 */
#include "platform/ContentHash.h"

#include "platform/File.h"

#include <xxhash.h>

#include <memory>

namespace veltro {

namespace {
constexpr std::size_t kFingerprintBlock = 1 << 20;
}

struct ContentHasher::State {
    // Creating the state can fail and give null, which the constructor turns into bad_alloc.
    XXH3_state_t* xxh = XXH3_createState();
    ~State() { XXH3_freeState(xxh); }
};

ContentHasher::ContentHasher() : state_(std::make_unique<State>()) {
    if (!state_->xxh) throw std::bad_alloc();
    XXH3_128bits_reset(state_->xxh);
}

ContentHasher::~ContentHasher() = default;

void ContentHasher::update(std::string_view bytes) { XXH3_128bits_update(state_->xxh, bytes.data(), bytes.size()); }

namespace {

std::string hexOf(XXH128_hash_t hash) {
    XXH128_canonical_t canonical;
    // The canonical form is big-endian, so the same hash gives the same text on every machine.
    XXH128_canonicalFromHash(&canonical, hash);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(32);
    for (unsigned char byte : canonical.digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

} // namespace

// Reading the digest leaves the state as it was, so more updates may follow.
std::string ContentHasher::hexDigest() const { return hexOf(XXH3_128bits_digest(state_->xxh)); }

std::string contentHash(std::string_view bytes) { return hexOf(XXH3_128bits(bytes.data(), bytes.size())); }

std::optional<FileFingerprint> fingerprintFile(const std::filesystem::path& path) {
    File file(path, File::Access::Read);
    File::Facts facts;
    // A file that cannot be opened or described, or that is not a regular file, gives nothing.
    if (!file.open() || !file.describe(facts) || !facts.regular) return std::nullopt;
    // One buffer for every file of a run, never cleared: a mod of thousands of small files would
    // otherwise spend most of its time zeroing a fresh megabyte for each of them.
    thread_local std::unique_ptr<char[]> buffer(new char[kFingerprintBlock]);
    ContentHasher hasher;
    FileFingerprint print;
    for (;;) {
        const std::int64_t got = file.read(buffer.get(), kFingerprintBlock);
        // A read error at any point gives nothing, rather than a fingerprint of part of the file.
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        hasher.update({buffer.get(), static_cast<std::size_t>(got)});
        print.size += static_cast<std::uint64_t>(got);
    }
    print.hash = hasher.hexDigest();
    return print;
}

} // namespace veltro
