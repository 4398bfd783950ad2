// The page's recovery writer (recovery/recovery_writer_polled.cpp), which the
// page's build takes instead of the desktop's thread, built here into a
// program of its own on the scripted devices: a write that fails is tried
// again by the poll after the retry time with no further change, and the
// poll asks its wait to end for that.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "blocks/store.h"
#include "devices/scripted/script.h"
#include "files/block_image.h"
#include "files/file_save.h"
#include "recovery/recovery.h"
#include "recovery/recovery_writer.h"
#include "recovery_fixture.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

int writes_to_fail = 0;

ssize_t failing_write(int fd, const void* data, size_t length) {
    if (writes_to_fail > 0) {
        --writes_to_fail;
        errno = ENOSPC;
        return -1;
    }
    return ::write(fd, data, length);
}

// The copy on disk, as a numbered store; 0 when there is none or another.
int copy_on_disk(const fs::path& recovery) {
    for (const auto& name : names_in(recovery)) {
        if (name.size() < 5 || name.substr(name.size() - 4) != ".BLK") continue;
        std::vector<uint8_t> image = read_bytes((recovery / name).string());
        BlockBank bank, expected;
        Palette colours, expected_colours;
        decode_block_image(image.data(), image.size(), bank, colours);
        for (int n = 1; n < 10; ++n) {
            numbered_store(n, expected, expected_colours);
            if (image.size() == BlockFileSize && same_store(bank, colours, expected, expected_colours)) return n;
        }
    }
    return 0;
}

} // namespace

TEST(PolledRecoveryWriter, AFailedWriteIsTriedAgainByThePollAfterTheRetryTime) {
    TempFolder folder;
    fs::path state = folder.path() / "state";
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    fs::path recovery = state / "tamsel" / "recovery";
    ASSERT_TRUE(start_recovery());
    start_recovery_writer();
    set_file_writer(failing_write);

    BlockBank bank;
    Palette colours;
    numbered_store(3, bank, colours);
    writes_to_fail = 1;
    testing::internal::CaptureStderr();
    auto begun = std::chrono::steady_clock::now();
    hand_recovery_state(bank, colours, Board{}, "PAGE.BLK", true);
    recovery_writer_tick(); // the first write is due at once, and fails
    EXPECT_FALSE(recovery_copy_written());
    EXPECT_EQ(copy_on_disk(recovery), 0);
    EXPECT_GT(script_wake_within(), RecoveryRetryMs - 100);
    EXPECT_LE(script_wake_within(), RecoveryRetryMs + 1) << "the poll is not woken for the retry";

    // The polls go on with nothing new handed over.
    double seconds = 0;
    while (copy_on_disk(recovery) == 0 && seconds < 4) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        recovery_writer_tick();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    }
    EXPECT_EQ(copy_on_disk(recovery), 3) << "no copy " << seconds << " s after a failed write";
    EXPECT_GE(seconds, RecoveryRetryMs / 1000.0 - 0.05);
    EXPECT_LE(seconds, RecoveryRetryMs / 1000.0 + 0.5);
    EXPECT_TRUE(recovery_copy_written());
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("tamsel: no recovery copy: cannot write"), 0u) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "said once: " << said;

    // A new change after a failure is written in its own time, not the retry's.
    writes_to_fail = 1;
    numbered_store(4, bank, colours);
    hand_recovery_state(bank, colours, Board{}, "PAGE.BLK", true);
    std::this_thread::sleep_for(std::chrono::milliseconds(RecoveryWriteGapMs + 50));
    recovery_writer_tick(); // fails
    numbered_store(5, bank, colours);
    hand_recovery_state(bank, colours, Board{}, "PAGE.BLK", true);
    std::this_thread::sleep_for(std::chrono::milliseconds(RecoveryWriteGapMs + 50));
    recovery_writer_tick();
    EXPECT_EQ(copy_on_disk(recovery), 5);

    set_file_writer(nullptr);
    stop_recovery_writer();
    end_recovery();
    ::unsetenv("XDG_STATE_HOME");
}
