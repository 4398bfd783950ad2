#include "recovery/recovery.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>

#include "files/block_file.h"
#include "files/block_image.h"
#include "files/file_save.h"
#include "recovery/recovery_system.h"
#include "recovery/sidecar.h"

namespace {

constexpr size_t PathSize = RecoveryPathSize;
constexpr size_t IdSize = sizeof RecoveryCopy::id;
constexpr size_t SidecarMost = 16384;                       // a sidecar longer than this is not one of ours
constexpr int64_t LeftoverAgeNs = 60 * int64_t(1000000000); // a minute: no write of ours takes that long
constexpr int MostIds = 512;                                // copies looked at in one search

// The kinds of notice, each said at most once in a run.
enum Notice { NoticeOff, NoticeWrite, NoticeDamaged, NoticeKinds };

struct Recovery {
    bool running = false;
    char folder[PathSize] = "";         // the recovery folder
    char work_folder[PathSize] = "";    // the folder the editor works in
    char id[IdSize] = "";               // this editor's ID
    RecoveryLock lock = NoRecoveryLock; // this editor's lock file, locked
    bool copy_written = false;
    bool disk_checksum_known = false; // the checksum of the block file on disk, while there is one
    uint64_t disk_checksum = 0;
    Board disk_board = {};                    // the board the sidecar gave the block file on disk
    char found_id[IdSize] = "";               // the copy find_recovery_copy found
    RecoveryLock found_lock = NoRecoveryLock; // its lock file, locked by this editor
    uint64_t found_checksums[2] = {};         // what its block file may be: its checksum, or the one before
    int found_checksum_count = 0;
    Board found_boards[2] = {}; // the board of each of those block files
    char notices[NoticeKinds][PathSize + 256] = {};
    bool notice_given[NoticeKinds] = {};
};

RecoveryFault fault_hook = nullptr;

Recovery recovery; // this editor's recovery copy and the one it found

// Every save goes through here, so that a change in what the safe save
// returns is met in one line. Returns 0 or the errno value of the failure.
int save_whole(const char* path, const uint8_t* data, size_t length) {
    SaveResult saved = save_file_contents(path, data, length);
    if (saved) return 0;
    return saved.error ? saved.error : EIO;
}

// Keeps the first reason of each kind; later ones are dropped, so the user
// reads the cause rather than its consequences.
void set_notice(Notice kind, const char* format, ...) {
    if (recovery.notices[kind][0] || recovery.notice_given[kind]) return;
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(recovery.notices[kind], sizeof recovery.notices[kind], format, arguments);
    va_end(arguments);
}

bool path_of(char path[PathSize], const char* folder, const char* id, const char* extension) {
    size_t folder_length = std::strlen(folder), id_length = std::strlen(id), extension_length = std::strlen(extension);
    if (folder_length + 1 + id_length + extension_length >= PathSize) return false;
    char* at = path;
    std::memcpy(at, folder, folder_length);
    at += folder_length;
    *at++ = RecoveryPathSeparator;
    std::memcpy(at, id, id_length);
    at += id_length;
    std::memcpy(at, extension, extension_length + 1);
    return true;
}

// An ID as start_recovery makes them, YYYYMMDD-HHMMSS-PROCESS with an
// optional -N: only names of that form are taken for this folder's own, and
// moved or removed.
bool is_id(const char* text, size_t length) {
    if (length == 0 || length >= IdSize) return false;
    size_t at = 0;
    auto digits = [&](size_t least, size_t most) {
        size_t start = at;
        while (at < length && at - start < most && text[at] >= '0' && text[at] <= '9') ++at;
        return at - start >= least;
    };
    auto dash = [&] { return at < length && text[at++] == '-'; };
    if (!digits(8, 8) || !dash() || !digits(6, 6) || !dash() || !digits(1, 20)) return false;
    if (at < length && (!dash() || !digits(1, 20))) return false;
    return at == length;
}

// Whether the sidecar at `path` is whole; `read_ok` false when it could not
// be read at all (a read error: it is then not judged). The copy's facts go
// into `copy`, the checksums into `sidecar`.
bool read_sidecar(const char* path, RecoveryCopy& copy, SidecarFacts& sidecar, bool& read_ok) {
    static char text[SidecarMost + 1];
    int64_t read = read_plain_file(path, reinterpret_cast<uint8_t*>(text), SidecarMost);
    read_ok = read >= 0;
    if (read < 0 || size_t(read) == SidecarMost) return false;
    text[read] = 0;
    if (!parse_sidecar(text, sidecar)) return false;
    std::memcpy(copy.folder, sidecar.folder, sizeof copy.folder);
    std::memcpy(copy.name, sidecar.name, sizeof copy.name);
    copy.written_ns = sidecar.written_ns;
    copy.process = sidecar.process;
    return true;
}

void release_found() {
    release_lock(recovery.found_lock);
    recovery.found_lock = NoRecoveryLock;
    recovery.found_id[0] = 0;
    recovery.found_checksum_count = 0;
}

// Removes ID's copy from the recovery folder (a missing file counts as
// removed); with `lock`, which holds ID's lock, also its lock file, which
// goes while it is still locked, so that no editor that opened it meanwhile
// can take it for a copy's; the lock is released.
bool remove_files(const char* id, RecoveryLock lock = NoRecoveryLock) {
    bool removed = true;
    // The block file first, and the sidecar only once it has gone: a copy
    // whose block file stays keeps its sidecar, so that it is still whole.
    for (const char* extension : {".BLK", ".info"}) {
        char path[PathSize];
        if (!path_of(path, recovery.folder, id, extension) || !remove_file(path)) {
            removed = false;
            break;
        }
    }
    if (lock != NoRecoveryLock) {
        char path[PathSize];
        if (removed && path_of(path, recovery.folder, id, ".lock"))
            removed = remove_locked_file(lock, path);
        else
            release_lock(lock);
    }
    return removed;
}

struct DeclinedCopy {
    int64_t modified_ns;
    char id[IdSize];
};

// Keeps the newest DeclinedCopiesKept copies in declined/, by the time they
// were last written.
void prune_declined(const char* declined) {
    FolderListing* folder = open_listing(declined);
    if (!folder) return;
    static DeclinedCopy copies[256];
    int count = 0;
    while (const char* name = next_name(folder)) {
        size_t length = std::strlen(name);
        if (length < 5 || std::strcmp(name + length - 4, ".BLK") != 0) continue;
        if (!is_id(name, length - 4) || count == int(std::size(copies))) continue;
        char path[PathSize];
        if (!path_of(path, declined, name, "")) continue;
        copies[count].modified_ns = modified_ns(path);
        if (copies[count].modified_ns < 0) continue;
        std::snprintf(copies[count].id, IdSize, "%.*s", int(length - 4), name);
        ++count;
    }
    close_listing(folder);
    std::sort(copies, copies + count, [](const DeclinedCopy& a, const DeclinedCopy& b) {
        if (a.modified_ns != b.modified_ns) return a.modified_ns > b.modified_ns;
        return std::strcmp(a.id, b.id) > 0;
    });
    for (int i = DeclinedCopiesKept; i < count; ++i)
        for (const char* extension : {".BLK", ".info"}) {
            char path[PathSize];
            if (path_of(path, declined, copies[i].id, extension)) remove_file(path);
        }
}

// Moves ID's copy to declined/, block file first (a copy without its block
// file is not offered again, whatever happens after), with `lock` (held on
// ID) removing its lock file; a file that is not there is no failure. Then
// prunes declined/.
bool move_to_declined(const char* id, RecoveryLock lock) {
    char declined[PathSize];
    bool moved = path_of(declined, recovery.folder, "declined", "");
    int error = ENAMETOOLONG;
    for (const char* extension : {".BLK", ".info"}) {
        char from[PathSize], to[PathSize];
        if (!moved || !path_of(from, recovery.folder, id, extension) || !path_of(to, declined, id, extension)) {
            moved = false;
            break;
        }
        FileKind kind = file_kind(from);
        if (kind == FileKind::Missing) continue;
        if (kind == FileKind::Unknown || !move_file(from, to)) {
            error = errno;
            moved = false;
            break;
        }
    }
    char lock_path[PathSize];
    // A copy that did not move keeps its lock file, so that it stays a copy
    // whose editor has ended.
    if (moved && path_of(lock_path, recovery.folder, id, ".lock"))
        remove_locked_file(lock, lock_path);
    else
        release_lock(lock);
    if (!moved)
        set_notice(NoticeWrite, "the recovery copy %s%c%s.BLK cannot be moved to declined: %s", recovery.folder,
                   RecoveryPathSeparator, id, std::strerror(error));
    if (moved) prune_declined(declined);
    return moved;
}

// Whether the lock of ID is held by a running editor (or this one); a lock
// file that is missing is held by nobody.
bool lock_in_use(const char* id) {
    char path[PathSize];
    if (!path_of(path, recovery.folder, id, ".lock")) return true;
    RecoveryLock lock = take_lock(path, false);
    if (lock != NoRecoveryLock) {
        release_lock(lock);
        return false;
    }
    return errno != ENOENT;
}

bool older_than_a_minute(const char* path) {
    int64_t modified = modified_ns(path);
    return modified >= 0 && now_ns() - modified > LeftoverAgeNs;
}

// The ID in the name of a temporary file of the safe save, ".ID.BLK.tmp..."
// or ".ID.info.tmp...", or false.
bool temporary_file_id(const char* name, char id[IdSize]) {
    if (name[0] != '.') return false;
    const char* tmp = std::strstr(name, ".tmp");
    if (!tmp) return false;
    size_t length = size_t(tmp - name) - 1;
    for (const char* extension : {".BLK", ".info"}) {
        size_t extension_length = std::strlen(extension);
        if (length > extension_length &&
            std::strncmp(name + 1 + length - extension_length, extension, extension_length) == 0 &&
            is_id(name + 1, length - extension_length)) {
            std::snprintf(id, IdSize, "%.*s", int(length - extension_length), name + 1);
            return true;
        }
    }
    return false;
}

// Removes what editors that have ended left in the recovery folder: the
// temporary files of writes that were cut short (older than a minute, or of
// an editor whose lock is free) and lock files with no copy beside them
// (free, and older than a minute, so that an editor that is starting and
// has not locked its file yet keeps it). Files of other names are not
// touched, nor anything of this editor's or of one that runs.
void remove_leftovers() {
    FolderListing* folder = open_listing(recovery.folder);
    if (!folder) return;
    while (const char* name = next_name(folder)) {
        char id[IdSize], path[PathSize];
        size_t length = std::strlen(name);
        if (!path_of(path, recovery.folder, name, "")) continue;
        if (temporary_file_id(name, id)) {
            if (std::strcmp(id, recovery.id) == 0 || file_kind(path) != FileKind::Plain) continue;
            if (older_than_a_minute(path) || !lock_in_use(id)) remove_file(path);
        } else if (length > 5 && std::strcmp(name + length - 5, ".lock") == 0 && is_id(name, length - 5)) {
            std::snprintf(id, IdSize, "%.*s", int(length - 5), name);
            if (std::strcmp(id, recovery.id) == 0 || std::strcmp(id, recovery.found_id) == 0) continue;
            char blk[PathSize], info[PathSize];
            if (!path_of(blk, recovery.folder, id, ".BLK") || !path_of(info, recovery.folder, id, ".info")) continue;
            if (file_kind(blk) != FileKind::Missing || file_kind(info) != FileKind::Missing) continue;
            if (!older_than_a_minute(path)) continue;
            RecoveryLock lock = take_lock(path, false);
            if (lock == NoRecoveryLock) continue;
            // Looked at again under the lock: a copy may have come meanwhile.
            if (file_kind(blk) == FileKind::Missing && file_kind(info) == FileKind::Missing)
                remove_locked_file(lock, path);
            else
                release_lock(lock);
        }
    }
    close_listing(folder);
}

// What to do with the copy of an ended editor.
enum class Verdict { Offer, Decline, LeaveAlone };

// Judges ID's copy (whose lock this editor holds): Offer, with `copy` and
// `sidecar` its sidecar's; Decline, with `reason`; LeaveAlone for a copy
// made in another folder or one that cannot be read now (a read error is
// no damage).
Verdict judge_copy(const char* id, RecoveryCopy& copy, SidecarFacts& sidecar, const char*& reason) {
    char info[PathSize], blk[PathSize];
    if (!path_of(info, recovery.folder, id, ".info") || !path_of(blk, recovery.folder, id, ".BLK"))
        return Verdict::LeaveAlone;
    FileKind info_kind = file_kind(info);
    reason = "it has no sidecar";
    if (info_kind == FileKind::Missing) return Verdict::Decline;
    reason = "its sidecar is no plain file";
    if (info_kind == FileKind::Other) return Verdict::Decline;
    if (info_kind == FileKind::Unknown) return Verdict::LeaveAlone;
    bool read_ok = false;
    reason = "its sidecar is damaged";
    if (!read_sidecar(info, copy, sidecar, read_ok)) return read_ok ? Verdict::Decline : Verdict::LeaveAlone;
    if (!same_folder(copy.folder, recovery.work_folder)) return Verdict::LeaveAlone;
    reason = "its sidecar has no checksum (an older Tamsel wrote it)";
    if (sidecar.checksum_count == 0) return Verdict::Decline;
    FileKind kind = file_kind(blk);
    reason = "its block file is no plain file";
    if (kind == FileKind::Other) return Verdict::Decline;
    if (kind != FileKind::Plain) return Verdict::LeaveAlone;
    static uint8_t image[BlockFileSize + 1]; // one byte more, so that a longer file shows
    int64_t length = read_plain_file(blk, image, sizeof image);
    if (length < 0) return Verdict::LeaveAlone;
    reason = "its block file is not 14,496 bytes";
    if (length != int64_t(BlockFileSize)) return Verdict::Decline;
    uint64_t checksum = recovery_checksum(image, BlockFileSize);
    for (int i = 0; i < sidecar.checksum_count; ++i)
        if (sidecar.checksums[i] == checksum) return Verdict::Offer;
    reason = "its block file does not match its checksum";
    return Verdict::Decline;
}

} // namespace

