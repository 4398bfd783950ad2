// The model put back to its start, for the programs that run the editor's
// code many times in one process (the tests, benchmarks and fuzzers).
#pragma once

// Puts the blocks, the palette and the editor state back to their values at
// program start, and forgets the undo history.
void reset_store();
