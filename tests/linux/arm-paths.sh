#!/usr/bin/env bash
# On 64-bit Arm (under qemu-user): the tool reports the cryptographic extension's paths where
# the processor has it, and the plain ones where the kernel reports no such instructions.
# Usage: arm-paths.sh TOOL HWCAP-MASK RUNNER...
set -euo pipefail
tool=$1 mask=$2
shift 2
with=$("$@" "$tool" --version)
without=$("$@" -E LD_PRELOAD="$mask" "$tool" --version)
echo "with the extension:    ${with#*$'\n'}"
echo "without the extension: ${without#*$'\n'}"
grep -q "aes arm-ce, sha256 arm-ce, base64 neon, des tables, scramblers neon" <<<"$with" || { echo "arm-paths: the extension's paths are not chosen" >&2; exit 1; }
if grep -q -e arm-ce -e neon <<<"$without"; then echo "arm-paths: an extension's path is chosen without it" >&2; exit 1; fi
