#pragma once
// Size-class slabs for scene objects and components: those made together lie together, so
// a pass over thousands of them reads memory in order instead of hopping over the heap.
// Sizes up to 1 KiB, in steps of 16, each with its own free list; slabs are kept for the
// run. Builds with the address sanitizer use the plain heap, which it watches.

#include <cstddef>

namespace engine::detail {

void* slabAllocate(std::size_t size);
void slabFree(void* p, std::size_t size) noexcept;

}  // namespace engine::detail
