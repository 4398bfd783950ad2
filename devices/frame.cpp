#include "devices/frame.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "devices/font.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void frame_colours(const Surface& source, uint32_t colours[PaletteSize]) {
    for (int i = 0; i < PaletteSize; ++i) {
        uint32_t red = eight_bit_value(source.levels[i][0]);
        uint32_t green = eight_bit_value(source.levels[i][1]);
        uint32_t blue = eight_bit_value(source.levels[i][2]);
        colours[i] = red << 16 | green << 8 | blue;
    }
}

// One screen row, screen columns first..last, as `scale` pixels each. The
// common case (the squares lie wholly inside the framebuffer) gets a loop per
// factor so that the compiler can keep it tight (scale 2 has its own way,
// below).
static void expand_row(const uint8_t* row, int first, int last, const uint32_t colours[PaletteSize], uint32_t* out,
                       int scale) {
    switch (scale) {
    case 1:
        for (int x = first; x <= last; ++x) *out++ = colours[row[x] & 15];
        break;
    case 3:
        for (int x = first; x <= last; ++x) {
            uint32_t c = colours[row[x] & 15];
            out[0] = c;
            out[1] = c;
            out[2] = c;
            out += 3;
        }
        break;
    default:
        for (int x = first; x <= last; ++x) {
            uint32_t c = colours[row[x] & 15];
            for (int i = 0; i < scale; ++i) out[i] = c;
            out += scale;
        }
        break;
    }
}

// Conversions of at least this many framebuffer pixels write their rows with
// streaming stores, which go to memory without first reading each line of
// the framebuffer into the cache. A block redraw at scale 2 writes 1.4 MB
// that was last touched one frame ago, so the reads cost more than the
// writes; a small area stays in the cache and is faster written plainly.
constexpr long StreamingPixels = 64 * 1024;

// The longest framebuffer row the streaming path expands into its line
// buffer first (640 screen pixels at scale 16).
constexpr int StreamingRowPixels = ScreenWidth * 16;

// Copies `count` pixels to framebuffer memory with streaming stores where
// the target allows them; the caller ends the run with stream_fence.
static void stream_row(uint32_t* out, const uint32_t* in, int count) {
#if defined(__SSE2__)
    while (count > 0 && (reinterpret_cast<uintptr_t>(out) & 15) != 0) {
        *out++ = *in++;
        --count;
    }
    for (; count >= 4; count -= 4, out += 4, in += 4)
        _mm_stream_si128(reinterpret_cast<__m128i*>(out), _mm_loadu_si128(reinterpret_cast<const __m128i*>(in)));
    while (count-- > 0) *out++ = *in++;
#else
    std::memcpy(out, in, static_cast<size_t>(count) * sizeof(uint32_t));
#endif
}

// Makes the streamed pixels visible to whoever reads the framebuffer next.
static void stream_fence() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// Scale 2, the usual window: two screen pixels side by side are four window
// pixels, 16 bytes, taken whole from a table of the 256 pairs of colours. The
// table is made again only when the colours change.
namespace {

struct DoubledPairs {
    uint32_t colours[PaletteSize];
    alignas(16) uint32_t pixels[PaletteSize * PaletteSize][4]; // index: left | right << 4
    bool made = false;
};

DoubledPairs doubled;

void make_doubled_pairs(const uint32_t colours[PaletteSize]) {
    if (doubled.made && std::memcmp(doubled.colours, colours, sizeof doubled.colours) == 0) return;
    std::memcpy(doubled.colours, colours, sizeof doubled.colours);
    for (int right = 0; right < PaletteSize; ++right)
        for (int left = 0; left < PaletteSize; ++left) {
            uint32_t* out = doubled.pixels[left | right << 4];
            out[0] = out[1] = colours[left];
            out[2] = out[3] = colours[right];
        }
    doubled.made = true;
}

// The 16 bytes of pair `index` to `out`, streamed past the cache when asked
// and `out` allows it (16-byte aligned).
inline void put_pair(uint32_t* out, int index, bool streaming) {
#if defined(__SSE2__)
    const __m128i pair = _mm_load_si128(reinterpret_cast<const __m128i*>(doubled.pixels[index]));
    if (streaming)
        _mm_stream_si128(reinterpret_cast<__m128i*>(out), pair);
    else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), pair);
#else
    (void)streaming;
    std::memcpy(out, doubled.pixels[index], 16);
#endif
}

// Screen columns first..last of `row` into framebuffer row `out` at scale 2;
// with `Both`, into the row `next` pixels below it as well, in the same pass
// (the second row of the squares, which lies as `out` does against 16 bytes
// when the pitch is a multiple of 4 pixels).
template <bool Both>
void expand_row_doubled(const uint8_t* row, int first, int last, uint32_t* out, std::ptrdiff_t next, bool streaming) {
    int x = first;
    // Streaming stores need 16-byte alignment, which one screen pixel (8
    // bytes) reaches only from an 8-byte boundary.
    const uintptr_t address = reinterpret_cast<uintptr_t>(out);
    streaming = streaming && address % 8 == 0;
    if (streaming && address % 16 != 0 && x <= last) {
        const uint32_t* single = doubled.pixels[(row[x] & 15) * 17];
        std::memcpy(out, single, 8);
        if (Both) std::memcpy(out + next, single, 8);
        out += 2;
        ++x;
    }
    for (; x + 1 <= last; x += 2, out += 4) {
        const int index = (row[x] & 15) | (row[x + 1] & 15) << 4;
        put_pair(out, index, streaming);
        if (Both) put_pair(out + next, index, streaming);
    }
    if (x <= last) {
        const uint32_t* single = doubled.pixels[(row[x] & 15) * 17];
        std::memcpy(out, single, 8);
        if (Both) std::memcpy(out + next, single, 8);
    }
}

} // namespace

