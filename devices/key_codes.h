// The PC keyboard's codes as the prompts read them: a key with a character
// gives its code page 437 code; a key without one (a cursor or function key)
// gives ExtendedKey and then its scan code at the next read. Every backend
// turns its own key events into these, and the entry field judges them.
#pragma once

#include <cstdint>

// Control keys with a character code.
constexpr int16_t BackspaceKey = 8;
constexpr int16_t TabKey = 9;
constexpr int16_t EnterKey = 13;
constexpr int16_t EscapeKey = 27;
// The first code of a key without a character.
constexpr int16_t ExtendedKey = 0;
// Codes from here on, except DeleteCode, are characters that show.
constexpr int16_t FirstShownCode = 32;
constexpr int16_t DeleteCode = 127;

// Scan codes of the keys without a character (the second code).
constexpr int16_t ScanF1 = 59; // F1..F10 are 59..68
constexpr int16_t ScanHome = 71;
constexpr int16_t ScanUp = 72;
constexpr int16_t ScanPageUp = 73;
constexpr int16_t ScanLeft = 75;
constexpr int16_t ScanRight = 77;
constexpr int16_t ScanEnd = 79;
constexpr int16_t ScanDown = 80;
constexpr int16_t ScanPageDown = 81;
constexpr int16_t ScanInsert = 82;
constexpr int16_t ScanDelete = 83;
constexpr int16_t ScanF11 = 133;
constexpr int16_t ScanF12 = 134;

// Scan codes of keys with a character, for the command keys only (a prompt
// gets their character codes): they have no command of their own, and as
// any key they take the help screen away.
constexpr int16_t ScanEscape = 1;
constexpr int16_t ScanBackspace = 14;
constexpr int16_t ScanTab = 15;
constexpr int16_t ScanEnter = 28;
constexpr int16_t ScanSpace = 57;
