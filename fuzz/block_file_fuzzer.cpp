// Any bytes of any length as a block file: the reader must neither crash nor
// touch anything outside the store, and every palette level it leaves must
// be within 0..63.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "blocks/reset.h"
#include "blocks/store.h"
#include "files/block_file.h"

static void check(bool ok) {
    if (!ok) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    reset_store();
    // The editor's state beside the store must come through untouched.
    unsigned char editor_before[sizeof editor];
    std::memcpy(editor_before, &editor, sizeof editor);
    // Straight from memory...
    decode_block_image(data, size, block_bank, palette);
    clamp_palette_levels(palette);
    for (const PaletteEntry& e : palette.entries)
        check(e.red >= 0 && e.red <= 63 && e.green >= 0 && e.green <= 63 && e.blue >= 0 && e.blue <= 63);
    BlockBank decoded = block_bank;
    Palette decoded_palette = palette;

    // ...and through the file reader, which must give the same store.
    reset_store();
    int fd = memfd_create("block-file", 0);
    if (fd < 0) return 0;
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    lseek(fd, 0, SEEK_SET);
    check(read_block_file(fd));
    close(fd);
    check(std::memcmp(&decoded, &block_bank, sizeof block_bank) == 0);
    check(std::memcmp(&decoded_palette, &palette, sizeof palette) == 0);
    check(std::memcmp(editor_before, &editor, sizeof editor) == 0);
    return 0;
}
