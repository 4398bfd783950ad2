// The PNG writer and reader: what the writer puts in the file, the colour
// types the reader turns into RGBA, and the files it refuses (huge claimed
// sizes before allocating anything for them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

#include "pictures/block_png.h"
#include "tests/memory_file.h"

namespace {

bool read_from_memory(const std::vector<uint8_t>& bytes, PngPicture& picture, std::string& error,
                      const PngLimits& limits = DefaultPngLimits) {
    FILE* in = stream_of_bytes(bytes.data(), bytes.size());
    if (!in) return false;
    bool read = read_png(in, limits, picture, error);
    std::fclose(in);
    return read;
}

// The data of the first chunk of `type`, or nothing.
std::vector<uint8_t> chunk_data(const std::vector<uint8_t>& png, const char* type) {
    for (size_t at = 8; at + 12 <= png.size();) {
        uint32_t length = uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 |
                          png[at + 3];
        if (std::memcmp(&png[at + 4], type, 4) == 0)
            return std::vector<uint8_t>(png.begin() + long(at + 8), png.begin() + long(at + 8 + length));
        at += 12 + length;
    }
    return {};
}

void append_chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    uint32_t length = uint32_t(data.size());
    for (int shift : {24, 16, 8, 0}) png.push_back(uint8_t(length >> shift));
    size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    uint32_t crc = uint32_t(crc32(0, &png[start], uInt(png.size() - start)));
    for (int shift : {24, 16, 8, 0}) png.push_back(uint8_t(crc >> shift));
}

// A PNG whose header claims `width` × `height` RGB pixels, followed by one
// tiny IDAT and IEND.
std::vector<uint8_t> claimed_size_png(uint32_t width, uint32_t height) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    for (uint32_t v : {width, height})
        for (int shift : {24, 16, 8, 0}) header.push_back(uint8_t(v >> shift));
    header.insert(header.end(), {8, 2, 0, 0, 0});
    append_chunk(png, "IHDR", header);
    append_chunk(png, "IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    append_chunk(png, "IEND", {});
    return png;
}

const PngColour four_colours[] = {{0, 0, 0}, {255, 0, 0}, {0, 182, 101}, {255, 255, 255}};

#ifdef __GLIBC__
// A stream of `bytes` whose read fails with `reason` once `good` bytes have
// been given, as a failing disk fails part of the way through a file.
struct FailingBytes {
    const std::vector<uint8_t>* bytes;
    size_t good, at;
    int reason;
};

FILE* stream_failing_after(FailingBytes& source) {
    cookie_io_functions_t calls = {};
    calls.read = [](void* cookie, char* buffer, size_t size) -> ssize_t {
        auto* source = static_cast<FailingBytes*>(cookie);
        if (source->at >= source->good) {
            if (source->at >= source->bytes->size()) return 0;
            errno = source->reason;
            return -1;
        }
        size_t n = std::min(size, source->good - source->at);
        std::memcpy(buffer, source->bytes->data() + source->at, n);
        source->at += n;
        return ssize_t(n);
    };
    return fopencookie(&source, "r", calls);
}
#endif

} // namespace

TEST(BlockPng, WritesAFourBitPaletteWithSignificantBits) {
    const uint8_t pixels[] = {0, 1, 2, 3, 3, 2, 1, 0};
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(write_indexed_png(pixels, 4, 2, four_colours, 4, 6, png, error)) << error;
    std::vector<uint8_t> header = chunk_data(png, "IHDR");
    ASSERT_EQ(header.size(), 13u);
    EXPECT_EQ(header[8], 4) << "bit depth";
    EXPECT_EQ(header[9], 3) << "colour type";
    EXPECT_EQ(chunk_data(png, "PLTE").size(), 12u);
    EXPECT_EQ(chunk_data(png, "sBIT"), (std::vector<uint8_t>{6, 6, 6}));

    PngPicture picture;
    ASSERT_TRUE(read_from_memory(png, picture, error)) << error;
    EXPECT_EQ(picture.width, 4u);
    EXPECT_EQ(picture.height, 2u);
    ASSERT_TRUE(picture.indexed);
    EXPECT_EQ(picture.indices, std::vector<uint8_t>(pixels, pixels + 8));
    ASSERT_EQ(picture.palette.size(), 4u);
    for (int i = 0; i < 8; ++i) {
        const PngColour& c = four_colours[pixels[i]];
        const uint8_t* p = &picture.rgba[4 * size_t(i)];
        EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{c.red, c.green, c.blue, 255}))
            << "pixel " << i;
    }
}

TEST(BlockPng, NoSignificantBitsChunkWhenAllEightAre) {
    const uint8_t pixels[] = {0};
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(write_indexed_png(pixels, 1, 1, four_colours, 4, 8, png, error));
    EXPECT_TRUE(chunk_data(png, "sBIT").empty());
}

