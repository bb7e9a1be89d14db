/*
 * Small blocks come from per-size free lists first, then from the unused end of that size's
 * current slab, and a new slab is taken when neither can serve. Freed blocks go back on their
 * list, not to the heap. One mutex guards all sizes.
 */
#include "engine/slab.hpp"

#include <mutex>
#include <new>
#include <vector>

namespace engine::detail {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSlabs = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSlabs = false;
#else
constexpr bool kSlabs = true;
#endif
#else
constexpr bool kSlabs = true;
#endif

constexpr std::size_t kGrain = 16;
constexpr std::size_t kLargest = 1024;
constexpr std::size_t kSlabBytes = 64 * 1024;

// The link is written into the freed block itself, so free lists need no memory of their own; the
// 16-byte grain leaves room for it.
struct FreeCell {
    FreeCell* next;
};

struct Slabs {
    std::mutex mutex;
    FreeCell* free[kLargest / kGrain + 1] = {};
    char* cursor[kLargest / kGrain + 1] = {};
    char* limit[kLargest / kGrain + 1] = {};
    std::vector<void*> owned;
};

Slabs& slabs() {
    // Never destroyed: an object of a world held in a static may go after it would.
    static Slabs* s = new Slabs;
    return *s;
}

}  // namespace

void* slabAllocate(std::size_t size) {
    if (!kSlabs || size > kLargest) return ::operator new(size);
    // Rounds up to whole grains: 40 bytes give class 3, a 48-byte cell. slabFree must reach the
    // same class from its size.
    const std::size_t cls = (size + kGrain - 1) / kGrain;
    const std::size_t cell = cls * kGrain;
    Slabs& s = slabs();
    std::lock_guard lock(s.mutex);
    if (FreeCell* f = s.free[cls]) {
        s.free[cls] = f->next;
        return f;
    }
    // A tail too short for a cell is left unused: 48-byte cells fill 65520 of 65536 bytes.
    if (s.cursor[cls] + cell > s.limit[cls] || !s.cursor[cls]) {
        char* slab = static_cast<char*>(::operator new(kSlabBytes));
        s.owned.push_back(slab);
        s.cursor[cls] = slab;
        s.limit[cls] = slab + kSlabBytes;
    }
    void* p = s.cursor[cls];
    s.cursor[cls] += cell;
    return p;
}

void slabFree(void* p, std::size_t size) noexcept {
    if (!p) return;
    if (!kSlabs || size > kLargest) {
        ::operator delete(p);
        return;
    }
    const std::size_t cls = (size + kGrain - 1) / kGrain;
    Slabs& s = slabs();
    std::lock_guard lock(s.mutex);
    auto* f = static_cast<FreeCell*>(p);
    f->next = s.free[cls];
    s.free[cls] = f;
}

}  // namespace engine::detail
