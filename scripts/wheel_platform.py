#!/usr/bin/env python3
"""Prints the manylinux platform tag a Linux library keeps to, read off the library itself, or
fails where it keeps to none: it may need only the libraries every manylinux system has, the
newest glibc symbol version it names sets the tag, and libstdc++'s versions must stay within
what that glibc's systems ship.

Usage: wheel_platform.py LIBRARY x86_64|aarch64
"""
import re
import subprocess
import sys

# The libraries the manylinux policies let a wheel's code need from the system.
SYSTEM_LIBRARIES = {"libc.so.6", "libm.so.6", "libdl.so.2", "libpthread.so.0", "librt.so.1", "libgcc_s.so.1",
                    "libstdc++.so.6", "ld-linux-x86-64.so.2", "ld-linux-aarch64.so.1"}
# The newest GLIBCXX version of the oldest libstdc++ beside each glibc the tags name (GCC 11 on
# glibc 2.34's systems); a tag below 2.34 is not one this library can reach (it names dladdr@2.34).
NEWEST_GLIBCXX = {34: (3, 4, 29), 35: (3, 4, 30), 36: (3, 4, 30)}


def versions(text, prefix):
    return [tuple(int(n) for n in v.split(".")) for v in re.findall(rf"\b{prefix}_([0-9.]+)\b", text)]


def main():
    library, machine = sys.argv[1:3]
    dynamic = subprocess.run(["readelf", "-d", "-W", library], check=True, capture_output=True, text=True).stdout
    needed = set(re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic))
    if needed - SYSTEM_LIBRARIES:
        sys.exit(f"wheel_platform: {library} needs {sorted(needed - SYSTEM_LIBRARIES)}, which manylinux does not allow")
    symbols = subprocess.run(["readelf", "--dyn-syms", "-W", library], check=True, capture_output=True, text=True).stdout
    glibc = max(versions(symbols, "GLIBC"))
    if glibc[0] != 2 or glibc[1] not in NEWEST_GLIBCXX:
        sys.exit(f"wheel_platform: {library} needs glibc {glibc}, for which no tag is set here")
    glibcxx = max(versions(symbols, "GLIBCXX"), default=(0,))
    if glibcxx > NEWEST_GLIBCXX[glibc[1]]:
        sys.exit(f"wheel_platform: {library} needs GLIBCXX {glibcxx}, newer than glibc 2.{glibc[1]}'s systems ship")
    print(f"manylinux_2_{glibc[1]}_{machine}")


if __name__ == "__main__":
    main()
