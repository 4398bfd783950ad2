// The screen layout: every position, colour and text of the editor's one
// screen. Pixel rectangles have inclusive corners; text positions are
// (row, column), 1-based, on the grid of 80 x 30 cells of 8 x 16 pixels.
#pragma once

#include <cstdint>

struct PixelRect {
    int16_t x1, y1, x2, y2;
};

struct TextPosition {
    int16_t row, column;
};

// ---- colours -------------------------------------------------------------
constexpr int16_t Black = 0;
constexpr int16_t BlueColour = 1;
constexpr int16_t GreenColour = 2;
constexpr int16_t CyanColour = 3;
constexpr int16_t RedColour = 4;
constexpr int16_t GreyColour = 7;
constexpr int16_t BrightBlue = 9;
constexpr int16_t BrightGreen = 10;
constexpr int16_t BrightCyan = 11;
constexpr int16_t BrightRed = 12;
constexpr int16_t WhiteColour = 15;

// ---- EditGrid: 30 x 30 cells of 9 x 9 pixels between grid lines ------------
constexpr int16_t GridCells = 30;   // cells per side
constexpr int16_t GridPitch = 10;   // pixels from one grid line to the next
constexpr int16_t GridExtent = 300; // the last grid line, x = 300 and y = 300
constexpr int16_t GridLineColour = GreyColour;
// Cell (c, r) fills (10c + 1, 10r + 1)-(10c + 9, 10r + 9).
constexpr int16_t CellInset = 1;
constexpr int16_t CellSize = 9;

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
constexpr int16_t MenuPanelColour = GreyColour;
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
constexpr int16_t BlockCount = 8;
constexpr int16_t BlockFrameLeft = 310;
constexpr int16_t BlockFrameRight = 341;
constexpr int16_t BlockFrameTop = 30; // frame k: top 30 + 31k, bottom 61 + 31k
constexpr int16_t BlockFramePitch = 31;
constexpr int16_t BlockFrameColour = GreyColour;
constexpr int16_t ThumbnailLeft = 311; // thumbnail k: (311, 31 + 31k)-(340, 60 + 31k)
constexpr int16_t ThumbnailTop = 31;
constexpr PixelRect BlockMarkerStrip = {352, 30, 362, 279};
constexpr int16_t BlockMarkerLeft = 352; // dot k: (352, 41 + 31k)-(362, 51 + 31k)
constexpr int16_t BlockMarkerRight = 362;
constexpr int16_t BlockMarkerTop = 41;
constexpr int16_t BlockMarkerSize = 10; // bottom = top + 10
constexpr int16_t MarkerColour = RedColour;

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
constexpr int16_t ColourSampleOutlineColour = GreyColour;

// ---- PromptArea ------------------------------------------------------------------
constexpr PixelRect PromptArea = {301, 283, 619, 350};
constexpr int16_t PromptRow = 19;

// ---- ColourBar and ColourMarker ----------------------------------------------
constexpr int16_t SwatchCount = 16;
constexpr int16_t SwatchWidth = 40; // swatch i outlined at (40i, 352)-(40i + 40, 430)
constexpr int16_t ColourBarTop = 352;
constexpr int16_t ColourBarBottom = 430;
constexpr int16_t SwatchBorderColour = CyanColour;
constexpr int16_t SwatchFillInsetX = 5; // the fill starts at (40i + 5, 355)
constexpr int16_t SwatchFillY = 355;
constexpr PixelRect ColourMarkerStrip = {0, 435, 639, 445};
constexpr int16_t ColourMarkerInset = 15; // dot k: (40k + 15, 435)-(40k + 25, 445)
constexpr int16_t ColourMarkerSize = 10;

// ---- TitleLine -------------------------------------------------------------------
constexpr TextPosition TitleAt = {29, 10};
constexpr const char* TitleText = "Tamsel Utility for Korrin 1.0 Written By: Mervane";
constexpr int16_t TitleColour = BrightCyan;

// ---- hit areas ---------------------------------------------------------------
constexpr int16_t ScreenLastX = 639;
// The menu buttons: text columns 55..65 of rows 9..15.
constexpr int16_t MenuButtonsLeft = 432, MenuButtonsRight = 519;
constexpr int16_t MenuButtonsTop = 128, MenuButtonsBottom = 239;
constexpr int16_t QuitBandTop = 224, QuitBandBottom = 239;
constexpr int16_t SaveBandTop = 160, SaveBandBottom = 175;
constexpr int16_t LoadBandTop = 192, LoadBandBottom = 208; // one row into text row 14
constexpr int16_t NewBandTop = 130, NewBandBottom = 143;   // leaves out the top two rows of row 9
