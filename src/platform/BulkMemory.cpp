/*
 * Supplies the memory resource behind bulkMemory(). On POSIX, blocks of 4 MB or more with at most
 * page alignment get their own anonymous mapping and a huge-page hint. All other blocks, and all
 * blocks on Windows, come from the ordinary new/delete resource. Deallocation repeats the same
 * size and alignment test, so each block must be freed with the size and alignment it was
 * allocated with.
 */
#include "platform/BulkMemory.h"

#include <cstddef>
#include <cstdint>
#include <new>

#ifndef _WIN32
#include <sys/mman.h>
#endif

namespace veltro {
namespace {

#ifndef _WIN32
class MappedBulkMemory final : public std::pmr::memory_resource {
    // For example, 8 MB at alignment 16 is mapped, while 1 MB goes to the heap.
    static constexpr std::size_t kMapped = std::size_t{4} << 20;
    static constexpr std::size_t kPageAlignment = 4096;

    static bool mapped(std::size_t bytes, std::size_t alignment) noexcept {
        return bytes >= kMapped && alignment <= kPageAlignment;
    }

    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        if (!mapped(bytes, alignment)) return std::pmr::new_delete_resource()->allocate(bytes, alignment);
        void* at = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // A failed mapping is reported as bad_alloc, as memory_resource callers expect.
        if (at == MAP_FAILED) throw std::bad_alloc();
        preferHugePages(at, bytes);
        return at;
    }

    void do_deallocate(void* at, std::size_t bytes, std::size_t alignment) override {
        if (!mapped(bytes, alignment)) {
            std::pmr::new_delete_resource()->deallocate(at, bytes, alignment);
            return;
        }
        ::munmap(at, bytes);
    }

    // Compared by identity: only this one static instance can free what it handed out.
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};
#endif

} // namespace

void preferHugePages([[maybe_unused]] void* address, [[maybe_unused]] std::size_t bytes) noexcept {
#if !defined(_WIN32) && defined(MADV_HUGEPAGE)
    // madvise wants a page-aligned start; the pages around a heap block's edges are left as they are.
    constexpr std::uintptr_t kPage = 4096;
    // Rounds the start up and the end down to whole pages; e.g. address 0x1010 with 0x3000 bytes
    // advises only 0x2000 to 0x4000.
    const auto begin = (reinterpret_cast<std::uintptr_t>(address) + kPage - 1) & ~(kPage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(address) + bytes) & ~(kPage - 1);
    // Without huge pages the memory works as well, only with more faults.
    if (end > begin) (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

std::pmr::memory_resource* bulkMemory() noexcept {
#ifdef _WIN32
    return std::pmr::new_delete_resource();
#else
    // A function-local static is built once, thread-safely, and lives until the program exits.
    static MappedBulkMemory resource;
    return &resource;
#endif
}

} // namespace veltro
