// Windows: file names between the program's narrow strings and the system's
// UTF-16. The narrow strings are in the process's code page, which the
// programs' manifest makes UTF-8; the C library's own narrow calls read them
// the same way.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

inline bool wide_name(const char* name, std::wstring& wide) {
    int length = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name, -1, nullptr, 0);
    if (length <= 0) return false;
    wide.resize(size_t(length));
    if (::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name, -1, wide.data(), length) != length) return false;
    wide.resize(size_t(length - 1));
    return true;
}

inline bool narrow_name(const wchar_t* wide, char* name, size_t size) {
    return ::WideCharToMultiByte(CP_ACP, 0, wide, -1, name, int(size), nullptr, nullptr) > 0;
}
