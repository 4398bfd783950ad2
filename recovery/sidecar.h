// The sidecar beside a recovery copy (ID.info), as text: a first line that
// says what it is, then one KEY=VALUE line each, every line ending in a line
// break, so that a sidecar cut short is told from a whole one.
//
//   Tamsel recovery copy
//   folder=/home/ann/tiles          the folder the copy was made in
//   name=FOREST.BLK                 the FileField's name (may be empty)
//   time=1766259900.123456789       when it was written (seconds since 1970, UTC)
//   process=4242                    the editor that wrote it
//   checksum=fnv1a64:…              the FNV-1a 64 checksum of the copy's 14,496 bytes
//   previous_checksum=fnv1a64:…     and of the copy on disk before it, when that differed
//   board=3........1……             the board: its 100 places, row by row from the top,
//                                   `1`-`8` or `.` (the text of NAME.BRD without its line ends)
//   previous_board=……               the board of the copy on disk before it, beside previous_checksum
//
// The board belongs to the block file its checksum names: whichever of the
// two block files a write cut short leaves, its own board is known. A
// sidecar without a board (an older editor's) means an empty board.
// Values are written with every byte below 0x20, DEL and "%" as %XX, so that
// a folder name with a line break stays on its line. Nothing here touches a
// file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "blocks/board.h"
#include "recovery/recovery_system.h"

constexpr size_t RecoveryNameSize = 16; // the FileField's name: 8 + ".BLK" and its zero, with room to spare

// What a sidecar says.
struct SidecarFacts {
    char folder[RecoveryPathSize];
    char name[RecoveryNameSize];
    int64_t written_ns; // nanoseconds since 1970 (UTC)
    long process;
    int checksum_count; // 0: an older editor's sidecar, without one; at most 2
    uint64_t checksums[2];
    Board boards[2]; // the board of each checksum's block file (empty when not given)
};

// The sidecar's text for `facts` into `text` (with its zero); its length,
// or -1 when it does not fit in `room`.
int format_sidecar(const SidecarFacts& facts, char* text, size_t room);

// Reads the zero-ended sidecar `text`: true only for a whole sidecar (the
// first line, every line ended, a folder and a time; the name, process and
// checksums when given). Keys it does not know are passed over.
bool parse_sidecar(const char* text, SidecarFacts& facts);

// The checksum a sidecar names a copy by: FNV-1a 64 of its bytes.
uint64_t recovery_checksum(const uint8_t* data, size_t length);

// A value with bytes below 0x20, DEL and "%" as %XX (cut short to fit
// `room`), and back: false when a %XX is not two hex digits or the value
// does not fit.
void escape_sidecar_value(const char* text, char* out, size_t room);
bool unescape_sidecar_value(const char* text, size_t length, char* out, size_t room);
