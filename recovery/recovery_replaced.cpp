/*
 * Saves a copy of a file's old contents before a save overwrites them. keep_replaced_file reads
 * the old file, writes it under a free time-stamped name, adds a sidecar with the original path,
 * then has prune drop what is too old. list_replaced_files reads the folder back newest first, an
 * order prune depends on. Failures leave their reason in one notice, which take_replaced_notice
 * hands out a single time. The large buffers are static and shared between calls, so calls must
 * not overlap.
 */
#include "recovery/recovery_replaced.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "files/file_save.h"
#include "recovery/recovery.h"
#include "recovery/sidecar.h"

namespace {

constexpr size_t PathSize = RecoveryPathSize;
constexpr const char* SidecarFirstLine = "Tamsel replaced file";
constexpr const char* SidecarExtension = ".info";
// One minute. The int64_t factor keeps the product, 60000000000, from overflowing a 32-bit int.
constexpr int64_t LeftoverAgeNs = 60 * int64_t(1000000000);

char notice[PathSize + 256] = "";
bool notice_given = false;

void set_notice(const char* format, ...) {
    // The first reason stays: later ones are dropped while it waits, and also after it has been
    // handed out.
    if (notice[0] || notice_given) return;
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(notice, sizeof notice, format, arguments);
    va_end(arguments);
}

bool ends_with(const char* text, const char* end) {
    size_t length = std::strlen(text), end_length = std::strlen(end);
    // The length test comes first, since the subtraction would wrap for a text shorter than `end`.
    return length >= end_length && std::strcmp(text + length - end_length, end) == 0;
}

// The file name part of `path`.
const char* base_name(const char* path) {
    // "a/b.txt" gives "b.txt"; a path that ends in a separator gives "".
    const char* base = path;
    for (const char* at = path; *at; ++at)
        if (*at == '/' || *at == RecoveryPathSeparator) base = at + 1;
    return base;
}

bool join(char out[PathSize], const char* folder, const char* name, const char* extension = "") {
    int n = std::snprintf(out, PathSize, "%s%c%s%s", folder, RecoveryPathSeparator, name, extension);
    return n > 0 && size_t(n) < PathSize;
}

// The original path that the sidecar of `kept` names, or "".
void read_original(const char* kept, char original[PathSize]) {
    original[0] = 0;
    char path[PathSize];
    // As large as the buffer keep_replaced_file builds a sidecar in, so whatever that writes is
    // read whole, with room for the final 0.
    static char text[3 * 2 * PathSize + 256];
    if (std::snprintf(path, PathSize, "%s%s", kept, SidecarExtension) >= int(PathSize)) return;
    int64_t length = read_plain_file(path, reinterpret_cast<uint8_t*>(text), sizeof text - 1);
    if (length <= 0) return;
    text[length] = 0;
    // The newline in the pattern ties the match to the start of a line; the 6 added below skips it
    // and "path=". The value must end in a newline, or the original stays "".
    const char* line = std::strstr(text, "\npath=");
    if (std::strncmp(text, SidecarFirstLine, std::strlen(SidecarFirstLine)) != 0 || !line) return;
    line += 6;
    const char* end = std::strchr(line, '\n');
    if (end && !unescape_sidecar_value(line, size_t(end - line), original, PathSize)) original[0] = 0;
}

// Keeps the newest ReplacedFilesKept versions (by the time they were
// kept), and removes the temporary files of kept versions whose write was
// cut short more than a minute ago.
void prune(const char* folder) {
    static ReplacedFile files[256];
    int count = list_replaced_files(folder, files, int(std::size(files)));
    // The list is newest first, so the index alone decides: with 23 files, 20, 21 and 22 go. A
    // count of -1 from an unreadable folder skips the loop.
    for (int i = ReplacedFilesKept; i < count; ++i) {
        char sidecar[PathSize];
        remove_file(files[i].path);
        if (std::snprintf(sidecar, PathSize, "%s%s", files[i].path, SidecarExtension) < int(PathSize))
            remove_file(sidecar);
    }
    // A second pass, because list_replaced_files leaves out names that start with a dot, as the
    // temporary files do.
    FolderListing* listing = open_listing(folder);
    if (!listing) return;
    while (const char* name = next_name(listing)) {
        char path[PathSize];
        if (name[0] != '.' || !std::strstr(name, ".tmp") || !join(path, folder, name)) continue;
        int64_t modified = modified_ns(path);
        // A young temporary file may belong to a save still running in another process. Without
        // the test for modified >= 0, a failed time query (-1) would look like a very old file and
        // get it removed.
        if (file_kind(path) == FileKind::Plain && modified >= 0 && now_ns() - modified > LeftoverAgeNs)
            remove_file(path);
    }
    close_listing(listing);
}

} // namespace

