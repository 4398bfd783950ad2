// Tamsel: a block editor for Korrin. The program takes no arguments.
#include "app/startup_screen.h"

int main() { run_editor(); }
