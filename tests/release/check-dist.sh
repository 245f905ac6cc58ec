#!/usr/bin/env bash
# Checks a release as its users meet it: the sums, the Windows zip unpacked into a fresh Wine
# prefix with the demo host run against each DLL from there, and each Debian package
# checked by Debian's lintian and unpacked into an empty root, where its tool runs, its manual
# page shows, its bash completion completes, and a C host builds through its pkg-config file
# and CMake package (the arm64 ones under qemu-user).
# Usage: check-dist.sh DIST-DIRECTORY RELEASE-TREES WORK-DIRECTORY
#   RELEASE-TREES: the folder scripts/dist.sh built in (it holds the demo hosts)
set -euo pipefail
dist=$(realpath "$1") trees=$(realpath "$2") work=$(realpath -m "$3")
here=$(cd "$(dirname "$0")" && pwd)
run=$here/../../cmake/wine-run.sh
version=$(sed -n 's/^project(Tessaly VERSION \([0-9.]*\).*/\1/p' "$here/../../CMakeLists.txt")
rm -rf "$work"
mkdir -p "$work"

fail() { echo "check-dist: $*" >&2; exit 1; }

echo "-- the sums"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS)
listed=$(cut -d' ' -f3 "$dist/SHA256SUMS" | sort | tr '\n' ' ')
present=$(cd "$dist" && ls | grep -v '^SHA256SUMS$' | sort | tr '\n' ' ')
[ "$listed" = "$present" ] || fail "SHA256SUMS lists '$listed', the folder holds '$present'"

echo "-- the Windows zip in a fresh prefix"
zip=$dist/TessalyEn_M-$version-windows.zip
prefix=$work/wineprefix
unpacked=$prefix/drive_c/TessalyEn_M
mkdir -p "$unpacked"
unzip -q "$zip" -d "$unpacked"
for entry in include/tessaly.h README.txt LICENSE.txt bindings/vb/Tessaly.bas bindings/java/TessalyLibrary.java \
             bindings/dotnet/TessalyNative.cs bindings/python/tessaly/_exports.py bindings/python/pyproject.toml; do
  [ -s "$unpacked/$entry" ] || fail "the zip has no $entry"
done
# The zip's Python binding builds as it stands (its declarations made, no export table beside it).
/usr/bin/python3 -m venv --system-site-packages "$work/zip-venv"
"$work/zip-venv/bin/pip" install --quiet --no-build-isolation --no-index "$unpacked/bindings/python"
grep -qx "Version: $version" <<<"$("$work/zip-venv/bin/pip" show tessaly)" ||
  fail "the zip's Python binding installs under another name or version"
for pair in x86:windows-i686:32 x64:windows-x86_64:64; do
  IFS=: read -r folder tree bits <<<"$pair"
  for file in TessalyEn_M.dll libTessalyEn_M.dll.a TessalyEn_M.def tessaly.exe; do
    [ -s "$unpacked/$folder/$file" ] || fail "the zip has no $folder/$file"
  done
  cp "$trees/$tree/bin/demo_host.exe" "$unpacked/$folder/"
  shown=$(cd "$unpacked/$folder" && "$run" win64 "$prefix" demo_host.exe)
  grep -q -F "version 602, $bits-bit, loaded from C:\\TessalyEn_M\\$folder\\" <<<"$shown" ||
    fail "the demo did not run against $folder/TessalyEn_M.dll from the unpacked zip: $shown"
  (cd "$unpacked/$folder" && "$run" win64 "$prefix" tessaly.exe --version) | grep -q "library version 602" ||
    fail "$folder/tessaly.exe does not run"
  echo "   $folder: $(head -n 1 <<<"$shown" | tr -d '\r')"
done
WINEPREFIX=$prefix wineserver -k 2>/dev/null || true

