// The undo history: every kind of step undone, redone, undone again and
// replaced by a new step, compared byte for byte with the store before and
// after; the unsaved mark; the history's bounds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "blocks/board.h"
#include "blocks/edits.h"
#include "blocks/history.h"
#include "blocks/reset.h"
#include "blocks/store.h"
#include "files/block_file.h"
#include "files/block_image.h"
#include "screen/views.h"
#include "temp_folder.h"

namespace {

// Everything a step may change.
struct Snapshot {
    BlockBank bank;
    Palette colours;
    char name_entry[sizeof EditorState::name_entry];
    char file_name[sizeof EditorState::file_name];
    Board layout;
};

Snapshot snapshot() {
    Snapshot s;
    s.bank = block_bank;
    s.colours = palette;
    std::memcpy(s.name_entry, editor.name_entry, sizeof s.name_entry);
    std::memcpy(s.file_name, editor.file_name, sizeof s.file_name);
    s.layout = board;
    return s;
}

// The first place where the store differs from `expected`; empty when none.
std::string store_difference(const Snapshot& expected) {
    for (int b = 0; b < BlocksInBank; ++b)
        for (int i = 0; i < CellsPerBlock; ++i)
            if (block_bank.blocks[b].cells[i] != expected.bank.blocks[b].cells[i])
                return "block " + std::to_string(b) + " column " + std::to_string(i / BlockSide) + " row " +
                       std::to_string(i % BlockSide) + ": " + std::to_string(block_bank.blocks[b].cells[i]) +
                       " instead of " + std::to_string(expected.bank.blocks[b].cells[i]);
    if (std::memcmp(&palette, &expected.colours, sizeof palette) != 0) return "the palette";
    if (std::strcmp(editor.name_entry, expected.name_entry) != 0) return "name_entry " + std::string(editor.name_entry);
    if (std::strcmp(editor.file_name, expected.file_name) != 0) return "file_name " + std::string(editor.file_name);
    for (int k = 0; k < PlacesOnBoard; ++k)
        if (board.places[k] != expected.layout.places[k])
            return "board place (" + std::to_string(k / BoardSide) + ", " + std::to_string(k % BoardSide) +
                   "): " + std::to_string(board.places[k]) + " instead of " + std::to_string(expected.layout.places[k]);
    return "";
}

void set_name(const char* stem) {
    std::snprintf(editor.name_entry, sizeof editor.name_entry, "%s", stem);
    std::snprintf(editor.file_name, sizeof editor.file_name, "%s.BLK", stem);
}

// A few cells painted in block b, as a stroke does.
void paint(int b, int first, int count, int16_t colour) {
    for (int i = 0; i < count; ++i) block_bank.blocks[b].cells[(first + 37 * i) % CellsPerBlock] = colour;
}

struct StepCase {
    const char* name;
    StepKind kind;
    std::function<void()> change; // between begin_step and end_step
    int shown_at_end;             // the block shown when the step ends
    int shown_block;              // what undo and redo must show
    uint8_t changed_blocks;
    bool palette_changed, name_changed;
    bool board_changed = false;
};

// A store with something in every block, a palette of its own and a name.
void varied_store() {
    reset_store();
    for (int b = 0; b < BlocksInBank; ++b)
        for (int i = 0; i < CellsPerBlock; ++i) block_bank.blocks[b].cells[i] = int16_t((i * (b + 3) / 7) % 16);
    palette.entries[5] = {11, 22, 33};
    set_name("FIRST");
    board_place(0, 0) = 1;
    board_place(9, 9) = 8;
}

// The file OTHER.BLK: block 3 all colour 9, palette entry 2 changed.
void write_other_file() {
    BlockBank bank{};
    for (int16_t& value : bank.blocks[3].cells) value = 9;
    Palette colours = default_palette;
    colours.entries[2] = {1, 2, 3};
    uint8_t image[BlockFileSize];
    encode_block_image(bank, colours, image);
    write_bytes("OTHER.BLK", std::vector<uint8_t>(image, image + BlockFileSize));
}

const std::vector<StepCase>& step_cases() {
    static const std::vector<StepCase> cases = {
        {"a stroke of a few cells", StepKind::Stroke, [] { paint(2, 5, 12, 14); }, 2, 2, 1 << 2, false, false},
        {"a stroke that repaints most of a block", StepKind::Stroke, [] { paint(4, 0, 800, 1); }, 4, 4, 1 << 4, false,
         false},
        {"a stroke across blocks, ending in block 6", StepKind::Stroke,
         [] {
             paint(1, 3, 5, 15);
             paint(6, 7, 9, 15);
         },
         6, 6, (1 << 1) | (1 << 6), false, false},
        {"a stroke whose shown block did not change", StepKind::Stroke, [] { paint(3, 0, 4, 15); }, 0, 3, 1 << 3, false,
         false},
        {"a colour level", StepKind::Level, [] { palette.entries[5].green = 60; }, 0, -1, 0, true, false},
        {"NEW FILE", StepKind::NewFile,
         [] {
             clear_bank();
             editor.name_entry[0] = 0;
         },
         0, 0, 0xff, false, false},
        {"LOAD FILE", StepKind::LoadFile,
         [] {
             set_name("OTHER");
             ASSERT_TRUE(load_block_file("OTHER.BLK"));
         },
         0, 0, 0xff, true, true},
        {"a recovery copy taken back", StepKind::Recovered,
         [] {
             for (int16_t& value : block_bank.blocks[7].cells) value = 3;
             palette.entries[0] = {63, 0, 0};
             set_name("RESCUED");
         },
         7, 7, 1 << 7, true, true},
        {"a fill", StepKind::Edit, [] { fill_cells(block_bank.blocks[0], 0, 0, 13); }, 0, 0, 1 << 0, false, false},
        {"a flip", StepKind::Edit, [] { flip_left_right(block_bank.blocks[5]); }, 5, 5, 1 << 5, false, false},
        {"a rotation", StepKind::Edit, [] { rotate_clockwise(block_bank.blocks[5]); }, 5, 5, 1 << 5, false, false},
        {"a shift", StepKind::Edit, [] { shift_block(block_bank.blocks[1], ShiftDirection::Up); }, 1, 1, 1 << 1, false,
         false},
        {"a clear", StepKind::Edit, [] { clear_block(block_bank.blocks[2]); }, 2, 2, 1 << 2, false, false},
        {"blocks put on the board and a place emptied", StepKind::Stroke,
         [] {
             board_place(3, 4) = 2;
             board_place(4, 4) = 2;
             board_place(9, 9) = EmptyPlace;
         },
         0, -1, 0, false, false, true},
        {"painting and a placement in one stroke", StepKind::Stroke,
         [] {
             paint(6, 1, 3, 2);
             board_place(5, 5) = 7;
         },
         6, 6, 1 << 6, false, false, true},
        {"NEW FILE with a board", StepKind::NewFile,
         [] {
             clear_bank();
             clear_board();
         },
         0, 0, 0xff, false, false, true},
    };
    return cases;
}

void expect_change(const HistoryChange& change, const StepCase& c, const char* what) {
    EXPECT_TRUE(change.done) << c.name << ", " << what;
    EXPECT_EQ(change.kind, c.kind) << c.name << ", " << what;
    EXPECT_EQ(change.shown_block, c.shown_block) << c.name << ", " << what;
    EXPECT_EQ(change.changed_blocks, c.changed_blocks) << c.name << ", " << what;
    EXPECT_EQ(change.palette_changed, c.palette_changed) << c.name << ", " << what;
    EXPECT_EQ(change.name_changed, c.name_changed) << c.name << ", " << what;
    EXPECT_EQ(change.board_changed, c.board_changed) << c.name << ", " << what;
}

class History : public ::testing::Test {
protected:
    void SetUp() override {
        varied_store();
        clear_history();
        write_other_file();
    }
    void TearDown() override {
        clear_history();
        reset_store();
    }
    TempFolder folder;
};

} // namespace