bool find_replaced_folder(char folder[RecoveryPathSize]) {
    const char* missing = "";
    char recovery[PathSize];
    if (!find_state_folder(recovery, &missing)) return false;
    // Beside recovery/ in the same tamsel folder.
    const char* base = base_name(recovery);
    // The precision copies only the part before the last name: for "/s/tamsel/recovery" that is 10
    // characters, "/s/tamsel/", giving "/s/tamsel/replaced".
    int n = std::snprintf(folder, PathSize, "%.*sreplaced", int(base - recovery), recovery);
    return n > 0 && size_t(n) < PathSize;
}

int list_replaced_files(const char* folder, ReplacedFile* files, int most) {
    FolderListing* listing = open_listing(folder);
    // A missing folder just means that no version has been kept yet.
    if (!listing) return errno == ENOENT ? 0 : -1;
    int count = 0;
    while (const char* name = next_name(listing)) {
        if (name[0] == '.' || ends_with(name, SidecarExtension) || count == most) continue;
        ReplacedFile& file = files[count];
        // A rejected entry leaves count as it was, so the next name reuses the slot.
        if (!join(file.path, folder, name) || file_kind(file.path) != FileKind::Plain) continue;
        // The file's modification time stands for the time it was kept; the stamp in its name is
        // not parsed. If it cannot be told, the -1 sorts the file last.
        file.kept_ns = modified_ns(file.path);
        read_original(file.path, file.original);
        ++count;
    }
    close_listing(listing);
    std::sort(files, files + count, [](const ReplacedFile& a, const ReplacedFile& b) {
        // Equal times fall back to the path, so the order does not depend on how the folder
        // happens to list its names.
        if (a.kept_ns != b.kept_ns) return a.kept_ns > b.kept_ns;
        return std::strcmp(a.path, b.path) > 0;
    });
    return count;
}

