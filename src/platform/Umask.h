#pragma once

namespace veltro {

// The process's file-creation mask (0 on Windows). Read without changing it, so other threads
// creating files meanwhile are not affected.
unsigned processUmask();

} // namespace veltro