TEST_F(History, EveryKindOfStepUndoesRedoesAndGivesWayToANewStep) {
    for (const StepCase& c : step_cases()) {
        varied_store();
        clear_history();
        // An earlier step, so that undoing too far shows up.
        begin_step();
        paint(0, 1, 3, 12);
        ASSERT_TRUE(end_step(StepKind::Stroke, 0)) << c.name;
        const Snapshot first = snapshot();

        begin_step();
        c.change();
        ASSERT_TRUE(end_step(c.kind, c.shown_at_end)) << c.name;
        const Snapshot after = snapshot();

        // Only a LOAD or a recovery brings its name back; after any other
        // step the name stays as it is.
        auto check = [&](HistoryChange (*move)(), const Snapshot& target, const char* what) {
            Snapshot expected = target;
            if (!c.name_changed) {
                std::memcpy(expected.name_entry, editor.name_entry, sizeof expected.name_entry);
                std::memcpy(expected.file_name, editor.file_name, sizeof expected.file_name);
            }
            expect_change(move(), c, what);
            EXPECT_EQ(store_difference(expected), "") << c.name << ", " << what;
        };
        check(undo_step, first, "undo");
        check(redo_step, after, "redo");
        EXPECT_FALSE(redo_step().done) << c.name;
        check(undo_step, first, "undo after redo");

        // A new step after the undo: the undone step cannot come back.
        begin_step();
        paint(5, 2, 2, 7);
        ASSERT_TRUE(end_step(StepKind::Stroke, 5)) << c.name;
        EXPECT_FALSE(can_redo()) << c.name;
        EXPECT_TRUE(undo_step().done) << c.name;
        std::memcpy(editor.name_entry, first.name_entry, sizeof first.name_entry);
        EXPECT_EQ(store_difference(first), "") << c.name << ", the new step undone";
        EXPECT_TRUE(redo_step().done) << c.name;
        EXPECT_FALSE(redo_step().done) << c.name << ": the dropped step came back";
        EXPECT_TRUE(undo_step().done) << c.name;
        EXPECT_TRUE(undo_step().done) << c.name << ": the earlier step";
        varied_store();
        EXPECT_EQ(store_difference(snapshot()), "") << c.name << ", back at the start";
        EXPECT_FALSE(undo_step().done) << c.name;
    }
}

