#include "files/recovery.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <iterator>
#include <unistd.h>

#include "files/block_file.h"
#include "files/block_image.h"
#include "files/file_save.h"
#include "files/recovery_system.h"

namespace {

constexpr size_t PathSize = RecoveryPathSize;
constexpr size_t IdSize = sizeof RecoveryCopy::id;
constexpr size_t SidecarMost = 16384; // a sidecar longer than this is not one of ours
constexpr const char* SidecarFirstLine = "Tamsel recovery copy";

struct Recovery {
    bool running = false;
    char folder[PathSize] = "";         // the recovery folder
    char work_folder[PathSize] = "";    // the folder the editor works in
    char id[IdSize] = "";               // this editor's ID
    RecoveryLock lock = NoRecoveryLock; // this editor's lock file, locked
    bool copy_written = false;
    char found_id[IdSize] = "";               // the copy find_recovery_copy found
    RecoveryLock found_lock = NoRecoveryLock; // its lock file, locked by this editor
    char notice[PathSize + 256] = "";
    bool notice_given = false;
};

Recovery recovery; // this editor's recovery copy and the one it found

// Every save goes through here, so that a change in what the safe save
// returns is met in one line. Returns 0 or the errno value of the failure.
int save_whole(const char* path, const uint8_t* data, size_t length) {
    errno = 0;
    return save_file_contents(path, data, length) ? 0 : (errno ? errno : EIO);
}

// Keeps the first reason there is; later ones are dropped, so the user reads
// the cause rather than its consequences.
void set_notice(const char* format, ...) {
    if (recovery.notice[0] || recovery.notice_given) return;
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(recovery.notice, sizeof recovery.notice, format, arguments);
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

bool is_id_character(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

bool is_id(const char* text, size_t length) {
    if (length == 0 || length >= IdSize) return false;
    for (size_t i = 0; i < length; ++i)
        if (!is_id_character(text[i])) return false;
    return true;
}

// Sidecar values are written with every byte below 0x20 and "%" as %XX, so
// that a folder name with a line break stays on its line.
void escape(const char* text, char* out, size_t room) {
    size_t at = 0;
    for (; *text && at + 4 < room; ++text) {
        unsigned char c = static_cast<unsigned char>(*text);
        if (c < 0x20 || c == '%' || c == 0x7f)
            at += size_t(std::snprintf(out + at, room - at, "%%%02X", c));
        else
            out[at++] = char(c);
    }
    out[at] = 0;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool unescape(const char* text, size_t length, char* out, size_t room) {
    size_t at = 0;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c == '%') {
            if (i + 2 >= length) return false;
            int high = hex_value(text[i + 1]), low = hex_value(text[i + 2]);
            if (high < 0 || low < 0) return false;
            c = char(high * 16 + low);
            i += 2;
        }
        if (c == 0 || at + 1 >= room) return false;
        out[at++] = c;
    }
    out[at] = 0;
    return true;
}

bool read_sidecar(const char* path, RecoveryCopy& copy) {
    static char text[SidecarMost + 1];
    int64_t read = read_plain_file(path, reinterpret_cast<uint8_t*>(text), SidecarMost);
    if (read < 0 || size_t(read) == SidecarMost) return false;
    size_t length = size_t(read);
    text[length] = 0;

    bool has_folder = false, has_time = false;
    copy.name[0] = 0;
    copy.process = 0;
    const char* line = text;
    bool first = true;
    while (*line) {
        const char* end = std::strchr(line, '\n');
        if (!end) return false; // every line of a whole sidecar ends in a line break
        size_t line_length = size_t(end - line);
        if (first) {
            if (line_length != std::strlen(SidecarFirstLine) || std::strncmp(line, SidecarFirstLine, line_length) != 0)
                return false;
            first = false;
        } else if (const char* equals = static_cast<const char*>(std::memchr(line, '=', line_length))) {
            size_t key = size_t(equals - line);
            const char* value = equals + 1;
            size_t value_length = line_length - key - 1;
            auto is = [&](const char* name) { return key == std::strlen(name) && std::strncmp(line, name, key) == 0; };
            if (is("folder")) {
                has_folder = unescape(value, value_length, copy.folder, sizeof copy.folder);
                if (!has_folder) return false;
            } else if (is("name")) {
                if (!unescape(value, value_length, copy.name, sizeof copy.name)) return false;
            } else if (is("time")) {
                long long seconds = 0, nanoseconds = 0;
                int used = 0;
                if (std::sscanf(value, "%lld.%9lld%n", &seconds, &nanoseconds, &used) != 2 ||
                    size_t(used) != value_length)
                    return false;
                copy.written_ns = int64_t(seconds) * 1000000000 + nanoseconds;
                has_time = true;
            } else if (is("process")) {
                copy.process = std::strtol(value, nullptr, 10);
            }
        }
        line = end + 1;
    }
    return !first && has_folder && has_time;
}

// Whether the copy ID has a whole block file.
bool has_whole_copy(const char* id) {
    char path[PathSize];
    return path_of(path, recovery.folder, id, ".BLK") && plain_file_size(path) == int64_t(BlockFileSize);
}

void release_found() {
    release_lock(recovery.found_lock);
    recovery.found_lock = NoRecoveryLock;
    recovery.found_id[0] = 0;
}

// Removes ID's copy from the recovery folder (a missing file counts as
// removed); with `lock`, which holds ID's lock, also its lock file, which
// goes while it is still locked, so that no editor that opened it meanwhile
// can take it for a copy's; the lock is released.
bool remove_files(const char* id, RecoveryLock lock = NoRecoveryLock) {
    bool removed = true;
    for (const char* extension : {".BLK", ".info"}) {
        char path[PathSize];
        if (!path_of(path, recovery.folder, id, extension)) return false;
        if (!remove_file(path)) removed = false;
    }
    if (lock != NoRecoveryLock) {
        char path[PathSize];
        if (!path_of(path, recovery.folder, id, ".lock") || !remove_locked_file(lock, path)) removed = false;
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
    DIR* folder = ::opendir(declined);
    if (!folder) return;
    static DeclinedCopy copies[256];
    int count = 0;
    while (const dirent* entry = ::readdir(folder)) {
        size_t length = std::strlen(entry->d_name);
        if (length < 5 || std::strcmp(entry->d_name + length - 4, ".BLK") != 0) continue;
        if (!is_id(entry->d_name, length - 4) || count == int(std::size(copies))) continue;
        char path[PathSize];
        if (!path_of(path, declined, entry->d_name, "")) continue;
        copies[count].modified_ns = modified_ns(path);
        if (copies[count].modified_ns < 0) continue;
        std::snprintf(copies[count].id, IdSize, "%.*s", int(length - 4), entry->d_name);
        ++count;
    }
    ::closedir(folder);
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

} // namespace

bool start_recovery() {
    if (recovery.running) return true;
    const char* missing = "";
    if (!find_state_folder(recovery.folder, &missing)) {
        recovery.folder[0] = 0;
        set_notice("no recovery copies: %s", missing);
        return false;
    }
    char declined[PathSize];
    if (!path_of(declined, recovery.folder, "declined", "") || !make_folders(declined)) {
        set_notice("no recovery copies: cannot make %s: %s", recovery.folder, std::strerror(errno));
        return false;
    }
    if (!::getcwd(recovery.work_folder, sizeof recovery.work_folder)) {
        set_notice("no recovery copies: the current folder has no name: %s", std::strerror(errno));
        return false;
    }
    char stamp[32];
    utc_stamp(stamp, sizeof stamp);
    // A lock already held under the same ID (a reused process number within
    // a second) makes the next free suffix this editor's ID.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (attempt == 0)
            std::snprintf(recovery.id, IdSize, "%s-%ld", stamp, process_number());
        else
            std::snprintf(recovery.id, IdSize, "%s-%ld-%d", stamp, process_number(), attempt);
        char path[PathSize];
        if (!path_of(path, recovery.folder, recovery.id, ".lock")) break;
        recovery.lock = take_lock(path);
        if (recovery.lock != NoRecoveryLock) {
            recovery.running = true;
            recovery.copy_written = false;
            return true;
        }
        if (errno != EWOULDBLOCK) {
            set_notice("no recovery copies: cannot write in %s: %s", recovery.folder, std::strerror(errno));
            return false;
        }
    }
    set_notice("no recovery copies: no free name in %s", recovery.folder);
    return false;
}

bool recovery_running() { return recovery.running; }

const char* recovery_folder() { return recovery.folder; }

bool write_recovery_copy(const BlockBank& bank, const Palette& colours, const char* name) {
    if (!recovery.running) return false;
    static uint8_t image[BlockFileSize];
    encode_block_image(bank, colours, image);
    char path[PathSize];
    if (!path_of(path, recovery.folder, recovery.id, ".BLK")) return false;
    if (int error = save_whole(path, image, BlockFileSize)) {
        set_notice("no recovery copy: cannot write %s: %s", path, std::strerror(error));
        return false;
    }
    static char sidecar[3 * PathSize + 256];
    static char folder[3 * PathSize + 1];
    char escaped_name[64];
    escape(recovery.work_folder, folder, sizeof folder);
    escape(name ? name : "", escaped_name, sizeof escaped_name);
    int64_t written = now_ns();
    int length = std::snprintf(
        sidecar, sizeof sidecar, "%s\nfolder=%s\nname=%s\ntime=%" PRId64 ".%09" PRId64 "\nprocess=%ld\n",
        SidecarFirstLine, folder, escaped_name, written / 1000000000, written % 1000000000, process_number());
    if (!path_of(path, recovery.folder, recovery.id, ".info")) return false;
    if (int error = save_whole(path, reinterpret_cast<const uint8_t*>(sidecar), size_t(length))) {
        set_notice("no recovery copy: cannot write %s: %s", path, std::strerror(error));
        return false;
    }
    recovery.copy_written = true;
    return true;
}

bool remove_recovery_copy() {
    if (!recovery.running) return false;
    if (!remove_files(recovery.id)) return false;
    recovery.copy_written = false;
    return true;
}

void end_recovery() {
    release_found();
    if (!recovery.running) return;
    remove_files(recovery.id, recovery.lock);
    recovery.lock = NoRecoveryLock;
    recovery.running = false;
}

bool find_recovery_copy(RecoveryCopy& copy) {
    release_found();
    if (!recovery.running) return false;
    DIR* folder = ::opendir(recovery.folder);
    if (!folder) return false;
    RecoveryCopy candidate;
    bool found = false;
    while (const dirent* entry = ::readdir(folder)) {
        size_t length = std::strlen(entry->d_name);
        if (length < 6 || std::strcmp(entry->d_name + length - 5, ".info") != 0) continue;
        if (!is_id(entry->d_name, length - 5)) continue;
        std::snprintf(candidate.id, IdSize, "%.*s", int(length - 5), entry->d_name);
        if (std::strcmp(candidate.id, recovery.id) == 0) continue;
        char path[PathSize];
        if (!path_of(path, recovery.folder, candidate.id, ".info") || !read_sidecar(path, candidate)) continue;
        if (!same_folder(candidate.folder, recovery.work_folder)) continue;
        if (found && (candidate.written_ns < copy.written_ns ||
                      (candidate.written_ns == copy.written_ns && std::strcmp(candidate.id, copy.id) < 0)))
            continue;
        if (!has_whole_copy(candidate.id)) continue;
        if (!path_of(path, recovery.folder, candidate.id, ".lock")) continue;
        RecoveryLock lock = take_lock(path);
        if (lock == NoRecoveryLock) continue; // its editor is running (or the lock cannot be had: left alone)
        // Taken just now: another editor may have declined or discarded it
        // meanwhile, so it is looked at again under the lock.
        char info_path[PathSize];
        if (!path_of(info_path, recovery.folder, candidate.id, ".info") || plain_file_size(info_path) < 0 ||
            !has_whole_copy(candidate.id)) {
            release_lock(lock);
            continue;
        }
        release_found();
        recovery.found_lock = lock;
        std::snprintf(recovery.found_id, IdSize, "%s", candidate.id);
        copy = candidate;
        found = true;
    }
    ::closedir(folder);
    return found;
}

bool read_recovery_copy(BlockBank& bank, Palette& colours) {
    if (recovery.found_lock == NoRecoveryLock) return false;
    char path[PathSize];
    if (!path_of(path, recovery.folder, recovery.found_id, ".BLK")) return false;
    // One byte more than a block file, so that a longer file shows.
    static uint8_t image[BlockFileSize + 1];
    if (read_plain_file(path, image, sizeof image) != int64_t(BlockFileSize)) return false;
    decode_block_image(image, BlockFileSize, bank, colours);
    clamp_palette_levels(colours);
    return true;
}

bool decline_recovery_copy() {
    if (recovery.found_lock == NoRecoveryLock) return false;
    char declined[PathSize];
    if (!path_of(declined, recovery.folder, "declined", "")) return false;
    bool moved = true;
    // The block file moves first: a copy without its block file is not
    // offered again, whatever happens after.
    for (const char* extension : {".BLK", ".info"}) {
        char from[PathSize], to[PathSize];
        if (!path_of(from, recovery.folder, recovery.found_id, extension) ||
            !path_of(to, declined, recovery.found_id, extension) || !move_file(from, to))
            moved = false;
    }
    char lock[PathSize];
    if (path_of(lock, recovery.folder, recovery.found_id, ".lock"))
        remove_locked_file(recovery.found_lock, lock);
    else
        release_lock(recovery.found_lock);
    recovery.found_lock = NoRecoveryLock;
    release_found();
    prune_declined(declined);
    return moved;
}

bool discard_recovery_copy() {
    if (recovery.found_lock == NoRecoveryLock) return false;
    bool removed = remove_files(recovery.found_id, recovery.found_lock);
    recovery.found_lock = NoRecoveryLock;
    release_found();
    return removed;
}

const char* take_recovery_notice() {
    if (recovery.notice_given || !recovery.notice[0]) return nullptr;
    recovery.notice_given = true;
    return recovery.notice;
}
