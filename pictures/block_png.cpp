#include "pictures/block_png.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <png.h>

// libpng reports errors by calling back and never returning; the callback
// keeps the message and jumps back to the setjmp of the stage that called
// libpng. Each stage below keeps only plain values of its own, and every
// buffer it fills is allocated by its caller before the stage starts, so
// the jump skips no destructor.
namespace {

struct Codec {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::string* error = nullptr;
    char warning[128] = "";                 // the last warning, which often says why an error follows
    char message[160] = "";                 // libpng's error, kept here: nothing may allocate (and throw) inside libpng
    std::vector<uint8_t>* output = nullptr; // writing: where the file's bytes go
    FILE* in = nullptr;                     // reading: the file, and what reading it came to
    size_t bytes_read = 0;
    bool ended = false;         // the file ended before the picture did
    int read_errno = 0;         // the system's reason a read failed
    bool out_of_memory = false; // a callback could not allocate
    bool worded = false;        // the error is already said in this program's words
};

void on_error(png_structp png, png_const_charp message) {
    auto* codec = static_cast<Codec*>(png_get_error_ptr(png));
    if (codec->warning[0])
        std::snprintf(codec->message, sizeof codec->message, "%s (%s)", message, codec->warning);
    else
        std::snprintf(codec->message, sizeof codec->message, "%s", message);
    png_longjmp(png, 1);
}

// libpng's error as the stage's error, once back outside libpng.
void take_libpng_error(Codec& codec) {
    if (codec.message[0]) *codec.error = codec.message;
}

// Only kept (copied: libpng may format it in a buffer of its own).
void on_warning(png_structp png, png_const_charp message) {
    auto* codec = static_cast<Codec*>(png_get_error_ptr(png));
    std::snprintf(codec->warning, sizeof codec->warning, "%s", message);
}

// A C++ exception must not pass through libpng's C frames: a failed
// allocation becomes a libpng error, and bad_alloc again once out of libpng.
void append_bytes(png_structp png, png_bytep data, size_t length) {
    auto* codec = static_cast<Codec*>(png_get_io_ptr(png));
    std::vector<uint8_t>* out = codec->output;
    try {
        out->insert(out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        codec->out_of_memory = true;
    }
    if (codec->out_of_memory) png_error(png, "out of memory");
}

void flush_nothing(png_structp) {}

// Reads through stdio as libpng's own reader does, but keeps whether the
// file ended, so that a short file is told from a damaged one.
void read_bytes(png_structp png, png_bytep data, size_t length) {
    auto* codec = static_cast<Codec*>(png_get_io_ptr(png));
    errno = 0;
    size_t got = std::fread(data, 1, length, codec->in);
    int reason = errno;
    codec->bytes_read += got;
    if (got != length) {
        codec->ended = std::feof(codec->in) != 0;
        // A failed read keeps the system's reason (EIO of a failing disk).
        if (!codec->ended) codec->read_errno = reason;
        png_error(png, "Read Error");
    }
}

// A count with a comma between thousands, as the messages write sizes.
std::string with_commas(uint64_t value) {
    std::string digits = std::to_string(value), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

bool write_stage(Codec& codec, uint32_t width, uint32_t height, const PngColour* palette, int colours,
                 int significant_bits, png_bytepp rows, std::vector<uint8_t>* out) {
    if (setjmp(png_jmpbuf(codec.png))) return false;
    codec.output = out;
    png_set_write_fn(codec.png, &codec, append_bytes, flush_nothing);
    png_set_IHDR(codec.png, codec.info, width, height, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color entries[16];
    for (int i = 0; i < colours; ++i) entries[i] = {palette[i].red, palette[i].green, palette[i].blue};
    png_set_PLTE(codec.png, codec.info, entries, colours);
    if (significant_bits >= 1 && significant_bits <= 7) {
        png_color_8 bits = {};
        bits.red = bits.green = bits.blue = png_byte(significant_bits);
        png_set_sBIT(codec.png, codec.info, &bits);
    }
    // Filters do not help palette pictures; leaving them out is smaller and faster.
    png_set_filter(codec.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    // A sheet is a few kilobytes of pixels at most scales: a small hash table
    // costs little in size, and clearing the default one took most of the time.
    png_set_compression_mem_level(codec.png, 3);
    png_write_info(codec.png, codec.info);
    png_set_packing(codec.png); // one index a byte in, two a byte in the file
    png_write_image(codec.png, rows);
    png_write_end(codec.png, nullptr);
    return true;
}

// What the header stage learns, for the caller to allocate by.
struct Header {
    uint32_t width, height;
    int colour_type;
    size_t row_bytes;
    bool indexed;
    int palette_size;
    png_colorp palette;
    int transparent_entries;
    png_bytep transparency;
};

// The chunks that cannot change the pixels read here; libpng skips them
// without looking inside (some are compressed and could be large).
const png_byte skipped_chunks[] =
    "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0"
    "sCAL\0sPLT\0sRGB\0tEXt\0tIME\0zTXt\0";
constexpr int skipped_chunk_count = 16;

bool header_stage(Codec& codec, FILE* in, const PngLimits& limits, Header& header) {
    if (setjmp(png_jmpbuf(codec.png))) return false;
    codec.in = in;
    png_set_read_fn(codec.png, &codec, read_bytes);
    // libpng's own size limit is lifted (to the largest size a PNG can
    // claim), so that the one below says it in this program's words.
    png_set_user_limits(codec.png, 0x7fffffff, 0x7fffffff);
    png_set_chunk_malloc_max(codec.png, 8u << 20);
    png_set_keep_unknown_chunks(codec.png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(codec.png, PNG_HANDLE_CHUNK_NEVER, skipped_chunks, skipped_chunk_count);
    png_read_info(codec.png, codec.info);

    png_uint_32 width, height;
    int depth, colour_type, interlace;
    png_get_IHDR(codec.png, codec.info, &width, &height, &depth, &colour_type, &interlace, nullptr, nullptr);
    header.width = width;
    header.height = height;
    header.colour_type = colour_type;
    std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width > limits.max_side || height > limits.max_side) {
        *codec.error = "is larger than the " + with_commas(limits.max_side) + "-pixel limit (" + size + ")";
        codec.worded = true;
        return false;
    }
    if (uint64_t(width) * height > limits.max_pixels) {
        *codec.error = "the picture is " + size + ", more than the " + std::to_string(limits.max_pixels) +
                       " pixels read at most";
        return false;
    }
    header.indexed = colour_type == PNG_COLOR_TYPE_PALETTE;
    header.palette_size = 0;
    header.transparent_entries = 0;
    if (header.indexed) {
        if (!png_get_PLTE(codec.png, codec.info, &header.palette, &header.palette_size)) {
            *codec.error = "a palette picture without a palette";
            return false;
        }
        if (png_get_valid(codec.png, codec.info, PNG_INFO_tRNS))
            png_get_tRNS(codec.png, codec.info, &header.transparency, &header.transparent_entries, nullptr);
        png_set_packing(codec.png);
    } else {
        png_set_scale_16(codec.png);
        png_set_expand_gray_1_2_4_to_8(codec.png);
        if (png_get_valid(codec.png, codec.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(codec.png);
        png_set_gray_to_rgb(codec.png);
        png_set_add_alpha(codec.png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(codec.png);
    png_read_update_info(codec.png, codec.info);
    header.row_bytes = png_get_rowbytes(codec.png, codec.info);
    return true;
}

bool pixel_stage(Codec& codec, png_bytepp rows) {
    if (setjmp(png_jmpbuf(codec.png))) return false;
    png_read_image(codec.png, rows);
    return true;
}

// libpng's structures go however the caller leaves, a bad_alloc included
// (no stage is running then, so no jump can skip this).
struct ReadStructs {
    Codec& codec;
    ~ReadStructs() { png_destroy_read_struct(&codec.png, &codec.info, nullptr); }
};
struct WriteStructs {
    Codec& codec;
    ~WriteStructs() { png_destroy_write_struct(&codec.png, &codec.info); }
};

} // namespace

bool write_indexed_png(const uint8_t* pixels, uint32_t width, uint32_t height, const PngColour* palette, int colours,
                       int significant_bits, std::vector<uint8_t>& out, std::string& error) {
    if (colours < 1 || colours > 16 || width == 0 || height == 0) {
        error = "nothing to write";
        return false;
    }
    std::vector<png_bytep> rows(height);
    for (uint32_t y = 0; y < height; ++y) rows[y] = const_cast<png_bytep>(pixels + size_t(y) * width);
    Codec codec;
    codec.error = &error;
    codec.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &codec, on_error, on_warning);
    if (!codec.png) {
        error = "out of memory";
        return false;
    }
    WriteStructs structs{codec};
    codec.info = png_create_info_struct(codec.png);
    if (!codec.info) {
        error = "out of memory";
        return false;
    }
    if (write_stage(codec, width, height, palette, colours, significant_bits, rows.data(), &out)) return true;
    if (codec.out_of_memory) throw std::bad_alloc();
    take_libpng_error(codec);
    return false;
}

bool read_png(FILE* in, const PngLimits& limits, PngPicture& picture, std::string& error) {
    Codec codec;
    codec.error = &error;
    codec.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &codec, on_error, on_warning);
    if (!codec.png) {
        error = "out of memory";
        return false;
    }
    ReadStructs structs{codec};
    codec.info = png_create_info_struct(codec.png);
    Header header = {};
    bool read = codec.info && header_stage(codec, in, limits, header);
    if (!codec.info) error = "out of memory";
    if (!read) take_libpng_error(codec);
    if (read) {
        size_t pixels = size_t(header.width) * header.height;
        size_t bytes_per_pixel = header.indexed ? 1 : 4;
        if (header.row_bytes != size_t(header.width) * bytes_per_pixel) {
            error = "unexpected row size";
            read = false;
        }
        std::vector<uint8_t>& plane = header.indexed ? picture.indices : picture.rgba;
        std::vector<png_bytep> rows;
        if (read) {
            plane.assign(pixels * bytes_per_pixel, 0);
            rows.resize(header.height);
            for (uint32_t y = 0; y < header.height; ++y) rows[y] = plane.data() + size_t(y) * header.row_bytes;
            read = pixel_stage(codec, rows.data());
            if (!read) take_libpng_error(codec);
        }
        if (read && header.indexed) {
            picture.palette.clear();
            for (int i = 0; i < header.palette_size; ++i)
                picture.palette.push_back({header.palette[i].red, header.palette[i].green, header.palette[i].blue});
            uint8_t alpha[256];
            for (int i = 0; i < 256; ++i)
                alpha[i] = i < header.transparent_entries ? header.transparency[i] : uint8_t(0xFF);
            picture.rgba.assign(pixels * 4, 0);
            for (size_t p = 0; p < pixels && read; ++p) {
                uint8_t index = picture.indices[p];
                if (index >= header.palette_size) {
                    error = "pixel (" + std::to_string(p % header.width) + ", " + std::to_string(p / header.width) +
                            ") has colour " + std::to_string(index) + " of a palette of " +
                            std::to_string(header.palette_size);
                    read = false;
                    break;
                }
                const PngColour& c = picture.palette[index];
                uint8_t* out = &picture.rgba[4 * p];
                out[0] = c.red;
                out[1] = c.green;
                out[2] = c.blue;
                out[3] = alpha[index];
            }
        }
        if (read) {
            picture.width = header.width;
            picture.height = header.height;
            picture.indexed = header.indexed;
            if (!header.indexed) {
                picture.indices.clear();
                picture.palette.clear();
            }
        }
    }
    if (!read) {
        picture = PngPicture();
        // The reasons a user can act on in plain words; the rest in libpng's.
        if (codec.read_errno != 0)
            error = std::strerror(codec.read_errno);
        else if (codec.ended)
            error = codec.bytes_read == 0 ? "is empty" : "ends early (truncated?)";
        else if (!codec.worded)
            error = "not a PNG picture that can be read: " + error;
    }
    return read;
}
