#!/usr/bin/env python3
"""Makes a .NET assembly that mono's compiler wrote depend on its contents only: mcs gives each
compilation a random module version id (the first GUID of the metadata's #GUID heap) and has no
deterministic switch. The id becomes a digest of the rest of the file, as deterministic
compilers make it, and the PE header's time stamp becomes zero.

Usage: deterministic_assembly.py ASSEMBLY.dll
"""
import hashlib
import struct
import sys


def guid_heap(image):
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    sections, optional_size = struct.unpack_from("<H", image, pe + 6)[0], struct.unpack_from("<H", image, pe + 20)[0]
    optional = pe + 24
    directories = optional + (96 if struct.unpack_from("<H", image, optional)[0] == 0x10B else 112)
    table = [struct.unpack_from("<8sIIII", image, optional + optional_size + 40 * i) for i in range(sections)]

    def offset(rva):
        for _, virtual_size, address, raw_size, raw in table:
            if address <= rva < address + max(virtual_size, raw_size):
                return rva - address + raw
        sys.exit("deterministic_assembly: an address outside every section")

    cli = offset(struct.unpack_from("<I", image, directories + 14 * 8)[0])  # the CLI header's directory
    metadata = offset(struct.unpack_from("<I", image, cli + 8)[0])
    position = metadata + 16 + struct.unpack_from("<I", image, metadata + 12)[0]
    count = struct.unpack_from("<H", image, position + 2)[0]
    position += 4
    for _ in range(count):
        start, size = struct.unpack_from("<II", image, position)
        end = image.index(b"\0", position + 8)
        name = image[position + 8:end]
        position = (end + 4) & ~3
        if name == b"#GUID" and size >= 16:
            return pe, metadata + start
    sys.exit("deterministic_assembly: no #GUID heap")


def main():
    path = sys.argv[1]
    image = bytearray(open(path, "rb").read())
    pe, guid = guid_heap(image)
    image[pe + 8:pe + 12] = bytes(4)
    image[guid:guid + 16] = bytes(16)
    image[guid:guid + 16] = hashlib.sha256(image).digest()[:16]
    open(path, "wb").write(image)


if __name__ == "__main__":
    main()
