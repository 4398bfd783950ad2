#!/usr/bin/python3
"""Prints the working folder a Windows shortcut (.lnk) starts its program in.

The shell link format: a 76-byte header whose flags (offset 20) say which
parts follow: the target's ID list (a 16-bit size, then that many bytes),
the link info (a 32-bit size that counts itself), then the strings in a
fixed order (name, relative path, working folder, arguments, icon), each a
16-bit count of characters, UTF-16 when the flags say Unicode.
"""
import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_FOLDER = 0x1, 0x2, 0x4, 0x8, 0x10
IS_UNICODE = 0x80


def working_folder(data):
    if len(data) < 76 or struct.unpack_from("<I", data, 0)[0] != 76:
        raise ValueError("not a shell link")
    flags = struct.unpack_from("<I", data, 20)[0]
    at = 76
    if flags & HAS_ID_LIST:
        at += 2 + struct.unpack_from("<H", data, at)[0]
    if flags & HAS_LINK_INFO:
        at += struct.unpack_from("<I", data, at)[0]
    width = 2 if flags & IS_UNICODE else 1
    for part in (HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_FOLDER):
        if not flags & part:
            continue
        count = struct.unpack_from("<H", data, at)[0]
        text = data[at + 2:at + 2 + count * width]
        at += 2 + count * width
        if part == HAS_WORKING_FOLDER:
            # Some writers count the closing NUL.
            return text.decode("utf-16-le" if width == 2 else "latin-1").rstrip("\0")
    return ""


if __name__ == "__main__":
    with open(sys.argv[1], "rb") as link:
        print(working_folder(link.read()))
