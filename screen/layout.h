// The screen layout: every position, colour and text of the editor's one
// screen, its prompts and, at the end, its farewell screen. Pixel rectangles
// have inclusive corners; text positions are (row, column), 1-based, on the
// grid of 80 x 30 cells of 8 x 16 pixels (80 x 25 on the farewell screen).
#pragma once

#include <cstdint>

#include "blocks/board.h"
#include "blocks/store.h"
#include "devices/display.h"

struct TextPosition {
    int16_t row, column;
};

// ---- colours -------------------------------------------------------------
constexpr int16_t Black = 0;
constexpr int16_t Blue = 1;
constexpr int16_t Green = 2;
constexpr int16_t Cyan = 3;
constexpr int16_t Red = 4;
constexpr int16_t Grey = 7;
constexpr int16_t BrightBlue = 9;
constexpr int16_t BrightGreen = 10;
constexpr int16_t BrightCyan = 11;
constexpr int16_t BrightRed = 12;
constexpr int16_t White = 15;

// ---- the screen ------------------------------------------------------------
constexpr int16_t ScreenLastX = 639;

// ---- EditGrid: 30 x 30 cells of 9 x 9 pixels between grid lines ------------
constexpr int16_t GridCells = BlockSide; // cells per side: one per cell of a block
constexpr int16_t GridPitch = 10;        // pixels from one grid line to the next
constexpr int16_t GridExtent = 300;      // the last grid line, x = 300 and y = 300
constexpr int16_t GridLineColour = Grey;
// Cell (c, r) fills (10c + 1, 10r + 1)-(10c + 9, 10r + 9).
constexpr int16_t CellInset = 1;
constexpr int16_t CellSize = 9;
constexpr PixelRect grid_cell(int c, int r) {
    return {int16_t(GridPitch * c + CellInset), int16_t(GridPitch * r + CellInset),
            int16_t(GridPitch * c + CellInset + CellSize - 1), int16_t(GridPitch * r + CellInset + CellSize - 1)};
}
// The cells, where a press paints (the last grid lines belong to no cell).
constexpr PixelRect GridCellArea = {0, 0, GridExtent - 1, GridExtent - 1};
// The whole EditGrid, its outer lines included.
constexpr PixelRect EditGridArea = {0, 0, GridExtent, GridExtent};
// The tiled preview (T held, or standing after Shift+T): the shown block
// tiled from the grid's top left corner, the rest of the EditGrid black. Its
// two scales (Z while it stands): 3 x 3 copies at 3 pixels a cell, the
// first; 2 x 2 at 5 pixels a cell, which fill the grid's 300 x 300.
struct PreviewScale {
    int16_t cell_size; // pixels a cell's side
    int16_t copies;    // copies across and down
};
constexpr PreviewScale PreviewScales[] = {{3, 3}, {5, 2}};
constexpr int PreviewScaleCount = 2;
constexpr int16_t PreviewCellSize = PreviewScales[0].cell_size;
constexpr int16_t PreviewCopies = PreviewScales[0].copies;
static_assert(PreviewScales[1].cell_size * BlockSide * PreviewScales[1].copies == GridExtent,
              "the larger preview fills the grid's cells");

// The board (B) in the EditGrid's area: 10 x 10 places of one block each,
// 1 pixel a cell, place (i, j) from (30i, 30j); the grid's last lines stay.
constexpr int16_t BoardPlaceSize = BlockSide; // pixels a place's side
static_assert(BoardPlaceSize * BoardSide == GridExtent, "the board fills the grid's cells");

// ---- StatusRow: text row 1 -------------------------------------------------
constexpr TextPosition BlockLabelAt = {1, 40};
constexpr const char* BlockLabel = "Block#:";
constexpr int16_t BlockLabelColour = BrightBlue;
constexpr TextPosition BlockNumberAt = {1, 48};
constexpr TextPosition ReadoutAt = {1, 56};
constexpr const char* ReadoutFormat = "Row:%2d/Col:%2d";
constexpr const char* ReadoutBlank = "                  "; // 18 blanks, columns 56..73
constexpr TextPosition BusyIndicatorAt = {1, 74};
constexpr const char* BusyText = "WAIT ";
constexpr int16_t BusyColour = BrightRed;
constexpr const char* ReadyText = "READY";
constexpr int16_t ReadyColour = BrightGreen;

