#include "blocks/history.h"

#include <cstdlib>
#include <cstring>

#include "blocks/board.h"
#include "blocks/store.h"

// The history lives in one allocation of at most HistoryMemoryLimit bytes,
// made at its first use: a table of steps, oldest first in a ring, and the
// steps' data in a ring of bytes after it. Linux hands out the pages only as
// they are first written, so the history costs what its steps fill; once the
// data ring is full the oldest steps make room for new ones and the memory
// stays where it is. A step's data are the values on the other side of the
// step, in parts:
//   the palette (when it changed): the 16 entries as the Palette struct;
//   the name (LoadFile and Recovered steps): name_entry then file_name,
//     before the step and after it (the name also changes outside steps,
//     by SAVE FILE, so it is set rather than swapped);
//   the board (when a place changed): its 100 places as the Board struct;
//   each changed block, lowest first: block number, form, cell count (4
//   bytes), then either the whole block (when at least half of it changed)
//   or a (cell index, value) pair of 16-bit values per changed cell.
// The largest step (every block, the palette, the name and the board) takes
// 14,672 bytes, so the 15.25 MiB of data room hold at least 1,089 of even
// those.

namespace {

constexpr int StepTableSize = 32768; // the most steps kept, however small they are

struct StepRecord {
    uint64_t id;           // the position after this step; ids grow from old to new steps
    uint32_t offset, size; // where its data are in the data ring
    StepKind kind;
    int8_t shown_block;     // the block an undo or a redo shows, -1 for none
    uint8_t changed_blocks; // bit b: block b changed
    uint8_t parts;          // PalettePart, NamePart, BoardPart
};

constexpr uint8_t PalettePart = 1, NamePart = 2, BoardPart = 4;
constexpr uint8_t CellsForm = 0, WholeForm = 1;
constexpr size_t BlockPartHeader = 4, CellPairBytes = 4;
constexpr size_t NameBytes = sizeof EditorState::name_entry + sizeof EditorState::file_name;
// From this many changed cells on, the whole block is smaller than the pairs.
constexpr int WholeBlockFrom = int(sizeof(Block) / CellPairBytes);

struct History {
    void* (*allocate)(size_t) = std::malloc; // how the memory is asked for (tests fail it)
    void* memory = nullptr;                  // the one allocation: the table, then the data ring
    size_t memory_bytes = 0;                 // its size
    bool out_of_memory = false;              // none could be had: undo is off for the run
    bool notice_taken = false;               // that undo is off was handed to be said
    StepRecord* table = nullptr;
    uint8_t* data = nullptr;
    size_t data_capacity = 0;
    int first = 0;   // table index of the oldest step
    int count = 0;   // steps kept
    int applied = 0; // the oldest `applied` steps are done; the rest are for redo
    uint64_t next_id = 1;
    uint64_t base_id = 0;  // the position with no step done
    uint64_t saved_id = 0; // the position at the last save or load
    bool open = false;     // a step has begun and not ended
    BlockBank before_bank; // the store when the open step began
    Palette before_palette;
    char before_name[NameBytes];
    Board before_board;
};

History history; // the editor's one history

StepRecord& step(int i) { return history.table[(history.first + i) % StepTableSize]; }

uint64_t position() { return history.applied > 0 ? step(history.applied - 1).id : history.base_id; }

bool allocate() {
    if (history.memory) return true;
    if (history.out_of_memory) return false;
    // A small heap (a page without memory growth) gets what it can give.
    constexpr size_t Smallest = sizeof(StepRecord) * StepTableSize + (size_t(1) << 20);
    for (size_t bytes = HistoryMemoryLimit; bytes >= Smallest; bytes /= 2) {
        if (void* memory = history.allocate(bytes)) {
            history.memory = memory;
            history.memory_bytes = bytes;
            history.table = static_cast<StepRecord*>(memory);
            history.data = static_cast<uint8_t*>(memory) + sizeof(StepRecord) * StepTableSize;
            history.data_capacity = bytes - sizeof(StepRecord) * StepTableSize;
            return true;
        }
    }
    history.out_of_memory = true;
    return false;
}

void name_of_store(char name[NameBytes]) {
    std::memcpy(name, editor.name_entry, sizeof editor.name_entry);
    std::memcpy(name + sizeof editor.name_entry, editor.file_name, sizeof editor.file_name);
}

// Ids are never given twice, so a saved position that leaves the history
// (dropped here as the oldest, or with the redo steps) matches no position
// again until the next save.
void drop_oldest() {
    history.base_id = step(0).id;
    history.first = (history.first + 1) % StepTableSize;
    --history.count;
    --history.applied;
}

void drop_redo_steps() { history.count = history.applied; }

// Where `size` bytes go in the data ring, after dropping as many of the
// oldest steps as that needs. Steps lie in the ring in their order, from the
// oldest's offset to the end of the newest (wrapping at most once).
uint32_t make_room(size_t size) {
    for (;;) {
        if (history.count == 0) return 0;
        if (history.count == StepTableSize) {
            drop_oldest();
            continue;
        }
        size_t oldest = step(0).offset;
        size_t head = step(history.count - 1).offset + step(history.count - 1).size;
        bool wrapped = oldest >= head;
        if (!wrapped) {
            if (head + size <= history.data_capacity) return uint32_t(head);
            if (size <= oldest) return 0;
        } else if (head + size <= oldest) {
            return uint32_t(head);
        }
        drop_oldest();
    }
}

void put(uint8_t*& at, const void* bytes, size_t size) {
    std::memcpy(at, bytes, size);
    at += size;
}

// Swaps `size` bytes at `at` with those at `live`.
void swap_bytes(uint8_t* at, void* live, size_t size) {
    uint8_t kept[sizeof(Block)];
    std::memcpy(kept, at, size);
    std::memcpy(at, live, size);
    std::memcpy(live, kept, size);
}

// Swaps a step's data with the store: afterwards the store is on the step's
// other side and the step holds what the store was.
HistoryChange swap_step(StepRecord& record, bool back) {
    uint8_t* at = history.data + record.offset;
    if (record.parts & PalettePart) {
        swap_bytes(at, &palette, sizeof palette);
        at += sizeof palette;
    }
    if (record.parts & NamePart) {
        const uint8_t* name = back ? at : at + NameBytes;
        std::memcpy(editor.name_entry, name, sizeof editor.name_entry);
        std::memcpy(editor.file_name, name + sizeof editor.name_entry, sizeof editor.file_name);
        at += 2 * NameBytes;
    }
    if (record.parts & BoardPart) {
        swap_bytes(at, &board, sizeof board);
        at += sizeof board;
    }
    for (int b = 0; b < BlocksInBank; ++b) {
        if (!(record.changed_blocks & (1 << b))) continue;
        uint8_t form = at[1];
        uint16_t cells;
        std::memcpy(&cells, at + 2, sizeof cells);
        at += BlockPartHeader;
        Block& block = block_bank.blocks[b];
        if (form == WholeForm) {
            swap_bytes(at, block.cells, sizeof block.cells);
            at += sizeof block.cells;
            continue;
        }
        for (int i = 0; i < cells; ++i, at += CellPairBytes) {
            uint16_t index;
            int16_t value;
            std::memcpy(&index, at, sizeof index);
            std::memcpy(&value, at + 2, sizeof value);
            std::memcpy(at + 2, &block.cells[index], sizeof value);
            block.cells[index] = value;
        }
    }
    HistoryChange change;
    change.done = true;
    change.kind = record.kind;
    change.shown_block = record.shown_block;
    change.changed_blocks = record.changed_blocks;
    change.palette_changed = record.parts & PalettePart;
    change.name_changed = record.parts & NamePart;
    change.board_changed = record.parts & BoardPart;
    return change;
}

} // namespace

