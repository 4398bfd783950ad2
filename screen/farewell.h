// The farewell screen: the 80 x 25 colour text mode with the editor's
// notice, contact lines, frame and thanks, the palette blacked out first.
#pragma once

void draw_farewell_screen();