TEST_F(History, AChangeThatChangesNothingIsNoStep) {
    begin_step();
    EXPECT_FALSE(end_step(StepKind::Stroke, 0));
    begin_step();
    const int16_t kept = block_bank.blocks[2].cells[10];
    block_bank.blocks[2].cells[10] = int16_t(kept + 1);
    block_bank.blocks[2].cells[10] = kept;
    EXPECT_FALSE(fill_cells(block_bank.blocks[1], 0, 0, block_bank.blocks[1].cells[0]));
    EXPECT_FALSE(end_step(StepKind::Edit, 1));
    // A name changed by a step other than a LOAD is not part of it.
    begin_step();
    set_name("SAVED");
    EXPECT_FALSE(end_step(StepKind::Stroke, 0));
    EXPECT_FALSE(can_undo());
    EXPECT_FALSE(unsaved_changes());
    EXPECT_FALSE(end_step(StepKind::Stroke, 0)) << "no step open";
}

TEST_F(History, UndoInTheMiddleOfAStrokeTakesBackWhatWasPaintedSoFar) {
    const Snapshot start = snapshot();
    begin_step();
    paint(3, 0, 10, 1);
    HistoryChange change = undo_step();
    EXPECT_TRUE(change.done);
    EXPECT_EQ(change.changed_blocks, 1 << 3);
    EXPECT_EQ(store_difference(start), "");
    EXPECT_TRUE(step_open()) << "the painting that goes on is recorded";
    paint(3, 100, 4, 2);
    const Snapshot after = snapshot();
    EXPECT_TRUE(end_step(StepKind::Stroke, 3));
    EXPECT_FALSE(can_redo()) << "the first part of the stroke was dropped by the second";
    EXPECT_TRUE(undo_step().done);
    EXPECT_EQ(store_difference(start), "");
    EXPECT_TRUE(redo_step().done);
    EXPECT_EQ(store_difference(after), "");
}

TEST_F(History, TheUnsavedMarkFollowsThePosition) {
    EXPECT_FALSE(unsaved_changes()) << "the start-up state counts as saved";
    begin_step();
    paint(0, 0, 3, 1);
    end_step(StepKind::Stroke, 0);
    EXPECT_TRUE(unsaved_changes());
    undo_step();
    EXPECT_FALSE(unsaved_changes()) << "undone back to the start";
    redo_step();
    EXPECT_TRUE(unsaved_changes());
    mark_saved();
    EXPECT_FALSE(unsaved_changes());
    undo_step();
    EXPECT_TRUE(unsaved_changes()) << "before the save";
    redo_step();
    EXPECT_FALSE(unsaved_changes()) << "back at the save";

    // A second step, saved; undone and replaced by another: the saved
    // position has gone with the redo steps, and nothing matches it again.
    begin_step();
    paint(1, 0, 3, 2);
    end_step(StepKind::Stroke, 1);
    mark_saved();
    undo_step();
    begin_step();
    paint(2, 0, 3, 4);
    end_step(StepKind::Stroke, 2);
    EXPECT_TRUE(unsaved_changes());
    undo_step();
    EXPECT_TRUE(unsaved_changes());
    undo_step();
    EXPECT_TRUE(unsaved_changes());
    EXPECT_FALSE(can_undo());
    // Saving makes any position the saved one.
    mark_saved();
    EXPECT_FALSE(unsaved_changes());
    // A load over the same contents keeps no step, and is the saved state.
    begin_step();
    EXPECT_FALSE(end_step(StepKind::LoadFile, 0));
    EXPECT_FALSE(unsaved_changes());
}