bool keep_replaced_file(const char* path, const uint8_t* data, size_t length) {
    // One byte above the limit, so that a larger file shows: it reads as 1048577 bytes, which is
    // over 1048576, without being read to its end.
    static uint8_t old[ReplacedFileMost + 1];
    int64_t old_length = read_plain_file(path, old, sizeof old, true);
    if (old_length < 0) {
        // Nothing there, or no plain file (which the save refuses): nothing to keep.
        if (errno == ENOENT || errno == ENOTDIR || errno == EINVAL) return true;
        set_notice("%s: the version this save replaces is not kept: cannot read it: %s", path, std::strerror(errno));
        return false;
    }
    // Saving the same contents again loses nothing, so it uses up none of the kept places.
    if (size_t(old_length) == length && std::memcmp(old, data, length) == 0) return true;
    if (size_t(old_length) > ReplacedFileMost) {
        set_notice("%s: the version this save replaces is not kept: it is larger than 1 MiB", path);
        return false;
    }
    const char* recovery = recovery_folder();
    if (!recovery[0]) {
        set_notice("%s: the version this save replaces is not kept: no state folder is in use", path);
        return false;
    }
    char folder[PathSize];
    const char* base = base_name(recovery);
    if (std::snprintf(folder, PathSize, "%.*sreplaced", int(base - recovery), recovery) >= int(PathSize)) return false;
    if (!make_folders(folder)) {
        set_notice("%s: the version this save replaces is not kept: cannot make %s: %s", path, folder,
                   std::strerror(errno));
        return false;
    }

    char stamp[32], kept[PathSize], sidecar_path[PathSize];
    utc_stamp(stamp, sizeof stamp);
    bool named = false;
    // Tries STAMP-NAME, then STAMP-2-NAME, up to STAMP-99-NAME, for several saves within one
    // second.
    for (int n = 1; n < 100 && !named; ++n) {
        char prefix[48];
        if (n == 1)
            std::snprintf(prefix, sizeof prefix, "%s-", stamp);
        else
            std::snprintf(prefix, sizeof prefix, "%s-%d-", stamp, n);
        if (std::snprintf(kept, PathSize, "%s%c%s%s", folder, RecoveryPathSeparator, prefix, base_name(path)) >=
                int(PathSize) ||
            std::snprintf(sidecar_path, PathSize, "%s%s", kept, SidecarExtension) >= int(PathSize)) {
            set_notice("%s: the version this save replaces is not kept: its name is too long", path);
            return false;
        }
        // Assumes the name is free until either file turns out to exist. Both must be missing,
        // since a sidecar left from another version would be overwritten.
        named = true;
        for (const char* name : {kept, sidecar_path}) {
            FileKind kind = file_kind(name);
            // A name that cannot be checked might be taken, so this gives up rather than write
            // over a kept version.
            if (kind == FileKind::Unknown) {
                set_notice("%s: the version this save replaces is not kept: cannot look into %s: %s", path, folder,
                           std::strerror(errno));
                return false;
            }
            named = named && kind == FileKind::Missing;
        }
    }
    if (!named) {
        set_notice("%s: the version this save replaces is not kept: no free name in %s", path, folder);
        return false;
    }

    // Cleared so that a failure that sets no errno is reported as EIO, not with the reason of some
    // earlier call.
    errno = 0;
    if (!save_file_contents(kept, old, size_t(old_length))) {
        set_notice("%s: the version this save replaces is not kept: cannot write %s: %s", path, kept,
                   std::strerror(errno ? errno : EIO));
        return false;
    }
    // The sidecar names the file's whole path; without it (a failed write)
    // the kept version is still there, named by its file and time.
    static char sidecar[3 * 2 * PathSize + 256];
    static char work[PathSize], original[2 * PathSize], escaped[3 * 2 * PathSize + 1];
    if (!current_folder(work, sizeof work)) work[0] = 0;
    // Only a bare name gets the current folder in front: "a.txt" saved in "/w" is noted as
    // "/w/a.txt". A path with a separator, or an unknown current folder, leaves the name as given.
    if (std::strchr(path, '/') || std::strchr(path, RecoveryPathSeparator) || !work[0])
        std::snprintf(original, sizeof original, "%s", path);
    else
        std::snprintf(original, sizeof original, "%s%c%s", work, RecoveryPathSeparator, path);
    escape_sidecar_value(original, escaped, sizeof escaped);
    int64_t now = now_ns();
    // The nanoseconds are padded to nine digits: 2000000005 is written as 2.000000005, where an
    // unpadded 2.5 would read as two and a half seconds.
    int sidecar_length = std::snprintf(sidecar, sizeof sidecar, "%s\npath=%s\ntime=%" PRId64 ".%09" PRId64 "\n",
                                       SidecarFirstLine, escaped, now / 1000000000, now % 1000000000);
    errno = 0;
    // A failure here sets the notice but the result stays true, as the contents themselves are
    // already kept.
    if (sidecar_length > 0 && size_t(sidecar_length) < sizeof sidecar &&
        !save_file_contents(sidecar_path, reinterpret_cast<const uint8_t*>(sidecar), size_t(sidecar_length)))
        set_notice("%s: the version this save replaces is kept as %s, but its note of where it came from is not: %s",
                   path, kept, std::strerror(errno ? errno : EIO));
    // Runs last, so that the version just written counts among the newest and pushes out an older
    // one.
    prune(folder);
    return true;
}

const char* take_replaced_notice() {
    if (notice_given || !notice[0]) return nullptr;
    // From here on set_notice writes nothing more, so the returned text stays unchanged for the
    // rest of the run.
    notice_given = true;
    return notice;
}
