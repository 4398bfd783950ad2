// Saving on Windows: the read-only attribute, a file another program holds
// open, replacing a file, names in another case, a folder in the way, a
// failed write, and bytes that text mode would change.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "blocks/reset.h"
#include "blocks/store.h"
#include "files/block_file.h"
#include "files/block_image.h"
#include "files/file_save.h"
#include "tests/temp_folder.h"

namespace {

// Bytes that text mode would change: line ends, a Ctrl+Z, a zero.
std::vector<uint8_t> contents(uint8_t marker, size_t length = 600) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = uint8_t(i * 7 + marker);
    const uint8_t awkward[] = {'\r', '\n', '\n', 0x1A, 0, '\r'};
    std::copy(std::begin(awkward), std::end(awkward), bytes.begin());
    return bytes;
}
const std::vector<uint8_t> OldBytes = contents(3, 900), NewBytes = contents(5, 600);

// What is around the target while it is saved.
enum class Setting {
    NoFile,        // the name is free
    PlainFile,     // an ordinary file
    ReadOnly,      // a file with the read-only attribute
    HeldOpen,      // another program has it open, sharing reads and writes but not deletion
    HeldExclusive, // another program has it open and shares nothing
    Folder,        // a folder has the name
};

struct Case {
    const char* what;
    Setting setting;
    bool saved;
    int error;             // when not saved
    bool not_a_plain_file; // when not saved
};

const Case Cases[] = {
    {"a new file", Setting::NoFile, true, 0, false},
    {"an existing file is replaced", Setting::PlainFile, true, 0, false},
    {"the read-only attribute is refused", Setting::ReadOnly, false, EACCES, false},
    {"a file held open is rewritten in place", Setting::HeldOpen, true, 0, false},
    {"a file held open without sharing stays as it was", Setting::HeldExclusive, false, EBUSY, false},
    {"a folder is in the way", Setting::Folder, false, EISDIR, true},
};

HANDLE hold(const wchar_t* name, DWORD share) {
    return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
}

class WindowsSave : public ::testing::TestWithParam<Case> {};

TEST_P(WindowsSave, KeepsThePolicy) {
    const Case& c = GetParam();
    TempFolder folder;
    HANDLE held = INVALID_HANDLE_VALUE;
    switch (c.setting) {
    case Setting::NoFile: break;
    case Setting::Folder: std::filesystem::create_directory("TARGET.BLK"); break;
    default: write_bytes("TARGET.BLK", OldBytes);
    }
    if (c.setting == Setting::ReadOnly) {
        ASSERT_TRUE(::SetFileAttributesW(L"TARGET.BLK", FILE_ATTRIBUTE_READONLY));
    }
    if (c.setting == Setting::HeldOpen) held = hold(L"TARGET.BLK", FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (c.setting == Setting::HeldExclusive) held = hold(L"TARGET.BLK", 0);
    if (c.setting == Setting::HeldOpen || c.setting == Setting::HeldExclusive) {
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
    }

    SaveResult result = save_file_contents("TARGET.BLK", NewBytes.data(), NewBytes.size());
    if (held != INVALID_HANDLE_VALUE) {
        if (c.setting == Setting::HeldOpen) {
            // The holder reads the new contents through its own handle.
            std::vector<uint8_t> seen(NewBytes.size() + 16);
            DWORD got = 0;
            EXPECT_NE(::SetFilePointer(held, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
            EXPECT_TRUE(::ReadFile(held, seen.data(), DWORD(seen.size()), &got, nullptr));
            seen.resize(got);
            EXPECT_EQ(seen, NewBytes);
        }
        ::CloseHandle(held);
    }

    EXPECT_EQ(bool(result), c.saved) << c.what;
    if (c.saved) {
        EXPECT_EQ(read_bytes("TARGET.BLK"), NewBytes) << c.what;
    } else {
        EXPECT_EQ(result.error, c.error) << c.what;
        EXPECT_EQ(result.not_a_plain_file, c.not_a_plain_file) << c.what;
        if (c.setting != Setting::Folder) {
            EXPECT_EQ(read_bytes("TARGET.BLK"), OldBytes) << c.what;
        }
    }
    // Never a temporary file left beside it.
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"TARGET.BLK"}) << c.what;
    if (c.setting == Setting::ReadOnly) ::SetFileAttributesW(L"TARGET.BLK", FILE_ATTRIBUTE_NORMAL);
}

INSTANTIATE_TEST_SUITE_P(Settings, WindowsSave, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// A write that fails part-way, in the temporary file and in place: the old
// contents stay, and nothing is left beside them.
int writes_left = 0;
ssize_t failing_writer(int fd, const void* data, size_t length) {
    if (writes_left-- <= 0) {
        errno = ENOSPC;
        return -1;
    }
    size_t part = length > 100 ? 100 : length;
    return ::_write(fd, data, unsigned(part));
}

TEST(WindowsSaveFailure, AFailedWriteLeavesTheOldFileWhole) {
    for (bool held_open : {false, true}) {
        TempFolder folder;
        write_bytes("TARGET.BLK", OldBytes);
        HANDLE held = held_open ? hold(L"TARGET.BLK", FILE_SHARE_READ | FILE_SHARE_WRITE) : INVALID_HANDLE_VALUE;
        writes_left = 2;
        set_file_writer(failing_writer);
        SaveResult result = save_file_contents("TARGET.BLK", NewBytes.data(), NewBytes.size());
        set_file_writer(nullptr);
        if (held != INVALID_HANDLE_VALUE) ::CloseHandle(held);
        EXPECT_FALSE(result) << "held open: " << held_open;
        EXPECT_EQ(result.error, ENOSPC) << "held open: " << held_open;
        EXPECT_EQ(read_bytes("TARGET.BLK"), OldBytes) << "held open: " << held_open;
        EXPECT_EQ(folder_entries(), std::vector<std::string>{"TARGET.BLK"}) << "held open: " << held_open;
    }
}

// The editor's names: what the user types finds the file whatever its case,
// and saving keeps the name as it is stored.
TEST(WindowsNames, ATypedNameInAnotherCaseIsTheStoredFile) {
    TempFolder folder;
    BlockBank bank{};
    bank.blocks[2].cells[5] = 9;
    std::vector<uint8_t> image(BlockFileSize);
    encode_block_image(bank, default_palette, image.data());
    write_bytes("forest.blk", image);

    reset_store();
    ASSERT_TRUE(load_block_file("FOREST.BLK"));
    EXPECT_EQ(block_bank.blocks[2].cells[5], 9);

    block_bank.blocks[2].cells[5] = 4;
    ASSERT_TRUE(save_block_file("FOREST.BLK"));
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"forest.blk"});
    std::vector<uint8_t> saved = read_bytes("forest.blk");
    ASSERT_EQ(saved.size(), BlockFileSize);
    BlockBank read_back{};
    Palette colours = default_palette;
    decode_block_image(saved.data(), saved.size(), read_back, colours);
    EXPECT_EQ(read_back.blocks[2].cells[5], 4);
}

} // namespace