void set_recovery_fault(RecoveryFault hook) { fault_hook = hook; }

int injected_fault(const char* call) { return fault_hook ? fault_hook(call) : 0; }

bool start_recovery() {
    if (recovery.running) return true;
    // A run of its own: each kind of notice may be said once again.
    for (int kind = 0; kind < NoticeKinds; ++kind) {
        recovery.notices[kind][0] = 0;
        recovery.notice_given[kind] = false;
    }
    const char* missing = "";
    if (!find_state_folder(recovery.folder, &missing)) {
        recovery.folder[0] = 0;
        set_notice(NoticeOff, "no recovery copies: %s", missing);
        return false;
    }
    char declined[PathSize];
    if (!path_of(declined, recovery.folder, "declined", "") || !make_folders(declined)) {
        set_notice(NoticeOff, "no recovery copies: cannot make %s: %s", recovery.folder, std::strerror(errno));
        return false;
    }
    if (!current_folder(recovery.work_folder, sizeof recovery.work_folder)) {
        set_notice(NoticeOff, "no recovery copies: the current folder has no name: %s", std::strerror(errno));
        return false;
    }
    char stamp[32];
    utc_stamp(stamp, sizeof stamp);
    // A lock already held under the same ID (a reused process number within
    // a second), or a copy of an ended editor under it, makes the next free
    // suffix this editor's ID: the files under this editor's ID are then
    // only ever its own.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (attempt == 0)
            std::snprintf(recovery.id, IdSize, "%s-%ld", stamp, process_number());
        else
            std::snprintf(recovery.id, IdSize, "%s-%ld-%d", stamp, process_number(), attempt);
        char path[PathSize], blk[PathSize], info[PathSize];
        if (!path_of(path, recovery.folder, recovery.id, ".lock") ||
            !path_of(blk, recovery.folder, recovery.id, ".BLK") ||
            !path_of(info, recovery.folder, recovery.id, ".info"))
            break;
        if (file_kind(blk) != FileKind::Missing || file_kind(info) != FileKind::Missing) continue;
        recovery.lock = take_lock(path);
        if (recovery.lock != NoRecoveryLock) {
            recovery.running = true;
            recovery.copy_written = false;
            recovery.disk_checksum_known = false;
            remove_leftovers();
            return true;
        }
        if (errno != EWOULDBLOCK) {
            set_notice(NoticeOff, "no recovery copies: cannot write in %s: %s", recovery.folder, std::strerror(errno));
            return false;
        }
    }
    set_notice(NoticeOff, "no recovery copies: no free name in %s", recovery.folder);
    return false;
}