# check_package DEB ARCHITECTURE TRIPLE RUNNER...: the package's fields and files, its tool
# and a C host built against it (with the triple's compiler, run by RUNNER).
check_package() {
  local package=$1 architecture=$2 triple=$3
  shift 3
  local root=$work/root-$architecture
  echo "-- $(basename "$package")"
  [ "$(dpkg-deb -f "$package" Package Version Architecture | tr '\n' ' ')" = "Package: tessaly Version: $version Architecture: $architecture " ] ||
    fail "$package: wrong control fields"
  dpkg-deb -f "$package" Depends | grep -q libc6 || fail "$package depends on nothing"
  # Errors fail; the warnings left are shown (the README's release section says why each stays).
  local report status=0
  report=$(lintian --fail-on error "$package" 2>&1) || status=$?
  grep -v 'root privileges' <<<"$report" | sed 's/^/   lintian: /' || true
  [ "$status" -eq 0 ] || fail "$package: lintian reports errors"
  dpkg-deb -x "$package" "$root"
  # Long outputs are read whole before grep sees them: a grep -q that stops reading early ends
  # the writer with SIGPIPE, which pipefail would report as a failure.
  local page
  page=$(MANPATH=$root/usr/share/man MANWIDTH=80 man -P cat tessaly 2>/dev/null)
  grep -q "tessaly - read and write" <<<"$page" || fail "$package: man tessaly does not show the page"
  local completed
  completed=$(bash -c 'source /usr/share/bash-completion/bash_completion && source "$1" &&
    COMP_WORDS=(tessaly aes --key-) COMP_CWORD=2 COMP_LINE="tessaly aes --key-" COMP_POINT=18 && _tessaly &&
    echo "${COMPREPLY[*]}"' completion "$root/usr/share/bash-completion/completions/tessaly")
  [ "$completed" = "--key-hex --key-env --key-file" ] || fail "$package: the completion gave '$completed'"
  local libdir=$root/usr/lib/$triple
  test -L "$libdir/libtessaly.so" -a -L "$libdir/libtessaly.so.6" -a -f "$root/usr/include/tessaly.h" \
       -a -f "$root/usr/share/doc/tessaly/copyright" || fail "$package lacks a file"
  "$@" "$root/usr/bin/tessaly" --version | grep -q "tessaly $version, library version 602" ||
    fail "$package: the tool does not run"
  [ "$(printf abc | "$@" "$root/usr/bin/tessaly" sha256)" = \
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  -" ] || fail "$package: the tool's digest"

  # pkg-config as the installed system would answer, rooted in the unpacked folder.
  local flags
  flags=$(PKG_CONFIG_SYSROOT_DIR=$root PKG_CONFIG_LIBDIR=$libdir/pkgconfig pkg-config --cflags --libs tessaly)
  "${triple}-gcc" -o "$work/pkg-config-host-$architecture" "$here/../install/consumer.c" $flags
  LD_LIBRARY_PATH=$libdir "$@" "$work/pkg-config-host-$architecture" >/dev/null
  if [ "$architecture" = "$(dpkg --print-architecture)" ]; then
    cmake -S "$here/../install" -B "$work/cmake-host" -DCMAKE_PREFIX_PATH="$root/usr" >/dev/null
    cmake --build "$work/cmake-host" >/dev/null
    LD_LIBRARY_PATH=$libdir "$work/cmake-host/consumer" >/dev/null
  fi
}
check_package "$dist/tessaly_${version}_amd64.deb" amd64 x86_64-linux-gnu env
check_package "$dist/tessaly_${version}_arm64.deb" arm64 aarch64-linux-gnu qemu-aarch64 -L /usr/aarch64-linux-gnu

# Installed for real where the check may (as root, on a system that has no tessaly): the ldconfig
# trigger puts the library in the cache, man finds the page, and removing the package takes
# both away again.
if [ "$(id -u)" -eq 0 ] && ! dpkg-query -W tessaly >/dev/null 2>&1; then
  echo "-- tessaly_${version}_$(dpkg --print-architecture).deb installed with dpkg"
  trap 'dpkg --purge tessaly >/dev/null 2>&1 || true' EXIT
  dpkg -i "$dist/tessaly_${version}_$(dpkg --print-architecture).deb" >/dev/null
  grep -q 'libtessaly.so.6 ' <<<"$(/sbin/ldconfig -p)" || fail "the installed library is not in the ldconfig cache"
  grep -q "tessaly - read and write" <<<"$(MANWIDTH=80 man -P cat tessaly 2>/dev/null)" || fail "man tessaly shows no page"
  tessaly --version | grep -q "library version 602" || fail "the installed tool does not run"
  dpkg --purge tessaly >/dev/null
  trap - EXIT
  if grep -q libtessaly <<<"$(/sbin/ldconfig -p)"; then fail "the library stays in the cache after removal"; fi
  echo "   ldconfig, man tessaly and the tool as installed; all gone after removal"
fi
echo "-- the release checks passed"
