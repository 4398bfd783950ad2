// One pass of the main loop: read the mouse once, keep the Row/Col readout up
// to date and, while the left button is held, perform the action of the
// first hit region under the pointer.
#pragma once

#include <cstdint>

// 1 to go on polling, 0 once the user has confirmed Quit.
int16_t handle_event();
