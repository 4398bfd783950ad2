// The start-up screen: every region of the layout drawn once, in the order
// the editor always drew them.
#pragma once

// On a freshly opened display: the background, the grid lines, the display
// palette, the ComponentSliders with the ColourSample, the title, the
// MenuPanel with the FileField, the ColourBar, the thumbnails, the current
// block and the StatusRow's label. The pointer is the caller's.
void draw_start_screen();