void begin_step() {
    if (history.open) end_step(StepKind::Stroke, editor.current_block);
    history.before_bank = block_bank;
    history.before_palette = palette;
    name_of_store(history.before_name);
    history.before_board = board;
    history.open = true;
}

bool step_open() { return history.open; }

bool end_step(StepKind kind, int shown_block) {
    if (!history.open) return false;
    history.open = false;

    int changed_cells[BlocksInBank] = {};
    uint8_t changed_blocks = 0;
    size_t size = 0;
    for (int b = 0; b < BlocksInBank; ++b) {
        const int16_t* now = block_bank.blocks[b].cells;
        const int16_t* before = history.before_bank.blocks[b].cells;
        if (std::memcmp(now, before, sizeof(Block)) == 0) continue;
        for (int i = 0; i < CellsPerBlock; ++i) changed_cells[b] += now[i] != before[i];
        changed_blocks |= uint8_t(1 << b);
        size += BlockPartHeader +
                (changed_cells[b] >= WholeBlockFrom ? sizeof(Block) : CellPairBytes * size_t(changed_cells[b]));
    }
    uint8_t parts = 0;
    if (std::memcmp(&palette, &history.before_palette, sizeof palette) != 0) {
        parts |= PalettePart;
        size += sizeof palette;
    }
    char name[NameBytes];
    name_of_store(name);
    if ((kind == StepKind::LoadFile || kind == StepKind::Recovered) &&
        std::memcmp(name, history.before_name, NameBytes) != 0) {
        parts |= NamePart;
        size += 2 * NameBytes;
    }
    if (std::memcmp(&board, &history.before_board, sizeof board) != 0) {
        parts |= BoardPart;
        size += sizeof board;
    }
    if (!changed_blocks && !parts) return false;

    drop_redo_steps();
    if (!allocate() || size > history.data_capacity) {
        // The change cannot be kept: no step can be undone past it, and the
        // store no longer matches any saved position.
        history.count = history.applied = 0;
        history.base_id = history.next_id++;
        return false;
    }
    uint32_t offset = make_room(size);

    uint8_t* at = history.data + offset;
    if (parts & PalettePart) put(at, &history.before_palette, sizeof history.before_palette);
    if (parts & NamePart) {
        put(at, history.before_name, NameBytes);
        put(at, name, NameBytes);
    }
    if (parts & BoardPart) put(at, &history.before_board, sizeof history.before_board);
    for (int b = 0; b < BlocksInBank; ++b) {
        if (!(changed_blocks & (1 << b))) continue;
        const int16_t* now = block_bank.blocks[b].cells;
        const int16_t* before = history.before_bank.blocks[b].cells;
        bool whole = changed_cells[b] >= WholeBlockFrom;
        uint16_t cells = uint16_t(changed_cells[b]);
        uint8_t header[BlockPartHeader] = {uint8_t(b), whole ? WholeForm : CellsForm};
        std::memcpy(header + 2, &cells, sizeof cells);
        put(at, header, sizeof header);
        if (whole) {
            put(at, before, sizeof(Block));
            continue;
        }
        for (int i = 0; i < CellsPerBlock; ++i) {
            if (now[i] == before[i]) continue;
            uint16_t index = uint16_t(i);
            put(at, &index, sizeof index);
            put(at, &before[i], sizeof before[i]);
        }
    }

    int shown = -1;
    if (shown_block >= 0 && shown_block < BlocksInBank && (changed_blocks & (1 << shown_block)))
        shown = shown_block;
    else
        for (int b = BlocksInBank - 1; b >= 0; --b)
            if (changed_blocks & (1 << b)) shown = b;

    StepRecord& record = history.table[(history.first + history.count) % StepTableSize];
    record = StepRecord{history.next_id++, offset, uint32_t(size), kind, int8_t(shown), changed_blocks, parts};
    ++history.count;
    ++history.applied;
    return true;
}