void frame_convert(const Surface& source, const FrameTarget& target, PixelRect area) {
    const int scale = std::max(target.scale, 1);

    // Screen pixels asked for and on the screen.
    int x1 = std::max<int>(area.x1, 0), x2 = std::min<int>(area.x2, ScreenWidth - 1);
    int y1 = std::max<int>(area.y1, 0), y2 = std::min<int>(area.y2, ScreenHeight - 1);
    if (x1 > x2 || y1 > y2) return;

    // Framebuffer pixels they cover, inside the framebuffer (the window may be
    // smaller than the screen, with a negative offset).
    int fx1 = std::max(target.offset_x + x1 * scale, 0);
    int fx2 = std::min(target.offset_x + (x2 + 1) * scale, target.width) - 1;
    int fy1 = std::max(target.offset_y + y1 * scale, 0);
    int fy2 = std::min(target.offset_y + (y2 + 1) * scale, target.height) - 1;
    if (fx1 > fx2 || fy1 > fy2) return;

    // Screen columns and rows behind those framebuffer pixels.
    int sx1 = (fx1 - target.offset_x) / scale, sx2 = (fx2 - target.offset_x) / scale;
    int sy1 = (fy1 - target.offset_y) / scale, sy2 = (fy2 - target.offset_y) / scale;

    uint32_t colours[PaletteSize];
    frame_colours(source, colours);

    const bool whole_squares = target.offset_x + sx1 * scale == fx1 && target.offset_x + (sx2 + 1) * scale == fx2 + 1;
    const size_t row_bytes = static_cast<size_t>(fx2 - fx1 + 1) * sizeof(uint32_t);

    const int row_pixels = fx2 - fx1 + 1;
    const bool streaming = static_cast<long>(row_pixels) * (fy2 - fy1 + 1) >= StreamingPixels;
    if (whole_squares && scale == 2) {
        make_doubled_pairs(colours);
        for (int sy = sy1; sy <= sy2; ++sy) {
            int top = std::max(target.offset_y + sy * scale, fy1);
            int bottom = std::min(target.offset_y + (sy + 1) * scale - 1, fy2);
            uint32_t* out = target.pixels + static_cast<std::ptrdiff_t>(top) * target.pitch + fx1;
            if (bottom == top + 1 && target.pitch % 4 == 0) {
                expand_row_doubled<true>(source.pixels[sy], sx1, sx2, out, target.pitch, streaming);
            } else {
                for (int y = top; y <= bottom; ++y, out += target.pitch)
                    expand_row_doubled<false>(source.pixels[sy], sx1, sx2, out, 0, streaming);
            }
        }
        if (streaming) stream_fence();
        return;
    }
    if (whole_squares && row_pixels <= StreamingRowPixels && streaming) {
        static uint32_t line[StreamingRowPixels];
        for (int sy = sy1; sy <= sy2; ++sy) {
            int top = std::max(target.offset_y + sy * scale, fy1);
            int bottom = std::min(target.offset_y + (sy + 1) * scale - 1, fy2);
            expand_row(source.pixels[sy], sx1, sx2, colours, line, scale);
            for (int y = top; y <= bottom; ++y)
                stream_row(target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch + fx1, line, row_pixels);
        }
        stream_fence();
        return;
    }

    for (int sy = sy1; sy <= sy2; ++sy) {
        int top = std::max(target.offset_y + sy * scale, fy1);
        int bottom = std::min(target.offset_y + (sy + 1) * scale - 1, fy2);
        uint32_t* first = target.pixels + static_cast<std::ptrdiff_t>(top) * target.pitch + fx1;
        const uint8_t* row = source.pixels[sy];

        if (whole_squares) {
            expand_row(row, sx1, sx2, colours, first, scale);
        } else {
            // Squares cut at the framebuffer's left or right edge.
            for (int fx = fx1; fx <= fx2; ++fx) first[fx - fx1] = colours[row[(fx - target.offset_x) / scale] & 15];
        }

        // The other rows of this screen row's squares are the same pixels.
        for (int y = top + 1; y <= bottom; ++y)
            std::memcpy(target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch + fx1, first, row_bytes);
    }
}

void frame_convert_text(const Surface& source, const FrameTarget& target) {
    const int scale = std::max(target.scale, 1);
    uint32_t colours[PaletteSize];
    frame_colours(source, colours);

    // One text screen row of pixels at a time, then expanded like the picture.
    static uint32_t line[TextScreenWidth];
    for (int y = 0; y < TextScreenHeight; ++y) {
        const TextCell* cells = source.text_cells[y / GlyphHeight];
        for (int column = 0; column < TextColumns; ++column) {
            uint8_t bits = font_glyphs[cells[column].character][y % GlyphHeight];
            uint32_t ink = colours[cells[column].colour & 15];
            for (int i = 0; i < GlyphWidth; ++i)
                line[column * GlyphWidth + i] = (bits & (0x80 >> i)) ? ink : colours[0];
        }
        for (int fy = std::max(target.offset_y + y * scale, 0);
             fy < std::min(target.offset_y + (y + 1) * scale, target.height); ++fy) {
            uint32_t* out = target.pixels + static_cast<std::ptrdiff_t>(fy) * target.pitch;
            for (int fx = std::max(target.offset_x, 0);
                 fx < std::min(target.offset_x + TextScreenWidth * scale, target.width); ++fx)
                out[fx] = line[(fx - target.offset_x) / scale];
        }
    }
}
