#include "files/name_completion.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

#include "blocks/store.h"
#include "files/block_file.h"
#include "files/file_save_system.h"

namespace {

// The folder's names are gathered here: a prompt allocates nothing. A folder
// with more block files than this completes among the first of them.
constexpr int MostNames = 1024;
struct Stem {
    char text[LongestNameStem + 1];
};
Stem stems[MostNames];

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

} // namespace

bool nth_block_name_starting_with(const char* start, int nth, char* stem, size_t size) {
    int count = 0;
    size_t start_length = std::strlen(start);
    save_system::list_folder("", [&](const char* name) {
        if (count == MostNames || !fits_editor_name(name)) return;
        size_t length = std::strlen(name) - ExtensionLength;
        if (length < start_length) return;
        for (size_t i = 0; i < start_length; ++i)
            if (upper(name[i]) != upper(start[i])) return;
        // Only a plain file can be loaded.
        struct stat info;
        if (::stat(name, &info) != 0 || !S_ISREG(info.st_mode)) return;
        Stem& s = stems[count++];
        for (size_t i = 0; i < length; ++i) s.text[i] = upper(name[i]);
        s.text[length] = 0;
    });
    if (count == 0) return false;
    std::sort(stems, stems + count, [](const Stem& a, const Stem& b) { return std::strcmp(a.text, b.text) < 0; });
    // FOREST.BLK and forest.blk are one name to the editor.
    count = int(std::unique(stems, stems + count,
                            [](const Stem& a, const Stem& b) { return std::strcmp(a.text, b.text) == 0; }) -
                stems);
    const Stem& chosen = stems[nth % count];
    size_t length = std::strlen(chosen.text);
    if (length >= size) return false;
    std::memcpy(stem, chosen.text, length + 1);
    return true;
}
