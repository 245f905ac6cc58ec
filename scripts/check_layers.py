#!/usr/bin/env python3
"""Fails when a file under src/ includes against the layers, which point one way:
frame -> exports (and helpers, the _zk exports) -> formats -> engines, and tool -> formats.
engines/common (byte order, direction, wiping, processor features) lies under every layer; the
tool also reads the one version header, frame/version.h.
Usage: check_layers.py SRC-FOLDER"""
import pathlib
import re
import sys

# What each layer may not include, by the first folder (or two, for engines) of the include.
FORBIDDEN = {
    "engines": ["formats", "exports", "helpers", "frame", "tool", "tessaly.h"],
    "formats": ["exports", "helpers", "frame", "tool"],
    "exports": ["helpers", "frame", "tool"],
    "helpers": ["frame", "tool", "formats"],
    "frame": ["tool"],
    "tool": ["engines/*", "exports", "helpers", "frame"],
}
ALLOWED = {"tool": ["engines/common", "frame/version.h"]}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def layer_of(path):
    return path.parts[0]


def matches(target, rule):
    if rule.endswith("/*"):
        return target.startswith(rule[:-1])
    return target == rule or target.startswith(rule + "/")


def violations(source):
    found = []
    for path in sorted(source.rglob("*")):
        if path.suffix not in (".h", ".cpp", ".rc") or not path.is_file():
            continue
        relative = path.relative_to(source)
        layer = layer_of(relative)
        for included in INCLUDE.findall(path.read_text(errors="replace")):
            # A bare name is a file of the same folder.
            target = included if "/" in included or included == "tessaly.h" else str(relative.parent / included)
            if any(matches(target, allowed) for allowed in ALLOWED.get(layer, [])):
                continue
            if any(matches(target, rule) for rule in FORBIDDEN.get(layer, [])):
                found.append(f"{relative}: includes {included}, against the layers ({layer} may not reach it)")
    return found


def main():
    source = pathlib.Path(sys.argv[1])
    found = violations(source)
    for line in found:
        print(line)
    if not found:
        print(f"include_layers: every include under {source} points down the layers")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