// ---- FileField: text row 5 -------------------------------------------------
constexpr TextPosition FileFieldAt = {5, 50};
constexpr const char* FileFieldText = "Current File:[           ]";
constexpr TextPosition FileNameAt = {5, 64};
constexpr TextPosition FileBracketsAt = {5, 63};
constexpr const char* FileBrackets = "[            ]"; // 12 blanks between
constexpr int16_t FileFieldColour = BrightBlue;

// ---- MenuPanel ---------------------------------------------------------------
constexpr PixelRect MenuPanel = {400, 100, 532, 275};
constexpr int16_t MenuPanelColour = Grey;
constexpr int16_t MenuTextColour = BrightBlue;
constexpr int16_t MenuColumn = 55;
constexpr TextPosition NewFileAt = {9, MenuColumn};
constexpr TextPosition SaveFileAt = {11, MenuColumn};
constexpr TextPosition LoadFileAt = {13, MenuColumn};
constexpr TextPosition QuitAt = {15, MenuColumn};
constexpr const char* NewFileText = " NEW FILE  ";
constexpr const char* SaveFileText = " SAVE FILE ";
constexpr const char* LoadFileText = " LOAD FILE ";
constexpr const char* QuitText = "   QUIT    ";

// ---- BlockColumn and BlockMarker ---------------------------------------------
constexpr int16_t BlockFrameLeft = 310;
constexpr int16_t BlockFrameRight = 341;
constexpr int16_t BlockFrameTop = 30; // frame k: top 30 + 31k, bottom 61 + 31k
constexpr int16_t BlockFramePitch = 31;
constexpr int16_t BlockFrameColour = Grey;
constexpr PixelRect block_frame(int k) {
    return {BlockFrameLeft, int16_t(BlockFrameTop + BlockFramePitch * k), BlockFrameRight,
            int16_t(BlockFrameTop + BlockFramePitch * (k + 1))};
}
constexpr int16_t ThumbnailLeft = 311; // thumbnail k: (311, 31 + 31k)-(340, 60 + 31k)
constexpr int16_t ThumbnailTop = 31;
// Where a press picks a block: the thumbnails' columns, from the first
// thumbnail's top to the last frame's bottom.
constexpr PixelRect BlockPicks = {ThumbnailLeft, ThumbnailTop, ThumbnailLeft + BlockSide - 1,
                                  BlockFrameTop + BlockFramePitch* BlocksInBank};
constexpr PixelRect BlockMarkerStrip = {352, 30, 362, 279};
constexpr int16_t BlockMarkerLeft = 352; // dot k: (352, 41 + 31k)-(362, 51 + 31k)
constexpr int16_t BlockMarkerRight = 362;
constexpr int16_t BlockMarkerTop = 41;
constexpr int16_t BlockMarkerSize = 10; // bottom = top + 10
constexpr int16_t MarkerColour = Red;

// ---- ComponentSliders ----------------------------------------------------------
constexpr TextPosition RedLabelAt = {20, 1};
constexpr TextPosition GreenLabelAt = {21, 1};
constexpr TextPosition BlueLabelAt = {22, 1};
constexpr const char* RedLabel = "  RED";
constexpr const char* GreenLabel = "GREEN";
constexpr const char* BlueLabel = " BLUE";
constexpr PixelRect RedBox = {41, 302, 56, 316};
constexpr PixelRect GreenBox = {41, 318, 56, 332};
constexpr PixelRect BlueBox = {41, 334, 56, 348};
constexpr PixelRect BarArea = {57, 301, 120, 348};
constexpr int16_t BarLeft = 57; // a bar covers level + 1 columns from here
constexpr int16_t RedBarTop = 303, RedBarBottom = 315;
constexpr int16_t GreenBarTop = 319, GreenBarBottom = 331;
constexpr int16_t BlueBarTop = 335, BlueBarBottom = 347;
constexpr TextPosition RedLevelAt = {20, 25};
constexpr TextPosition GreenLevelAt = {21, 25};
constexpr TextPosition BlueLevelAt = {22, 25};
constexpr const char* LevelFormat = "%2d";

