// Opening a file to read and finding a typed name in the current folder,
// where the systems differ: file_access_posix.cpp and file_access_windows.cpp
// (the build takes the one for its system).
#pragma once

// Opens `name` to read, its bytes as they are (never line-end translation);
// -1 with errno set when it cannot be opened. A named pipe does not wait
// for a writer unless `pipe_may_wait`: the caller then turns it away as no
// plain file.
int open_to_read(const char* name, bool pipe_may_wait);

// The name that `file_name`, typed by the user, stands for in the current
// folder: the name itself where something of that name exists, else the
// first name (in byte order) that equals it ignoring the case of ASCII
// letters, so that a "forest.blk" from another machine is the FOREST.BLK
// the user types; else the name itself. The result stays valid until the
// next call.
const char* name_in_folder(const char* file_name);

// Whether anything (a file, a folder, a link, even one that leads nowhere)
// has the name `name` as it stands.
bool name_taken(const char* name);

// Where the folder part of `path` ends: its last folder separator, nullptr
// for a bare name.
const char* last_path_separator(const char* path);
