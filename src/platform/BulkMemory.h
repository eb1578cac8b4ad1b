#pragma once

#include <cstddef>
#include <memory_resource>

namespace veltro {

// Memory for large blocks that are filled once and dropped whole, such as the entries and
// texts of a loaded string table. Blocks of a few megabytes and more are mapped on their own
// and offered to the system as huge pages, so filling one costs a handful of page faults
// instead of thousands; smaller ones come from the ordinary heap. Thread-safe.
std::pmr::memory_resource* bulkMemory() noexcept;

// Offers the memory of a large buffer that is about to be filled to the system as huge pages,
// so filling it costs a handful of page faults instead of one per 4 KB. Only advice; call it
// before the buffer is first touched.
void preferHugePages(void* address, std::size_t bytes) noexcept;

} // namespace veltro