bool recovery_running() { return recovery.running; }

const char* recovery_folder() { return recovery.folder; }

bool write_recovery_copy(const BlockBank& bank, const Palette& colours, const Board& board, const char* name,
                         const char* folder) {
    if (!recovery.running) return false;
    static uint8_t image[BlockFileSize];
    encode_block_image(bank, colours, image);
    uint64_t checksum = recovery_checksum(image, BlockFileSize);
    char path[PathSize];

    // The sidecar goes first and names both the new copy and the one on
    // disk: however the block file's write ends (the old one kept, or the
    // new one whole), the pair is one that find_recovery_copy offers.
    static SidecarFacts facts;
    static char sidecar[3 * PathSize + 256];
    std::snprintf(facts.folder, sizeof facts.folder, "%s", folder && folder[0] ? folder : recovery.work_folder);
    std::snprintf(facts.name, sizeof facts.name, "%s", name ? name : "");
    facts.written_ns = now_ns();
    facts.process = process_number();
    facts.checksum_count = 1;
    facts.checksums[0] = checksum;
    facts.boards[0] = board;
    if (recovery.disk_checksum_known && recovery.disk_checksum != checksum) {
        facts.checksum_count = 2;
        facts.checksums[1] = recovery.disk_checksum;
        facts.boards[1] = recovery.disk_board;
    }
    int length = format_sidecar(facts, sidecar, sizeof sidecar);
    if (length < 0 || !path_of(path, recovery.folder, recovery.id, ".info")) return false;
    if (int error = save_whole(path, reinterpret_cast<const uint8_t*>(sidecar), size_t(length))) {
        set_notice(NoticeWrite, "no recovery copy: cannot write %s: %s", path, std::strerror(error));
        return false;
    }
    if (!path_of(path, recovery.folder, recovery.id, ".BLK")) return false;
    if (int error = save_whole(path, image, BlockFileSize)) {
        set_notice(NoticeWrite, "no recovery copy: cannot write %s: %s", path, std::strerror(error));
        return false;
    }
    recovery.disk_checksum = checksum;
    recovery.disk_board = board;
    recovery.disk_checksum_known = true;
    recovery.copy_written = true;
    return true;
}

