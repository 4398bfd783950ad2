// F1: a screen of the editor's inputs over the editor's own, in its font and
// colours, until a key or a click; the editor then comes back as it was.
#pragma once

// Shows the help and waits inside the poll, as a prompt does. A close
// request meanwhile brings the editor back and asks the Quit question.
void show_help_screen();

// True once after the Quit question asked from the help was answered yes.
bool take_quit_from_help();