static HistoryChange move_in_history(bool back) {
    bool reopen = history.open;
    if (reopen) end_step(StepKind::Stroke, editor.current_block);
    HistoryChange change;
    if (back && history.applied > 0) {
        change = swap_step(step(history.applied - 1), true);
        --history.applied;
    } else if (!back && history.applied < history.count) {
        change = swap_step(step(history.applied), false);
        ++history.applied;
    }
    if (reopen) begin_step();
    return change;
}

HistoryChange undo_step() { return move_in_history(true); }
HistoryChange redo_step() { return move_in_history(false); }

bool can_undo() { return history.applied > 0; }
bool can_redo() { return history.applied < history.count; }

void mark_saved() { history.saved_id = position(); }

bool unsaved_changes() { return position() != history.saved_id; }

void clear_history() {
    history.first = history.count = history.applied = 0;
    history.base_id = history.next_id++;
    history.saved_id = history.base_id;
    history.open = false;
}

bool undo_available() { return !history.out_of_memory; }

const char* take_history_notice() {
    if (!history.out_of_memory || history.notice_taken) return nullptr;
    history.notice_taken = true;
    return "undo is off: there is no memory for its history";
}

void set_history_allocator(void* (*allocate)(size_t bytes)) {
    // Whatever the memory came from, malloc's free gives it back: the
    // allocators tests set hand out malloc's memory or none.
    std::free(history.memory);
    history.memory = nullptr;
    history.memory_bytes = 0;
    history.out_of_memory = history.notice_taken = false;
    history.allocate = allocate ? allocate : std::malloc;
    clear_history();
}

HistoryUsage history_usage() {
    HistoryUsage usage;
    usage.steps = history.count;
    usage.undo_steps = history.applied;
    for (int i = 0; i < history.count; ++i) usage.step_bytes += step(i).size;
    usage.reserved_bytes = history.memory_bytes;
    return usage;
}
