#!/usr/bin/env python3
"""Rewrites a .tar.gz so that it depends on nothing but its files' bytes and names: entries
sorted, every time stamp SOURCE_DATE_EPOCH, owner root, fixed permissions, no time in the gzip
header. Source distributions come out of their tools with the build's clock and user in them.

Usage: normalize_tar.py ARCHIVE.tar.gz
"""
import gzip
import io
import os
import sys
import tarfile


def main():
    path = sys.argv[1]
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "0"))
    with tarfile.open(path, "r:gz") as source:
        members = [(m, source.extractfile(m).read() if m.isfile() else None) for m in source.getmembers()]
    members.sort(key=lambda pair: pair[0].name)
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w", format=tarfile.PAX_FORMAT) as target:
        for member, data in members:
            member.mtime, member.uid, member.gid, member.uname, member.gname = epoch, 0, 0, "root", "root"
            member.mode = 0o755 if member.isdir() or member.mode & 0o111 else 0o644
            member.pax_headers = {}
            target.addfile(member, io.BytesIO(data) if data is not None else None)
    with open(path, "wb") as file, gzip.GzipFile(fileobj=file, mode="wb", mtime=0, filename="") as packed:
        packed.write(out.getvalue())


if __name__ == "__main__":
    main()
