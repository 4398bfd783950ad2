// A fixed ring of queued items, oldest first: the backends' queues of
// pointer samples and key codes. It holds Capacity items and allocates
// nothing; a push into a full ring is refused.
#pragma once

#include <cstddef>

template <typename T, size_t Capacity>
struct Ring {
    T items[Capacity];
    size_t head = 0, count = 0; // the oldest item, and how many are queued

    static constexpr size_t capacity() { return Capacity; }
    bool empty() const { return count == 0; }
    bool full() const { return count == Capacity; }
    // Room for `n` more items.
    bool has_room(size_t n) const { return Capacity - count >= n; }

    // False, and nothing queued, when the ring is full.
    bool push(const T& item) {
        if (full()) return false;
        items[(head + count) % Capacity] = item;
        ++count;
        return true;
    }
    // The oldest item, taken out; only when not empty.
    T pop() {
        T item = items[head];
        head = (head + 1) % Capacity;
        --count;
        return item;
    }
    // The oldest item, in place; only when not empty.
    T& oldest() { return items[head]; }
    // The newest item, in place; only when not empty.
    T& newest() { return items[(head + count - 1) % Capacity]; }
    void clear() { head = count = 0; }
};
