/*
 * Ends the program through the linked backend; the scripted one throws ScriptedExit instead.
 */
#include "devices/process.h"

#include "devices/platform.h"

void process_exit(int status) { platform_exit(status); }