namespace {

// The largest step there is: every cell of every block, the palette, the
// name and the board, each step telling its number.
void whole_store_step(int n) {
    begin_step();
    for (uint8_t& place : board.places) place = uint8_t(n % (BlocksInBank + 1));
    for (int b = 0; b < BlocksInBank; ++b)
        for (int16_t& value : block_bank.blocks[b].cells) value = int16_t(n);
    palette.entries[n % PaletteEntries].red = int16_t(n % 64);
    palette.entries[0].blue = int16_t(n % 64);
    char stem[9];
    std::snprintf(stem, sizeof stem, "S%d", n);
    set_name(stem);
    ASSERT_TRUE(end_step(StepKind::LoadFile, 0));
}

} // namespace

TEST_F(History, KeepsAtLeastAThousandOfTheLargestStepsInSixteenMegabytes) {
    std::vector<Snapshot> states; // states[n]: after step n
    states.push_back(snapshot());
    const int steps = 1300;
    for (int n = 1; n <= steps; ++n) {
        whole_store_step(n);
        states.push_back(snapshot());
        HistoryUsage usage = history_usage();
        ASSERT_LE(usage.reserved_bytes, HistoryMemoryLimit);
        ASSERT_LE(usage.step_bytes, usage.reserved_bytes);
        ASSERT_GE(usage.steps, std::min(n, HistoryStepsKept)) << "after step " << n;
    }
    HistoryUsage usage = history_usage();
    ASSERT_LT(usage.steps, steps) << "the oldest steps went";
    std::printf("[ history  ] %d of %d whole-store steps kept in %zu bytes of step data (%zu reserved)\n", usage.steps,
                steps, usage.step_bytes, usage.reserved_bytes);
    // Every kept step comes back exactly, newest first, then forward again.
    for (int k = 1; k <= usage.steps; ++k) {
        ASSERT_TRUE(undo_step().done) << k;
        ASSERT_EQ(store_difference(states[steps - k]), "") << "undo " << k;
    }
    EXPECT_FALSE(undo_step().done) << "more steps came back than were kept";
    for (int k = usage.steps - 1; k >= 0; --k) {
        ASSERT_TRUE(redo_step().done) << k;
        ASSERT_EQ(store_difference(states[steps - k]), "") << "redo to " << steps - k;
    }
}

TEST_F(History, ASavedPositionThatLeavesTheHistoryStaysUnsaved) {
    whole_store_step(1);
    mark_saved();
    // Steps until the first one goes: its end is then where undo stops, and
    // still the saved position.
    int n = 2;
    for (; history_usage().steps == n - 1; ++n) whole_store_step(n);
    int kept = history_usage().steps;
    for (int k = 0; k < kept; ++k) undo_step();
    EXPECT_FALSE(can_undo());
    EXPECT_FALSE(unsaved_changes()) << "undone back to the saved position at the history's start";
    for (int k = 0; k < kept; ++k) redo_step();
    // One more goes: the saved position has left the history.
    whole_store_step(n);
    while (can_undo()) undo_step();
    EXPECT_TRUE(unsaved_changes());
}

