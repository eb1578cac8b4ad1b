#pragma once

namespace veltro {

// Asks for the memory at `address` to be brought into the cache ahead of its use: walks over
// big tables touch one scattered place per entry and would otherwise wait on each in turn.
// Only a hint; any address may be given.
inline void prefetch(const void* address) noexcept {
#if defined(__GNUC__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

} // namespace veltro
