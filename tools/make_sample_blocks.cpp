// Draws eight sample blocks in the default palette with code and saves them
// as a block file: the file that the README's exported sheet is made from,
// and the first seed of the PNG reader's fuzzing corpus.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "blocks/store.h"
#include "files/block_image.h"
#include "files/file_save.h"
#include "tools/output_argument.h"

static BlockBank bank;

static void set(int b, int c, int r, int colour) { bank.blocks[b].cells[BlockSide * c + r] = int16_t(colour); }

int main(int argc, char** argv) {
    require_output_argument(argc, "make_sample_blocks", "OUTPUT.BLK");
    for (int c = 0; c < BlockSide; ++c)
        for (int r = 0; r < BlockSide; ++r) {
            // 1: bricks, red on grey mortar, every other course shifted.
            bool mortar = r % 6 == 5 || (c + (r / 6 % 2) * 5) % 10 == 9;
            set(0, c, r, mortar ? 7 : 4);
            // 2: a chequer of 5 x 5 squares.
            set(1, c, r, (c / 5 + r / 5) % 2 ? 15 : 1);
            // 3: diamonds in every colour from the middle out.
            set(2, c, r, (std::abs(2 * c - 29) + std::abs(2 * r - 29)) / 4 % 16);
            // 4: a yellow sun on blue sky with a green hill.
            double dx = c - 14.5, dy = r - 11.5;
            int sky = r > 22 + (c % 7 == 3) ? 2 : 9;
            set(3, c, r, dx * dx + dy * dy < 49 ? 14 : sky);
            // 5: diagonal stripes through the palette.
            set(4, c, r, (c + r) / 2 % 16);
            // 6: a fir tree on grass.
            int half = r / 2;
            bool trunk = r >= 24 && r < 28 && c >= 13 && c <= 16;
            bool needles = r >= 2 && r < 24 && std::abs(2 * c - 29) <= 2 * (half - (r / 8) * 3) + 1;
            set(5, c, r, trunk ? 6 : needles ? 2 : r >= 28 ? 10 : 11);
            // 7: waves.
            double wave = 15 + 4 * std::sin(c * 0.42);
            set(6, c, r, r < wave - 1 ? 3 : r < wave + 1 ? 15 : 1);
            // 8: a face.
            double fx = c - 14.5, fy = r - 14.5, d = fx * fx + fy * fy;
            bool eye = (std::abs(fx) - 5) * (std::abs(fx) - 5) + (fy + 4) * (fy + 4) < 5;
            bool mouth = fy > 3 && fy < 7 && d < 90 && d > 45;
            set(7, c, r, d > 196 ? 0 : eye || mouth ? 0 : d > 169 ? 6 : 14);
        }
    uint8_t image[BlockFileSize];
    encode_block_image(bank, default_palette, image);
    if (SaveResult saved = save_file_contents(argv[1], image, sizeof image); !saved) {
        std::fprintf(stderr, "make_sample_blocks: %s: cannot be saved: %s\n", argv[1], std::strerror(saved.error));
        return 1;
    }
    return 0;
}
