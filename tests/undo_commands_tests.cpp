// Undo and redo through the poll: every kind of step, each undone, redone,
// undone after a redo and followed by a new step after an undo, compared
// with the store before and after the step byte for byte and with the
// screen that a fresh editor shows for the same state, pixel for pixel;
// what is no step; the unsaved mark in the title.
#include "tests/fixture.h"
#include "tests/temp_folder.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "blocks/history.h"
#include "devices/input.h"
#include "files/block_file.h"
#include "screen/layout.h"
#include "ui/event_poll.h"
#include "ui/file_commands.h"
#include "ui/picks.h"

namespace {

constexpr int MenuX = 470;
constexpr int NewY = 135, SaveY = 165, LoadY = 200;
constexpr int IdleX = 600, IdleY = 460; // outside every region

void poll(int x, int y, bool left) {
    script_pointer(int16_t(x), int16_t(y), left);
    handle_event();
}

// Presses and releases at (x, y), typing `keys` into the prompt it opens.
void click(int x, int y, const char* keys = "") {
    script_keys(keys);
    poll(x, y, true);
    poll(x, y, false);
    EXPECT_EQ(script_keys_left(), 0u) << "every queued key is used";
}

void pick_colour_at(int colour) { click(colour * SwatchWidth + 20, 400); }
void pick_block_at(int block) { click(320, ThumbnailTop + BlockFramePitch * block + 5); }

// A stroke from the first point to the last, the button held throughout.
void stroke(std::initializer_list<std::pair<int, int>> points) {
    for (auto [x, y] : points) poll(x, y, true);
    auto [x, y] = *(points.end() - 1);
    poll(x, y, false);
}

void key(int16_t code, uint8_t modifiers) {
    script_command_key(code, modifiers);
    poll(IdleX, IdleY, false);
}
void undo() { key('z', ModifierCtrl); }
void redo() { key('y', ModifierCtrl); }

struct State {
    BlockBank bank;
    Palette colours;
    int16_t block, colour;
    std::vector<uint8_t> pixels;
};

State take_state() {
    State s{block_bank, palette, editor.current_block, editor.current_colour, {}};
    // The display palette after the picture, compared with it.
    s.pixels.resize(sizeof surface.pixels + sizeof surface.levels);
    std::memcpy(s.pixels.data(), surface.pixels, sizeof surface.pixels);
    std::memcpy(s.pixels.data() + sizeof surface.pixels, surface.levels, sizeof surface.levels);
    return s;
}

bool in_rect(int x, int y, const PixelRect& r) { return x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2; }

// Left out of the comparison: the Row/Col readout (it follows the pointer),
// the FileField (a LOAD shows its own name) and the PromptArea (a prompt
// leaves its caret's lowest rows); all three are the same however the state
// was reached and are checked apart where they matter.
bool compared(int x, int y) {
    if (y < 16 && x >= 8 * (ReadoutAt.column - 1)) return false;
    if (y >= 16 * (FileBracketsAt.row - 1) && y < 16 * FileBracketsAt.row && x >= 8 * (FileBracketsAt.column - 1))
        return false;
    return !in_rect(x, y, PromptArea);
}

// The screen a fresh editor shows for `s`: started, its colour picked, the
// blocks and palette read by LOAD FILE, its block picked.
std::vector<uint8_t> fresh_screen(const State& s) {
    block_bank = s.bank;
    palette = s.colours;
    EXPECT_TRUE(save_block_file("REF.BLK"));
    reset_program();
    init_screen();
    pick_colour_at(s.colour);
    load_named_file("REF.BLK");
    pick_block_at(s.block);
    return take_state().pixels;
}

::testing::AssertionResult same_store(const State& a, const State& b) {
    if (std::memcmp(&a.bank, &b.bank, sizeof a.bank) != 0) return ::testing::AssertionFailure() << "blocks differ";
    if (std::memcmp(&a.colours, &b.colours, sizeof a.colours) != 0)
        return ::testing::AssertionFailure() << "palettes differ";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult same_screen(const std::vector<uint8_t>& seen, const std::vector<uint8_t>& fresh) {
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x) {
            size_t i = size_t(y) * ScreenWidth + x;
            if (compared(x, y) && seen[i] != fresh[i])
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << int(seen[i])
                                                     << ", a fresh editor shows " << int(fresh[i]);
        }
    for (size_t i = size_t(ScreenWidth) * ScreenHeight; i < seen.size(); ++i)
        if (seen[i] != fresh[i])
            return ::testing::AssertionFailure() << "display palette value " << i - size_t(ScreenWidth) * ScreenHeight
                                                 << " is " << int(seen[i]) << ", a fresh editor has " << int(fresh[i]);
    return ::testing::AssertionSuccess();
}

class Undo : public StartedEditor {
protected:
    TempFolder folder;
};

// Work before the step: cells in blocks 0 and 2, a file FOREST.BLK that
// differs from it in blocks and palette, and colour 4 current.
void earlier_work() {
    BlockBank bank{};
    for (int b = 0; b < BlocksInBank; ++b)
        for (int i = 0; i < CellsPerBlock; ++i) bank.blocks[b].cells[i] = int16_t((i / 7 + b) % 16);
    BlockBank kept = block_bank;
    Palette kept_colours = palette;
    block_bank = bank;
    palette.entries[3] = {10, 20, 30};
    ASSERT_TRUE(save_block_file("FOREST.BLK"));
    block_bank = kept;
    palette = kept_colours;

    pick_colour_at(5);
    stroke({{5, 5}, {15, 5}});
    pick_block_at(2);
    stroke({{100, 100}});
    pick_block_at(0);
    pick_colour_at(4);
}

struct StepCase {
    const char* name;
    std::function<void()> step;
    int shown_block; // the block shown after undo and redo
};

const StepCase step_cases[] = {
    {"stroke",
     [] {
         stroke({{25, 25}, {35, 25}, {45, 35}, {145, 285}});
     },
     0},
    {"stroke across blocks",
     [] {
         // Down in block 0, through frame 3 of the BlockColumn, back in the grid.
         stroke({{55, 55}, {65, 55}, {320, ThumbnailTop + 3 * BlockFramePitch + 5}, {75, 75}, {85, 75}});
     },
     3},
    {"level", [] { click(45, 305, "40\r"); }, 0},
    {"NEW FILE", [] { click(MenuX, NewY); }, 0},
    {"LOAD FILE", [] { click(MenuX, LoadY, "FOREST\r"); }, 0},
};

// What follows the step, and which of the states it should end in.
enum class Ends { Before, After, BeforeAndNewStroke };
struct Sequence {
    const char* name;
    std::function<void()> run;
    Ends ends;
};

const Sequence sequences[] = {
    {"undo", [] { undo(); }, Ends::Before},
    {"redo",
     [] {
         undo();
         redo();
     },
     Ends::After},
    {"undo after redo",
     [] {
         undo();
         redo();
         undo();
     },
     Ends::Before},
    {"new step after undo",
     [] {
         undo();
         stroke({{285, 5}});
         redo(); // nothing: the new step dropped the redo
     },
     Ends::BeforeAndNewStroke},
};

TEST_F(Undo, EveryStepUndoneAndRedoneGivesTheStoreAndTheScreenBack) {
    for (const StepCase& c : step_cases)
        for (const Sequence& s : sequences) {
            SCOPED_TRACE(std::string(c.name) + ", " + s.name);
            reset_program();
            init_screen();
            earlier_work();
            State before = take_state();
            c.step();
            State after = take_state();
            ASSERT_FALSE(same_store(before, after)) << "the step changed nothing";
            s.run();
            State seen = take_state();

            State expected = s.ends == Ends::After ? after : before;
            if (s.ends == Ends::BeforeAndNewStroke) {
                expected.bank.blocks[c.shown_block].cells[BlockSide * 28 + 0] = before.colour;
                EXPECT_FALSE(can_redo());
            }
            EXPECT_TRUE(same_store(seen, expected));
            EXPECT_EQ(seen.block, c.shown_block) << "the block the step changed is shown";
            EXPECT_EQ(seen.colour, before.colour) << "undo leaves the current colour";
            // The FileField: unchanged but by a LOAD, which shows its file again when redone.
            std::string field = text_at(FileBracketsAt.row, FileNameAt.column, 10);
            bool loaded = std::string(c.name) == "LOAD FILE" && s.ends == Ends::After;
            bool blank = std::string(c.name) == "NEW FILE" || !loaded;
            EXPECT_EQ(field, loaded ? "FOREST.BLK" : blank ? "          " : field);

            expected.block = seen.block;
            expected.colour = seen.colour;
            EXPECT_TRUE(same_screen(seen.pixels, fresh_screen(expected)));
        }
}

TEST_F(Undo, PicksSavesAndFailedLoadsAreNoSteps) {
    pick_colour_at(7);
    stroke({{5, 5}});
    pick_colour_at(9);
    pick_block_at(5);
    click(MenuX, SaveY, "ONE\r");
    click(MenuX, LoadY, "MISSING\r");
    click(45, 305, "0\r"); // red of colour 9 is 0 already: no change
    EXPECT_EQ(history_usage().undo_steps, 1);
    undo();
    EXPECT_EQ(block_cell(0, 0, 0), 0);
    EXPECT_EQ(editor.current_block, 0) << "the stroke's block is shown again";
    EXPECT_EQ(text_at(BlockNumberAt.row, BlockNumberAt.column, 1), "1");
    EXPECT_FALSE(can_undo());
}

TEST_F(Undo, NoStepMeansNothingChanges) {
    State before = take_state();
    undo();
    redo();
    key('z', ModifierCtrl | ModifierShift);
    EXPECT_TRUE(same_store(before, take_state()));
}

TEST_F(Undo, ShiftCtrlZRedoes) {
    pick_colour_at(7);
    stroke({{5, 5}});
    undo();
    EXPECT_EQ(block_cell(0, 0, 0), 0);
    key('z', ModifierCtrl | ModifierShift);
    EXPECT_EQ(block_cell(0, 0, 0), editor.current_colour);
}

TEST_F(Undo, TheTitleShowsTheNameAndTheUnsavedMark) {
    struct Case {
        const char* what;
        std::function<void()> act;
        const char* title;
    } cases[] = {
        {"start", [] { pick_colour_at(7); }, "Tamsel"},
        {"painting, button still down", [] { poll(5, 5, true); }, "*Tamsel"},
        {"released", [] { poll(5, 5, false); }, "*Tamsel"},
        {"undone back to the start", [] { undo(); }, "Tamsel"},
        {"redone", [] { redo(); }, "*Tamsel"},
        {"saved", [] { click(MenuX, SaveY, "FOREST\r"); }, "Tamsel - FOREST.BLK"},
        {"a level", [] { click(45, 305, "9\r"); }, "*Tamsel - FOREST.BLK"},
        {"undone back to the save", [] { undo(); }, "Tamsel - FOREST.BLK"},
        {"undone past the save", [] { undo(); }, "*Tamsel - FOREST.BLK"},
        {"loaded", [] { click(MenuX, LoadY, "FOREST\r"); }, "Tamsel - FOREST.BLK"},
        {"NEW FILE", [] { click(MenuX, NewY); }, "*Tamsel"},
        {"a failed LOAD", [] { click(MenuX, LoadY, "NOPE\r"); }, "*Tamsel"},
    };
    for (const Case& c : cases) {
        c.act();
        poll(IdleX, IdleY, false);
        EXPECT_STREQ(script_title(), c.title) << c.what;
    }
}

} // namespace

namespace {
void* no_memory(size_t) { return nullptr; }
} // namespace

// Without memory for the history, Ctrl+Z and Ctrl+Y change neither the
// store nor the screen, and standard error says once that undo is off.
TEST_F(Undo, WithoutMemoryForTheHistoryUndoDoesNothingAndIsSaidOnce) {
    set_history_allocator(no_memory);
    ::testing::internal::CaptureStderr();
    pick_colour_at(7);
    stroke({{5, 5}, {40, 40}});
    stroke({{100, 60}});
    poll(IdleX, IdleY, false); // the pointer where the keys leave it
    State painted = take_state();
    undo();
    redo();
    undo();
    State after = take_state();
    std::string said = ::testing::internal::GetCapturedStderr();
    set_history_allocator(nullptr);
    EXPECT_TRUE(same_store(painted, after));
    EXPECT_TRUE(same_screen(after.pixels, painted.pixels)) << "the screen stays as it is";
    EXPECT_EQ(said, "tamsel: undo is off: there is no memory for its history\n");
    EXPECT_NE(block_cell(0, 0, 0), 0) << "the painting stays";
}
