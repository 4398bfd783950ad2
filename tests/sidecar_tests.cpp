// The recovery copy's sidecar as text: what is written comes back as it was
// (folder names with line breaks and "%" included), and every way a sidecar
// can be cut short or damaged is refused, so that a copy is never offered on
// the word of a broken one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "blocks/board.h"
#include "recovery/sidecar.h"

namespace {

// The facts start zeroed, so places not set below are empty and whole boards can be compared byte
// by byte. The folder holds both a line break and a "%", the two characters that need care in a
// format of key=value lines.
SidecarFacts sample_facts() {
    SidecarFacts facts = {};
    std::snprintf(facts.folder, sizeof facts.folder, "%s", "/home/ann/tiles\nold 100%");
    std::snprintf(facts.name, sizeof facts.name, "%s", "FOREST.BLK");
    // The digits below a second are not zero, so a time that lost its fraction on the way through
    // the text would not compare equal. The text has the seconds first, then a dot:
    // "time=1766259900.".
    facts.written_ns = 1766259900123456789;
    facts.process = 4242;
    facts.checksum_count = 2;
    // The first checksum has a leading zero, which must be kept for its 16 digits, and the second
    // has its top bit set, so it would not fit a signed 64-bit number.
    facts.checksums[0] = 0x0123456789abcdefull;
    facts.checksums[1] = 0xfedcba9876543210ull;
    // A place holds the block number plus one, and 0 means empty, which is why block 2 is stored
    // as 3 and block 0 as 1.
    facts.boards[0].places[0] = 3;                 // (0, 0): block 2
    facts.boards[0].places[BoardSide * 9 + 9] = 8; // (9, 9): block 7
    facts.boards[1].places[BoardSide * 4 + 2] = 1; // (4, 2): block 0
    return facts;
}

std::string formatted(const SidecarFacts& facts) {
    // An escape such as "%0A" takes three characters for one byte, hence the factor of three on
    // the path size.
    char text[3 * RecoveryPathSize + 256];
    int length = format_sidecar(facts, text, sizeof text);
    // EXPECT and not ASSERT, because a fatal gtest assertion can only be used in a function
    // returning void. On failure the caller gets an empty string, which does not parse as a
    // sidecar.
    EXPECT_GT(length, 0);
    return length > 0 ? std::string(text, size_t(length)) : std::string();
}

TEST(Sidecar, WhatIsWrittenIsReadBackAsItWas) {
    // Only the boards that go with a written checksum are compared, so with a count of 0 just the
    // folder, name, time and process are checked.
    for (int checksums : {0, 1, 2}) {
        SidecarFacts facts = sample_facts();
        facts.checksum_count = checksums;
        std::string text = formatted(facts);
        EXPECT_EQ(text.find("tiles\nold"), std::string::npos) << "a line break in a value is escaped";
        SidecarFacts back;
        ASSERT_TRUE(parse_sidecar(text.c_str(), back)) << text;
        EXPECT_STREQ(back.folder, facts.folder);
        EXPECT_STREQ(back.name, facts.name);
        EXPECT_EQ(back.written_ns, facts.written_ns);
        EXPECT_EQ(back.process, facts.process);
        ASSERT_EQ(back.checksum_count, checksums);
        for (int i = 0; i < checksums; ++i) {
            EXPECT_EQ(back.checksums[i], facts.checksums[i]) << i;
            EXPECT_EQ(std::memcmp(&back.boards[i], &facts.boards[i], sizeof(Board)), 0) << i;
        }
    }
    // Each board as the text of NAME.BRD without its line ends.
    std::string text = formatted(sample_facts());
    // The board has 100 places: "3" for block 2 comes first, "8" for block 7 last, and 98 dots
    // stand for the empty ones between.
    EXPECT_NE(text.find("\nboard=3" + std::string(98, '.') + "8\n"), std::string::npos) << text;
    // In the text the first coordinate runs fastest, unlike in the array. Place (4, 2) is at index
    // 10 * 4 + 2 = 42 in the array but at 10 * 2 + 4 = 24 in the text, so 24 dots come before the
    // "1".
    EXPECT_NE(text.find("\nprevious_board=" + std::string(24, '.') + "1" + std::string(75, '.') + "\n"),
              std::string::npos)
        << text;
}

TEST(Sidecar, AnOlderSidecarWithoutABoardMeansAnEmptyOne) {
    std::string text = formatted(sample_facts());
    // The leading line break in the key keeps "board=" from matching the tail of
    // "previous_board=".
    for (const char* key : {"\nboard=", "\nprevious_board="}) {
        size_t at = text.find(key);
        ASSERT_NE(at, std::string::npos);
        // Erasing starts after the line break that ends the previous line and takes this line's
        // own line break along, so the neighbouring lines stay whole.
        text.erase(at + 1, text.find('\n', at + 1) - at);
    }
    ASSERT_EQ(text.find("board="), std::string::npos) << text;
    SidecarFacts back;
    ASSERT_TRUE(parse_sidecar(text.c_str(), back)) << text;
    Board empty{};
    for (const Board& read : back.boards) EXPECT_EQ(std::memcmp(&read, &empty, sizeof empty), 0);
}

TEST(Sidecar, ADamagedOrCutShortSidecarIsRefused) {
    const std::string good = formatted(sample_facts());
    // Replaces the first match only. A pattern that is not found fails the test by itself, so a
    // case cannot pass for the wrong reason after the format has changed.
    auto replaced = [&](const char* from, const char* to) {
        std::string text = good;
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, std::strlen(from), to);
    };
    // Each damaged text differs from the good one in a single respect, so a refusal points at one
    // rule. Appending works for the third checksum because the good text already has two. A board
    // digit is the block number plus one: 8 is block 7 and is accepted in the good text, 9 is
    // refused.
    struct Case {
        const char* what;
        std::string text;
        bool whole;
    } cases[] = {
        {"the whole sidecar", good, true},
        {"an unknown key is passed over", good + "colour=blue\n", true},
        {"nothing", "", false},
        {"the last line without its line break", good.substr(0, good.size() - 1), false},
        {"cut in the middle", good.substr(0, good.size() / 2), false},
        {"another first line", replaced("Tamsel recovery copy", "Tamsel replaced file"), false},
        {"no folder", replaced("folder=", "place="), false},
        {"no time", replaced("time=", "when="), false},
        {"a time with a letter", replaced("time=1766259900.", "time=1766259900x"), false},
        {"a broken escape", replaced("%0A", "%0G"), false},
        {"a checksum one digit short", replaced("fnv1a64:0123456789abcdef", "fnv1a64:0123456789abcde"), false},
        {"a checksum of another kind", replaced("fnv1a64:0123456789abcdef", "crc32:0123456789abcdef"), false},
        {"a checksum with no hex digit", replaced("fnv1a64:0123456789abcdef", "fnv1a64:0123456789abcdeg"), false},
        {"three checksums", good + "checksum=fnv1a64:0000000000000000\n", false},
        {"a board one place short", replaced("........8\n", "........\n"), false},
        {"a board one place long", replaced("........8\n", "........8.\n"), false},
        {"a board with block 9", replaced("board=3", "board=9"), false},
        {"a board with a blank", replaced("board=3", "board= "), false},
    };
    for (const Case& c : cases) {
        SidecarFacts facts;
        EXPECT_EQ(parse_sidecar(c.text.c_str(), facts), c.whole) << c.what;
    }
}