// ---- ColourSample --------------------------------------------------------------
constexpr PixelRect ColourSampleOutline = {121, 302, 141, 349};
constexpr PixelRect ColourSampleFill = {122, 303, 140, 348};
constexpr int16_t ColourSampleOutlineColour = Grey;

// ---- PromptArea ------------------------------------------------------------------
constexpr PixelRect PromptArea = {301, 283, 619, 350};
constexpr int16_t PromptRow = 19;
constexpr int16_t EntryFieldColour = BrightGreen; // the typed text and its caret
// A colour level: the prompt (in the component's colour), then a field of
// two characters in brackets on the row below.
constexpr TextPosition LevelPromptAt = {PromptRow, 39};
constexpr TextPosition LevelBracketsAt = {PromptRow + 1, 48};
constexpr const char* LevelBrackets = "[  ]";
constexpr TextPosition LevelFieldAt = {PromptRow + 1, 49};
constexpr int16_t LevelFieldLength = 2;
// The file prompts, the name field inside their brackets, and the message
// that replaces them when a file cannot be used.
constexpr int16_t FilePromptColour = BrightCyan;
constexpr int16_t FileMessageColour = BrightRed;
constexpr TextPosition FilePromptAt = {PromptRow, 45};
constexpr const char* SavePrompt = "Enter file to save:[         ]";
constexpr const char* LoadPrompt = "Enter file to load:[        ]";
constexpr TextPosition NameFieldAt = {PromptRow, 65};
constexpr const char* NotAvailableFormat = "%s - Not Avaliable";
// A LOAD whose board beside the block file is not a board's text.
constexpr const char* NotABoardFormat = "%s - Not a board";
// A save whose file holds the work but whose folder could not be synced,
// and one that left the file damaged, with the name its old contents are
// kept under on the next line (from column 39, the PromptArea's first).
constexpr const char* SavedNotSyncedFormat = "%s - Saved, not synced";
constexpr const char* DamagedFormat = "%s - Damaged";
constexpr TextPosition KeptNameAt = {PromptRow + 1, 39};
constexpr const char* OldKeptFormat = "Old kept as %.27s";
// What a drop of files on the window said, from FilePromptAt in
// FileMessageColour (a name cut to fit the PromptArea).
constexpr int LongestDroppedName = 14;
constexpr const char* DropSeveralText = "Drop one file at a time";
constexpr const char* DropUnknownText = "Not a block file, PNG or palette";
constexpr const char* DropNotASheetFormat = "%s - Not a block or sheet";
constexpr const char* DropNotAPaletteFormat = "%s - Not a palette";
constexpr const char* DropImportedFormat = "%s - Imported";
constexpr const char* DropPaletteTakenFormat = "%s - Palette taken";
// After a command succeeds: the prompt line and the top of the caret row.
constexpr PixelRect FilePromptLine = {351, 290, 591, 310};
constexpr TextPosition QuitPromptAt = {PromptRow, 55};
constexpr const char* QuitPrompt = "Quit? (Y/N)";
constexpr PixelRect QuitPromptLine = {431, 290, 540, 303};
// At start-up, when work of an editor that ended without QUIT can be taken
// back: the question, the answer echoed a column after it, and its line.
constexpr TextPosition RecoverPromptAt = {PromptRow, 55};
constexpr const char* RecoverPrompt = "Recover? (Y/N)";
constexpr int16_t RecoverPromptColour = BrightCyan;
constexpr TextPosition RecoverAnswerAt = {PromptRow, 70};
constexpr PixelRect RecoverPromptLine = {431, 290, 559, 303};