TEST_F(History, MemoryAfterTenThousandStrokes) {
    // Strokes as a user paints them: a short line of cells in the shown
    // block, the block changing now and then.
    for (int n = 0; n < 10000; ++n) {
        int b = (n / 50) % BlocksInBank;
        begin_step();
        // Each of 30 strokes in a row has its own row; the colour changes
        // after them, so every stroke changes cells.
        int column = n % BlockSide, row = (n * 7) % BlockSide;
        for (int i = 0; i < 12; ++i)
            block_bank.blocks[b].cells[BlockSide * ((column + i) % BlockSide) + row] = int16_t(1 + (n / 30) % 15);
        ASSERT_TRUE(end_step(StepKind::Stroke, b)) << n;
    }
    HistoryUsage usage = history_usage();
    EXPECT_EQ(usage.steps, 10000);
    EXPECT_LE(usage.reserved_bytes, HistoryMemoryLimit);
    std::printf(
        "[ history  ] 10,000 strokes of 12 cells: %d steps kept, %zu bytes of step data, %zu bytes of step "
        "table in use\n",
        usage.steps, usage.step_bytes, size_t(usage.steps) * 24);

    // Strokes that repaint most of a block each: the bound takes over.
    clear_history();
    for (int n = 0; n < 10000; ++n) {
        begin_step();
        for (int i = 0; i < 600; ++i) block_bank.blocks[n % BlocksInBank].cells[i] = int16_t(n % 16);
        end_step(StepKind::Stroke, n % BlocksInBank);
    }
    usage = history_usage();
    EXPECT_GE(usage.steps, HistoryStepsKept);
    EXPECT_LT(usage.steps, 10000);
    EXPECT_LE(usage.reserved_bytes, HistoryMemoryLimit);
    std::printf("[ history  ] 10,000 strokes of 600 cells: %d steps kept, %zu bytes of step data\n", usage.steps,
                usage.step_bytes);
}

TEST_F(History, TheStepTableBoundsTinySteps) {
    // Steps of one cell each: the table of steps, not the data, is what fills.
    for (int n = 0; n < 40000; ++n) {
        begin_step();
        block_bank.blocks[0].cells[0] = int16_t(n % 2 ? 1 : 2);
        end_step(StepKind::Stroke, 0);
    }
    HistoryUsage usage = history_usage();
    EXPECT_GE(usage.steps, HistoryStepsKept);
    EXPECT_LT(usage.steps, 40000);
    int undone = 0;
    while (undo_step().done) ++undone;
    EXPECT_EQ(undone, usage.steps);
    EXPECT_EQ(block_bank.blocks[0].cells[0], usage.steps % 2 ? 2 : 1) << "the cell as the oldest kept step found it";
}

namespace {

void* no_memory(size_t) { return nullptr; }
void* at_most_four_megabytes(size_t bytes) { return bytes <= (size_t(4) << 20) ? std::malloc(bytes) : nullptr; }

// The history asking for its memory through `allocate` for one test.
struct HistoryMemoryFrom {
    explicit HistoryMemoryFrom(void* (*allocate)(size_t)) { set_history_allocator(allocate); }
    ~HistoryMemoryFrom() { set_history_allocator(nullptr); }
};

} // namespace

TEST_F(History, WithoutMemoryUndoIsOffAndSaidOnceAndChangesStayUnsaved) {
    HistoryMemoryFrom none(no_memory);
    mark_saved();
    EXPECT_TRUE(undo_available()) << "nothing asked for yet";
    EXPECT_EQ(take_history_notice(), nullptr);
    for (int stroke = 0; stroke < 3; ++stroke) {
        begin_step();
        paint(stroke, 5, 10, int16_t(7 + stroke));
        EXPECT_FALSE(end_step(StepKind::Stroke, stroke)) << "stroke " << stroke;
    }
    Snapshot painted = snapshot();
    EXPECT_FALSE(undo_available());
    EXPECT_FALSE(can_undo());
    EXPECT_FALSE(undo_step().done);
    EXPECT_FALSE(redo_step().done);
    EXPECT_EQ(store_difference(painted), "") << "undo and redo change nothing";
    EXPECT_TRUE(unsaved_changes());
    mark_saved();
    EXPECT_FALSE(unsaved_changes());
    begin_step();
    paint(3, 0, 1, 9);
    end_step(StepKind::Stroke, 3);
    EXPECT_TRUE(unsaved_changes()) << "a change after the save, kept as no step";
    // Said once, however many changes follow.
    const char* notice = take_history_notice();
    ASSERT_NE(notice, nullptr);
    EXPECT_STREQ(notice, "undo is off: there is no memory for its history");
    EXPECT_EQ(take_history_notice(), nullptr);
}

TEST_F(History, LessMemoryThanWantedGivesASmallerHistory) {
    HistoryMemoryFrom four_megabytes(at_most_four_megabytes);
    Snapshot before = snapshot();
    begin_step();
    paint(1, 0, 40, 3);
    ASSERT_TRUE(end_step(StepKind::Stroke, 1));
    EXPECT_TRUE(undo_available());
    EXPECT_EQ(history_usage().reserved_bytes, size_t(4) << 20);
    EXPECT_TRUE(undo_step().done);
    EXPECT_EQ(store_difference(before), "");
    EXPECT_EQ(take_history_notice(), nullptr);
}
