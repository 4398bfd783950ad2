// A small memory filesystem for the tests of saving on a full disk (Linux).
#pragma once

#include <filesystem>
#include <sys/mount.h>

// A 24 kB memory filesystem mounted at `where`: room for one block file
// (four 4 kB pages) but not a second one beside it, so that writes stop
// part-way with "no space left". Mounting needs root; `mounted()` says
// whether it worked.
class TinyFilesystem {
public:
    explicit TinyFilesystem(const std::filesystem::path& where) : path_(where) {
        std::filesystem::create_directories(path_);
        mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=24k") == 0;
    }
    ~TinyFilesystem() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    std::filesystem::path path_;
    bool mounted_ = false;
};
