// The test program's own operator new (it replaces the global one): it can
// count the allocations made while a test watches, and make one fail on
// purpose, as when memory runs out, by throwing std::bad_alloc.
#pragma once

// While on, every allocation is counted.
void count_allocations(bool on);
long allocations_counted();

// From now on, the `nth` allocation (1 for the next one) throws, and with
// `from_then_on` every one after it too; 0 disarms (then nothing fails).
void fail_allocation(long nth, bool from_then_on);

// How many allocations were made and how many were made to fail since the
// last `fail_allocation`.
long allocations_made();
long allocations_failed();
