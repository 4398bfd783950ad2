// A long run of random painting and picking: after start-up the editor
// allocates nothing and its memory stays flat.
#include "tests/fixture.h"

#include <cstdio>
#include <cstdlib>
#include <random>

#include "blocks/history.h"
#include "tests/allocation_hook.h"
#include "ui/event_poll.h"

namespace {

long resident_pages() {
    long size = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &size, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident;
}

TEST_F(StartedEditor, AMillionPollsAllocateNothingAndKeepMemoryFlat) {
    constexpr long Polls = 1'000'000;
    std::mt19937 random(20261220);
    // Points over the grid, the colour bar, the block column and outside
    // every region; the button held about three polls in four.
    auto queue_batch = [&] {
        for (size_t i = 0; i < ScriptCapacity; ++i) {
            int16_t x, y;
            switch (random() % 4) {
            case 0: x = int16_t(random() % 640), y = int16_t(352 + random() % 79); break;
            case 1: x = int16_t(311 + random() % 30), y = int16_t(31 + random() % 248); break;
            case 2: x = int16_t(random() % 640), y = int16_t(random() % 480); break;
            default: x = int16_t(random() % 300), y = int16_t(random() % 300); break;
            }
            // Keep away from the prompts: the boxes and the menu ask for keys.
            bool prompt = (x >= 41 && x <= 56 && y >= 302 && y <= 348) ||
                          (x >= 432 && x <= 519 && y >= 128 && y <= 239);
            script_pointer(x, y, !prompt && random() % 4 != 0);
        }
    };
    queue_batch();
    // The first tenth touches the static buffers (the flood fill's stack and
    // map) for the first time; memory is measured over the rest.
    long pages_before = 0;
    long polls = 0, stops = 0;
    count_allocations(true);
    while (polls < Polls) {
        if (polls == Polls / 10) pages_before = resident_pages();
        if (script_pointers_left() == 0) {
            count_allocations(false); // the random generator and the queue belong to the test
            queue_batch();
            count_allocations(true);
        }
        stops += handle_event() == 0;
        ++polls;
    }
    count_allocations(false);
    long pages_after = resident_pages();

    EXPECT_EQ(allocations_counted(), 0) << "allocations while polling";
    EXPECT_EQ(stops, 0);
    // A leak of even one small block per poll would add tens of megabytes;
    // the margin is for pages of static buffers touched for the first time.
    // The undo history's one allocation (at most 16 MiB) is filled page by
    // page as strokes are kept, its data ring advancing even while the
    // oldest steps go; those pages are allowed as well.
    long history_pages = long(history_usage().reserved_bytes / 4096);
    EXPECT_LE(pages_after - pages_before, 64 + history_pages)
        << "resident pages grew from " << pages_before << " to " << pages_after << "; the history holds "
        << history_usage().reserved_bytes << " bytes";
    for (const Block& block : block_bank.blocks)
        for (int16_t cell : block.cells) ASSERT_TRUE(cell >= 0 && cell <= 15);
    std::printf("soak: %ld polls, %ld allocations, resident %ld -> %ld pages\n", polls, allocations_counted(),
                pages_before, pages_after);
}

} // namespace