TEST(BlockPng, RefusesHugeClaimedSizesQuickly) {
    struct Case {
        uint32_t width, height;
        const char* says;
    } cases[] = {
        {30000, 30000, "30000 x 30000"}, // within the side limit, far beyond the pixel limit
        {100000, 30, "is larger than the 32,768-pixel limit (100000 x 30)"}, // beyond the side limit
        {0x7FFFFFFF, 0x7FFFFFFF, ""},                                        // the largest a PNG may claim
    };
    for (const Case& c : cases) {
        PngPicture picture;
        std::string error;
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(read_from_memory(claimed_size_png(c.width, c.height), picture, error)) << c.width;
        auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::milliseconds(200)) << c.width << " x " << c.height;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_TRUE(picture.rgba.empty());
    }
}

TEST(BlockPng, ASizeWithinTheLimitsButMissingItsPixelsIsAnError) {
    PngPicture picture;
    std::string error;
    EXPECT_FALSE(read_from_memory(claimed_size_png(300, 200), picture, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(picture.width, 0u);
}

TEST(BlockPng, RefusesWhatIsNotAWholePng) {
    const uint8_t pixels[] = {0, 1, 2, 3};
    std::vector<uint8_t> good;
    std::string error;
    ASSERT_TRUE(write_indexed_png(pixels, 2, 2, four_colours, 4, 6, good, error));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"a block file's first bytes", {0, 0, 0, 0, 1, 0, 2, 0}},
        {"cut after the header", std::vector<uint8_t>(good.begin(), good.begin() + 33)},
        {"cut in the pixels", std::vector<uint8_t>(good.begin(), good.end() - 20)},
    };
    for (const Case& c : cases) {
        PngPicture picture;
        EXPECT_FALSE(read_from_memory(c.bytes, picture, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(BlockPng, APaletteIndexBeyondThePaletteIsAnError) {
    // Index 3 in a file whose palette has been cut to 3 entries.
    const uint8_t pixels[] = {0, 1, 2, 3};
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(write_indexed_png(pixels, 2, 2, four_colours, 3, 6, png, error));
    PngPicture picture;
    EXPECT_FALSE(read_from_memory(png, picture, error));
    EXPECT_NE(error.find("colour 3 of a palette of 3"), std::string::npos) << error;
}

TEST(BlockPng, AReadThatFailsIsSaidWithTheSystemsReasonWhereverItFails) {
#ifndef __GLIBC__
    GTEST_SKIP() << "streams over a failing reader are made with glibc's fopencookie";
#else
    const uint8_t pixels[] = {0, 1, 2, 3, 3, 2, 1, 0};
    std::vector<uint8_t> good;
    std::string error;
    ASSERT_TRUE(write_indexed_png(pixels, 4, 2, four_colours, 4, 6, good, error));
    // Where the pixel data begins: a read failing before it cannot have the picture.
    size_t pixel_data = 8;
    while (pixel_data + 8 <= good.size() && std::memcmp(&good[pixel_data + 4], "IDAT", 4) != 0)
        pixel_data += 12 + (size_t(good[pixel_data]) << 24 | size_t(good[pixel_data + 1]) << 16 |
                            size_t(good[pixel_data + 2]) << 8 | good[pixel_data + 3]);
    pixel_data += 8;
    ASSERT_LT(pixel_data, good.size());
    // Every byte the read can fail before, with the reasons a disk or a
    // network file system gives: the system's reason, or (once the pixels
    // are all in, the rest of the file being left unread) the whole picture.
    for (int reason : {EIO, ESTALE}) {
        for (size_t at = 0; at < good.size(); ++at) {
            SCOPED_TRACE("failing after " + std::to_string(at) + " bytes with " + std::strerror(reason));
            FailingBytes source = {&good, at, 0, reason};
            FILE* in = stream_failing_after(source);
            ASSERT_TRUE(in);
            PngPicture picture;
            error.clear();
            bool read = read_png(in, DefaultPngLimits, picture, error);
            std::fclose(in);
            if (read) {
                EXPECT_GT(at, pixel_data);
                EXPECT_EQ(picture.indices, std::vector<uint8_t>(pixels, pixels + 8));
                continue;
            }
            EXPECT_EQ(error, std::strerror(reason));
            EXPECT_TRUE(picture.rgba.empty() && picture.width == 0);
        }
    }
    // The same stream that does not fail reads the picture.
    FailingBytes whole = {&good, good.size(), 0, EIO};
    FILE* in = stream_failing_after(whole);
    ASSERT_TRUE(in);
    PngPicture picture;
    EXPECT_TRUE(read_png(in, DefaultPngLimits, picture, error)) << error;
    std::fclose(in);
    EXPECT_EQ(picture.width, 4u);
#endif
}
