#include "platform/BulkMemory.h"

#include <cstddef>
#include <new>

#ifndef _WIN32
#include <sys/mman.h>
#endif

namespace veltro {
namespace {

#ifndef _WIN32
class MappedBulkMemory final : public std::pmr::memory_resource {
    static constexpr std::size_t kMapped = std::size_t{4} << 20;
    static constexpr std::size_t kPageAlignment = 4096;

    static bool mapped(std::size_t bytes, std::size_t alignment) noexcept {
        return bytes >= kMapped && alignment <= kPageAlignment;
    }

    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        if (!mapped(bytes, alignment)) return std::pmr::new_delete_resource()->allocate(bytes, alignment);
        void* at = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (at == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        // Only advice: without huge pages the block works as well, only with more faults.
        (void)::madvise(at, bytes, MADV_HUGEPAGE);
#endif
        return at;
    }

    void do_deallocate(void* at, std::size_t bytes, std::size_t alignment) override {
        if (!mapped(bytes, alignment)) {
            std::pmr::new_delete_resource()->deallocate(at, bytes, alignment);
            return;
        }
        ::munmap(at, bytes);
    }

    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};
#endif

} // namespace

std::pmr::memory_resource* bulkMemory() noexcept {
#ifdef _WIN32
    return std::pmr::new_delete_resource();
#else
    static MappedBulkMemory resource;
    return &resource;
#endif
}

} // namespace veltro