bool remove_recovery_copy() {
    if (!recovery.running) return false;
    errno = 0;
    if (!remove_files(recovery.id)) {
        set_notice(NoticeWrite, "the recovery copy %s%c%s.BLK cannot be removed: %s", recovery.folder,
                   RecoveryPathSeparator, recovery.id, std::strerror(errno));
        // What is left is not known: the next copy names no earlier one.
        recovery.disk_checksum_known = false;
        return false;
    }
    recovery.copy_written = false;
    recovery.disk_checksum_known = false;
    return true;
}

void end_recovery() {
    release_found();
    if (!recovery.running) return;
    remove_files(recovery.id, recovery.lock);
    recovery.lock = NoRecoveryLock;
    recovery.running = false;
}

bool end_recovery_declining() {
    release_found();
    if (!recovery.running) return false;
    bool moved = move_to_declined(recovery.id, recovery.lock);
    recovery.lock = NoRecoveryLock;
    recovery.running = false;
    return moved;
}

bool find_recovery_copy(RecoveryCopy& copy) {
    release_found();
    if (!recovery.running) return false;
    remove_leftovers();
    FolderListing* folder = open_listing(recovery.folder);
    if (!folder) return false;
    // The IDs first, so that moving copies does not disturb the reading.
    static char ids[MostIds][IdSize];
    int id_count = 0;
    while (const char* name = next_name(folder)) {
        size_t length = std::strlen(name);
        size_t id_length = 0;
        if (length > 4 && std::strcmp(name + length - 4, ".BLK") == 0)
            id_length = length - 4;
        else if (length > 5 && std::strcmp(name + length - 5, ".info") == 0)
            id_length = length - 5;
        if (!is_id(name, id_length) || id_count == MostIds) continue;
        char id[IdSize];
        std::snprintf(id, IdSize, "%.*s", int(id_length), name);
        if (std::strcmp(id, recovery.id) == 0) continue;
        bool seen = false;
        for (int i = 0; i < id_count && !seen; ++i) seen = std::strcmp(ids[i], id) == 0;
        if (!seen) std::memcpy(ids[id_count++], id, IdSize);
    }
    close_listing(folder);

    bool found = false;
    int damaged = 0;
    char first_damaged[IdSize] = "";
    const char* first_reason = "";
    for (int i = 0; i < id_count; ++i) {
        const char* id = ids[i];
        char path[PathSize];
        if (!path_of(path, recovery.folder, id, ".lock")) continue;
        RecoveryLock lock = take_lock(path);
        if (lock == NoRecoveryLock) continue; // its editor is running (or the lock cannot be had: left alone)
        RecoveryCopy candidate;
        std::snprintf(candidate.id, IdSize, "%s", id);
        static SidecarFacts sidecar;
        char blk[PathSize];
        FileKind blk_kind = path_of(blk, recovery.folder, id, ".BLK") ? file_kind(blk) : FileKind::Unknown;
        if (blk_kind == FileKind::Missing) {
            // A sidecar alone: a decline or a removal cut short. It follows
            // its block file into declined/ when that is there, else goes.
            char declined[PathSize], info[PathSize];
            bool declined_copy = path_of(declined, recovery.folder, "declined", "") &&
                                 path_of(path, declined, id, ".BLK") && file_kind(path) == FileKind::Plain;
            if (declined_copy)
                move_to_declined(id, lock);
            else if (path_of(info, recovery.folder, id, ".info") && remove_file(info) &&
                     path_of(path, recovery.folder, id, ".lock"))
                remove_locked_file(lock, path);
            else
                release_lock(lock);
            continue;
        }
        if (blk_kind == FileKind::Unknown) {
            release_lock(lock);
            continue;
        }
        const char* reason = "";
        Verdict verdict = judge_copy(id, candidate, sidecar, reason);
        if (verdict == Verdict::LeaveAlone) {
            release_lock(lock);
            continue;
        }
        if (verdict == Verdict::Decline) {
            if (move_to_declined(id, lock)) {
                if (damaged++ == 0) {
                    std::snprintf(first_damaged, IdSize, "%s", id);
                    first_reason = reason;
                }
            }
            continue;
        }
        if (found && (candidate.written_ns < copy.written_ns ||
                      (candidate.written_ns == copy.written_ns && std::strcmp(candidate.id, copy.id) < 0))) {
            release_lock(lock);
            continue;
        }
        release_found();
        recovery.found_lock = lock;
        std::snprintf(recovery.found_id, IdSize, "%s", candidate.id);
        recovery.found_checksum_count = sidecar.checksum_count;
        for (int c = 0; c < sidecar.checksum_count; ++c) {
            recovery.found_checksums[c] = sidecar.checksums[c];
            recovery.found_boards[c] = sidecar.boards[c];
        }
        copy = candidate;
        found = true;
    }
    if (damaged == 1)
        set_notice(NoticeDamaged, "a damaged recovery copy was moved to %s%cdeclined, unread: %s: %s", recovery.folder,
                   RecoveryPathSeparator, first_damaged, first_reason);
    else if (damaged > 1)
        set_notice(NoticeDamaged, "%d damaged recovery copies were moved to %s%cdeclined, unread; the first, %s: %s",
                   damaged, recovery.folder, RecoveryPathSeparator, first_damaged, first_reason);
    return found;
}