// ---- ColourBar and ColourMarker ----------------------------------------------
constexpr int16_t SwatchCount = 16;
constexpr int16_t SwatchWidth = 40; // swatch i outlined at (40i, 352)-(40i + 40, 430)
constexpr int16_t ColourBarTop = 352;
constexpr int16_t ColourBarBottom = 430;
constexpr int16_t SwatchBorderColour = Cyan;
constexpr int16_t SwatchFillInsetX = 5; // the fill starts at (40i + 5, 355)
constexpr int16_t SwatchFillY = 355;
// Swatch i's outline; the right side of swatch 15 lies off the screen.
constexpr PixelRect swatch_outline(int i) {
    return {int16_t(SwatchWidth * i), ColourBarTop, int16_t(SwatchWidth * i + SwatchWidth), ColourBarBottom};
}
// Where a press picks a colour: the ColourBar's whole width.
constexpr PixelRect ColourPicks = {0, ColourBarTop, ScreenLastX, ColourBarBottom};
constexpr PixelRect ColourMarkerStrip = {0, 435, ScreenLastX, 445};
constexpr int16_t ColourMarkerInset = 15; // dot k: (40k + 15, 435)-(40k + 25, 445)
constexpr int16_t ColourMarkerSize = 10;

// ---- TitleLine -------------------------------------------------------------------
constexpr TextPosition TitleAt = {29, 10};
constexpr const char* TitleText = "Tamsel Utility for Korrin 1.0 Written By: Mervane";
constexpr int16_t TitleColour = BrightCyan;

// ---- hit areas ---------------------------------------------------------------
// The menu buttons: text columns 55..65 of rows 9..15.
constexpr PixelRect MenuButtons = {432, 128, 519, 239};
constexpr int16_t QuitBandTop = 224, QuitBandBottom = 239;
constexpr int16_t SaveBandTop = 160, SaveBandBottom = 175;
constexpr int16_t LoadBandTop = 192, LoadBandBottom = 208; // one row into text row 14
constexpr int16_t NewBandTop = 130, NewBandBottom = 143;   // leaves out the top two rows of row 9

// ---- the farewell screen: 80 x 25 colour text -------------------------------------
constexpr int16_t FarewellRows = 25;
constexpr char DarkShade[] = "\xB2"; // code page 437 shades of the frame
constexpr char MediumShade[] = "\xB1";
constexpr int16_t FrameColour = Blue;
constexpr int FrameWidth = 79;      // the frame's columns 1..79
constexpr int16_t FrameTopRow = 1;  // a bar of dark shade
constexpr int16_t FrameRuleRow = 3; // the bar under the thanks
constexpr int16_t FrameLastRow = 13;
constexpr TextPosition ThanksAt = {2, 29};
constexpr const char* ThanksText = "Thanks for using Tamsel";
constexpr int16_t ThanksColour = BrightCyan;
// The printed lines take the colours of the blanks painted under them.
constexpr int16_t NoticeFirstRow = 2, NoticeLastRow = 7;
constexpr int16_t NoticeColour = BrightBlue;
constexpr int16_t ContactFirstRow = 9, ContactLastRow = 12;
constexpr int16_t ContactColour = BrightGreen;
constexpr TextPosition FarewellLinesAt = {5, 1};
// Each line, indent included, ends before the side of the frame at column
// 79, and its indent keeps column 1 blank.
constexpr const char* FarewellLines[] = {
    "          This program may be copied and given away freely, unchanged.\n",
    "           Comments, suggestions and contributions would be appreciated;\n",
    "            please write to the address below.\n",
    "\n",
    "                                 Mervane\n",
    "                           12 Lantern Row, Flat 4\n",
    "                               Brindlecombe BX7 2QJ\n",
};
constexpr int16_t FarewellPromptColour = Grey; // the shell's prompt under the frame
