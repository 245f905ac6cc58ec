#!/usr/bin/env bash
# Installs each language package of a release as its users would, in a fresh place where no
# other copy of the library is installed or on any path, and runs the binding's known answers
# there: the Linux x86-64 wheel in a fresh venv (and pip's choice of the Windows wheels), the
# npm package in a fresh folder with koffi from the registry, the jar beside Debian's JNA.
# Then makes the packages once more from the same release trees and compares them byte for byte.
# Usage: check-packages.sh DIST-DIRECTORY RELEASE-TREES WORK-DIRECTORY
set -euo pipefail
dist=$(realpath "$1") trees=$(realpath "$2") work=$(realpath -m "$3")
source=$(cd "$(dirname "$0")/../.." && pwd)
version=$(sed -n 's/^project(Tessaly VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
rm -rf "$work"
mkdir -p "$work"
fail() { echo "check-packages: $*" >&2; exit 1; }

# Nothing but the package may provide the library.
unset TESSALY_LIBRARY LD_LIBRARY_PATH
if grep -q libtessaly <<<"$(/sbin/ldconfig -p)"; then fail "a libtessaly is installed on this system"; fi

echo "-- Python: the Linux x86-64 wheel in a fresh venv"
wheel=$(ls "$dist"/tessaly-"$version"-py3-none-manylinux_*_x86_64.whl)
/usr/bin/python3 -m venv --system-site-packages "$work/venv"  # Debian's pytest, no tessaly
"$work/venv/bin/pip" install --quiet --no-index "$wheel"
(cd "$work" && PYTHONDONTWRITEBYTECODE=1 "$work/venv/bin/python" -m pytest -q -p no:cacheprovider \
   "$source/bindings/python/tests")
mapped=$(cd "$work" && "$work/venv/bin/python" -c 'import tessaly; print(open("/proc/self/maps").read())' | grep -o '/[^ ]*libtessaly[^ ]*' | sort -u)
package=$(cd "$work" && "$work/venv/bin/python" -c 'import os, tessaly; print(os.path.dirname(tessaly.__file__))')
[ "$mapped" = "$package/libtessaly.so.6" ] ||
  fail "the wheel's package loaded '$mapped', not its own library"
echo "   loaded ${mapped#"$work"/}"
for pair in win32:PE32 win_amd64:PE32+; do
  platform=${pair%%:*} format=${pair#*:}
  "$work/venv/bin/pip" install --quiet --no-index --find-links "$dist" --platform "$platform" \
    --only-binary=:all: --target "$work/$platform" tessaly
  file -b "$work/$platform/tessaly/TessalyEn_M.dll" | grep -q "^$format executable (DLL)" ||
    fail "pip's choice for $platform holds $(file -b "$work/$platform/tessaly/TessalyEn_M.dll")"
  echo "   pip --platform $platform: $(ls "$work/$platform" | grep dist-info), its DLL $format"
done

echo "-- Node.js: the npm package in a fresh folder"
node_work=$work/node
mkdir -p "$node_work"
cp "$source"/bindings/node/test/tessaly.test.js "$source"/bindings/node/example/example.* "$node_work/"
for readme in README.md bindings/node/README.md; do
  /usr/bin/python3 "$source/bindings/readme_shows.py" "$source/$readme" "$node_work/example.js"
done
(cd "$node_work" && npm init -y >/dev/null &&
   npm install --no-audit --no-fund --silent "$dist/tessaly-$version.tgz" typescript@5.9.3 @types/node@20.19.43 &&
   node --test --test-reporter=dot tessaly.test.js &&
   node example.js &&
   npx tsc --noEmit --strict --target es2020 --module commonjs --types node example.ts &&
   node -e 'require("tessaly"); console.log(require("fs").readFileSync("/proc/self/maps", "utf8"))' |
     grep -o '/[^ ]*libtessaly[^ ]*' | sort -u > mapped.txt)
[ "$(cat "$node_work/mapped.txt")" = "$node_work/node_modules/tessaly/native/linux-x64/libtessaly.so.6" ] ||
  fail "the npm package loaded '$(cat "$node_work/mapped.txt")', not its own library"
echo "-- Java: the jar beside JNA, nothing else"
jars=/usr/share/java
jar=$dist/tessaly-$version.jar
java_work=$work/java
mkdir -p "$java_work/classes"
[ "$(unzip -Z1 "$jar" | head -n 1)" = META-INF/MANIFEST.MF ] || fail "the jar's first entry is not its manifest"
# Class files of Java 8 (major version 52), which legacy hosts' JVMs load.
unzip -p "$jar" TessalyFormats.class | od -An -j6 -N2 -tu1 | tr -s ' ' | grep -qx ' 0 52' ||
  fail "TessalyFormats.class is not Java 8's"
javac -d "$java_work/classes" -cp "$jar:$jars/jna.jar:$jars/junit-jupiter-api.jar:$jars/apiguardian-api.jar" \
  "$source"/bindings/java/test/*.java "$source"/bindings/java/example/*.java
# JNA unpacks the library from the jar into a folder of its own here, and removes it after.
java -Djna.tmpdir="$java_work/unpacked" -jar "$jars/junit-platform-console-standalone.jar" \
  --class-path "$java_work/classes:$jar:$jars/jna.jar" --scan-class-path --disable-banner --details=summary \
  --fail-if-no-tests >"$java_work/junit.txt" || { cat "$java_work/junit.txt"; fail "the jar's tests failed"; }
grep -E "tests (successful|failed)" "$java_work/junit.txt"
java -Djna.tmpdir="$java_work/unpacked" -Djna.debug_load=true -cp "$java_work/classes:$jar:$jars/jna.jar" Example \
  2>"$java_work/loading.txt"
grep -q -F "Found library resource at jar:file:$jar!/linux-x86-64/libtessaly.so" "$java_work/loading.txt" ||
  fail "JNA did not take the library from the jar: $(cat "$java_work/loading.txt")"

echo "-- .NET: the package from a folder feed, the example built against it on mono"
dotnet_work=$work/dotnet
mkdir -p "$dotnet_work/feed" "$dotnet_work/app"
cp "$dist/Tessaly.$version.nupkg" "$dotnet_work/feed/"
HOME=$dotnet_work nuget install Tessaly -Version "$version" -Source "$dotnet_work/feed" \
  -OutputDirectory "$dotnet_work/packages" -NonInteractive >/dev/null
installed=$dotnet_work/packages/Tessaly.$version
# What the package's build targets put beside a program on this system: the assembly with its
# map, and the Linux library of this processor.
cp "$installed"/lib/net45/Tessaly.dll* "$installed/runtimes/linux-x64/native/libtessaly.so.6" "$dotnet_work/app/"
for file in runtimes/win-x86/native/TessalyEn_M.dll:PE32 runtimes/win-x64/native/TessalyEn_M.dll:PE32+ build/Tessaly.targets:XML; do
  file -b "$installed/${file%%:*}" | grep -q "^${file#*:} " || fail "the package's ${file%%:*} is not ${file#*:}"
done
mcs -nologo -warnaserror -r:"$dotnet_work/app/Tessaly.dll" -out:"$dotnet_work/app/TessalyTests.exe" \
  "$source/bindings/dotnet/test/TessalyTests.cs"
mcs -nologo -warnaserror -r:"$dotnet_work/app/Tessaly.dll" -out:"$dotnet_work/app/Example.exe" \
  "$source/bindings/dotnet/example/Example.cs"
(cd "$dotnet_work/app" && mono TessalyTests.exe && mono Example.exe)

echo "-- the packages made again from the same trees"
SOURCE_DATE_EPOCH=$(git -C "$source" log -1 --format=%ct) "$source/scripts/language-packages.sh" "$trees" "$work/again" \
  >/dev/null
for file in "$work"/again/*; do
  cmp "$file" "$dist/$(basename "$file")" || fail "$(basename "$file") differs when made again"
  echo "   same bytes: $(basename "$file") $(sha256sum <"$file" | cut -c1-16)"
done

echo "-- the language packages passed"