bool read_recovery_copy(BlockBank& bank, Palette& colours, Board& board) {
    if (recovery.found_lock == NoRecoveryLock) return false;
    char path[PathSize];
    if (!path_of(path, recovery.folder, recovery.found_id, ".BLK")) return false;
    // One byte more than a block file, so that a longer file shows.
    static uint8_t image[BlockFileSize + 1];
    if (read_plain_file(path, image, sizeof image) != int64_t(BlockFileSize)) return false;
    uint64_t checksum = recovery_checksum(image, BlockFileSize);
    int matched = -1;
    for (int i = 0; i < recovery.found_checksum_count && matched < 0; ++i)
        if (recovery.found_checksums[i] == checksum) matched = i;
    if (matched < 0) return false;
    board = recovery.found_boards[matched];
    decode_block_image(image, BlockFileSize, bank, colours);
    clamp_palette_levels(colours);
    return true;
}

bool decline_recovery_copy() {
    if (recovery.found_lock == NoRecoveryLock) return false;
    RecoveryLock lock = recovery.found_lock;
    char id[IdSize];
    std::snprintf(id, IdSize, "%s", recovery.found_id);
    recovery.found_lock = NoRecoveryLock;
    release_found();
    return move_to_declined(id, lock);
}

bool discard_recovery_copy() {
    if (recovery.found_lock == NoRecoveryLock) return false;
    bool removed = remove_files(recovery.found_id, recovery.found_lock);
    recovery.found_lock = NoRecoveryLock;
    release_found();
    return removed;
}

const char* take_recovery_notice() {
    for (int kind = 0; kind < NoticeKinds; ++kind) {
        if (recovery.notice_given[kind] || !recovery.notices[kind][0]) continue;
        recovery.notice_given[kind] = true;
        return recovery.notices[kind];
    }
    return nullptr;
}

void say_recovery_notices() {
    while (const char* notice = take_recovery_notice()) std::fprintf(stderr, "tamsel: %s\n", notice);
}