TEST(Sidecar, AValueThatDoesNotFitIsNoSidecar) {
    SidecarFacts facts = sample_facts();
    char small[64];
    EXPECT_EQ(format_sidecar(facts, small, sizeof small), -1);
    // Room for three characters and the terminating zero. "FOREST.BLK" is too long for it, while
    // "A%00B" would decode to just three bytes and fit, so its refusal can only come from the zero
    // byte.
    char name[4];
    EXPECT_FALSE(unescape_sidecar_value("FOREST.BLK", 10, name, sizeof name));
    EXPECT_FALSE(unescape_sidecar_value("A%00B", 5, name, sizeof name)) << "a zero byte would cut the value short";
}

TEST(Sidecar, TheChecksumIsFnv1a64) {
    // The published FNV-1a 64 values of "" and "a".
    EXPECT_EQ(recovery_checksum(reinterpret_cast<const uint8_t*>(""), 0), 0xcbf29ce484222325ull);
    // One byte is enough to tell FNV-1a, which mixes the byte in before multiplying, from FNV-1,
    // which does it the other way round; the empty input above shows only the starting value.
    EXPECT_EQ(recovery_checksum(reinterpret_cast<const uint8_t*>("a"), 1), 0xaf63dc4c8601ec8cull);
}

} // namespace
