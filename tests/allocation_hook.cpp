#include "tests/allocation_hook.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Plain atomic values (another thread may allocate meanwhile): the
// replaced operator new must allocate nothing itself.
std::atomic<bool> counting{false};
std::atomic<long> counted{0};
std::atomic<long> countdown{0}; // the allocation that fails; 0: none
std::atomic<bool> failing_on{false};
std::atomic<long> made{0}, failed{0};

bool this_one_fails() {
    if (countdown.load(std::memory_order_relaxed) == 0) return false;
    long number = ++made;
    long nth = countdown.load();
    if (number == nth || (number > nth && failing_on.load())) {
        ++failed;
        return true;
    }
    return false;
}

} // namespace

void count_allocations(bool on) { counting = on; }
long allocations_counted() { return counted.load(); }

void fail_allocation(long nth, bool from_then_on) {
    countdown = 0;
    made = failed = 0;
    failing_on = from_then_on;
    countdown = nth;
}

long allocations_made() { return made.load(); }
long allocations_failed() { return failed.load(); }

// The library's nothrow forms come here through these; the aligned forms
// are left as they are (nothing under test uses them).
void* operator new(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) counted.fetch_add(1, std::memory_order_relaxed);
    if (this_one_fails()) throw std::bad_alloc();
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
