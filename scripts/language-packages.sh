#!/usr/bin/env bash
# Makes each language's own package, with the library inside, from the release trees that
# scripts/dist.sh built, into OUTPUT:
#   tessaly-VERSION.tar.gz and one wheel per platform    Python (PEP 517, setuptools)
#   tessaly-VERSION.tgz                                   Node.js, over koffi
#   tessaly-VERSION.jar, its .pom, -sources.jar, -javadoc.jar    Java, over JNA
#   Tessaly.VERSION.nupkg                                 .NET, over P/Invoke
# Every time stamp is SOURCE_DATE_EPOCH's and every archive's entries are in a fixed order, so
# the same trees give the same bytes.
# Usage: language-packages.sh RELEASE-TREES OUTPUT
set -euo pipefail
cd "$(dirname "$0")/.."
source=$(pwd)
trees=$(realpath "$1") output=$(realpath -m "$2")
# Staged in a new folder each time, whose name reaches no package (the reproducibility check
# makes them twice and compares).
work=$(mktemp -d "${TMPDIR:-/tmp}/tessaly-packages.XXXXXX")
trap 'rm -rf "$work"' EXIT
version=$(sed -n 's/^project(Tessaly VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
table=$source/src/frame/exports.table
: "${SOURCE_DATE_EPOCH:?language-packages: set SOURCE_DATE_EPOCH to the release\'s time}"
umask 022
export LC_ALL=C TZ=UTC
mkdir -p "$output"

# The natives, under the names their loaders look for; the Linux ones stripped as the .deb's are.
natives=$work/natives
mkdir -p "$natives"/{win-x86,win-x64,linux-x64,linux-arm64}
cp "$trees/windows-i686/bin/TessalyEn_M.dll" "$natives/win-x86/"
cp "$trees/windows-x86_64/bin/TessalyEn_M.dll" "$natives/win-x64/"
strip -o "$natives/linux-x64/libtessaly.so.6" "$(readlink -f "$trees/linux-amd64/lib/libtessaly.so.6")"
aarch64-linux-gnu-strip -o "$natives/linux-arm64/libtessaly.so.6" "$(readlink -f "$trees/linux-arm64/lib/libtessaly.so.6")"
# Each platform: its native, the wheel's platform tag, the Node.js folder, the JNA folder.
platforms=(
  "win-x86 win32 win32-ia32 win32-x86"
  "win-x64 win_amd64 win32-x64 win32-x86-64"
  "linux-x64 $(scripts/wheel_platform.py "$natives/linux-x64/libtessaly.so.6" x86_64) linux-x64 linux-x86-64"
  "linux-arm64 $(scripts/wheel_platform.py "$natives/linux-arm64/libtessaly.so.6" aarch64) linux-arm64 linux-aarch64"
)
native_file() { ls "$natives/$1"/*; }

echo "-- Python"
python_stage=$work/python
mkdir -p "$python_stage"
cp bindings/python/pyproject.toml bindings/python/setup.py bindings/python/README.md "$python_stage/"
cp LICENSE "$python_stage/"
cp -r bindings/python/tessaly "$python_stage/"
find "$python_stage" -name __pycache__ -prune -exec rm -rf {} +
/usr/bin/python3 bindings/generate.py "$table" python "$python_stage/tessaly/_exports.py"
# build_meta BUILD-HOOK OUTPUT: one PEP 517 build in a fresh copy of the stage, so that nothing
# of one build (setuptools' build/ folder, a library copied in) reaches the next.
build_meta() {
  rm -rf "$work/python-build"
  cp -r "$python_stage" "$work/python-build"
  (cd "$work/python-build" && PYTHONDONTWRITEBYTECODE=1 TESSALY_EXPORTS_TABLE=/nonexistent \
     /usr/bin/python3 -c "import sys; from setuptools import build_meta; getattr(build_meta, sys.argv[1])(sys.argv[2])" \
     "$1" "$2" >"$work/python-build.log" 2>&1) || { cat "$work/python-build.log"; exit 1; }
}
build_meta build_sdist "$output"
scripts/normalize_tar.py "$output/tessaly-$version.tar.gz"
for platform in "${platforms[@]}"; do
  read -r native tag _ _ <<<"$platform"
  TESSALY_WHEEL_LIBRARY=$(native_file "$native") TESSALY_WHEEL_PLATFORM=$tag build_meta build_wheel "$output"
done

echo "-- Node.js"
node_stage=$work/node
mkdir -p "$node_stage"
cp bindings/node/package.json bindings/node/index.js bindings/node/index.d.ts bindings/node/README.md LICENSE "$node_stage/"
/usr/bin/python3 bindings/generate.py "$table" node "$node_stage/exports.js"
/usr/bin/python3 bindings/generate.py "$table" node-types "$node_stage/exports.d.ts"
for platform in "${platforms[@]}"; do
  read -r native _ folder _ <<<"$platform"
  mkdir -p "$node_stage/native/$folder"
  cp "$(native_file "$native")" "$node_stage/native/$folder/"
done
# npm writes every entry with one fixed time and mode; the file takes the release's version.
(cd "$node_stage" && npm pack --silent --pack-destination "$work" >/dev/null)
mv "$work"/tessaly-*.tgz "$output/tessaly-$version.tgz"

echo "-- Java"
java_stage=$work/java
jars=/usr/share/java
mkdir -p "$java_stage/src" "$java_stage/classes/META-INF" "$java_stage/sources/META-INF" "$java_stage/javadoc/META-INF"
/usr/bin/python3 bindings/generate.py "$table" java "$java_stage/src/TessalyLibrary.java"
cp bindings/java/*.java "$java_stage/src/"
# Java 8's class files and library: legacy hosts run old JVMs.
javac --release 8 -Xlint:all -Werror -encoding UTF-8 -d "$java_stage/classes" -cp "$jars/jna.jar" \
  "$java_stage"/src/*.java
for platform in "${platforms[@]}"; do
  read -r native _ _ folder <<<"$platform"
  file=$(native_file "$native")
  # JNA looks in the class path for FOLDER/ and the name System.mapLibraryName gives.
  case $native in linux-*) name=libtessaly.so ;; *) name=TessalyEn_M.dll ;; esac
  mkdir -p "$java_stage/classes/$folder"
  cp "$file" "$java_stage/classes/$folder/$name"
done
cp "$java_stage"/src/*.java "$java_stage/sources/"
javadoc -quiet -Xdoclint:all -Werror --release 8 -notimestamp -encoding UTF-8 -d "$java_stage/javadoc" \
  -cp "$jars/jna.jar" "$java_stage"/src/*.java >/dev/null
sed "s/@VERSION@/$version/" bindings/java/pom.xml > "$output/tessaly-$version.pom"
mkdir -p "$java_stage/classes/META-INF/maven/tessaly/tessaly"
cp "$output/tessaly-$version.pom" "$java_stage/classes/META-INF/maven/tessaly/tessaly/pom.xml"
for part in classes sources javadoc; do
  printf 'Manifest-Version: 1.0\r\nImplementation-Title: tessaly\r\nImplementation-Version: %s\r\n\r\n' "$version" \
    > "$java_stage/$part/META-INF/MANIFEST.MF"
done
# A jar is a zip whose first entry is its manifest; write_zip.py sorts META-INF/ before the classes.
/usr/bin/python3 scripts/write_zip.py "$java_stage/classes" "$output/tessaly-$version.jar"
/usr/bin/python3 scripts/write_zip.py "$java_stage/sources" "$output/tessaly-$version-sources.jar"
/usr/bin/python3 scripts/write_zip.py "$java_stage/javadoc" "$output/tessaly-$version-javadoc.jar"

echo "-- .NET"
dotnet_stage=$work/dotnet
package=$dotnet_stage/package
mkdir -p "$package/lib/net45" "$package/build" "$package/_rels"
/usr/bin/python3 bindings/generate.py "$table" csharp "$dotnet_stage/TessalyNative.cs"
/usr/bin/python3 bindings/generate.py "$table" mono-config "$package/lib/net45/Tessaly.dll.config"
# mono's compiler cannot make a true netstandard2.0 assembly (it has no reference assemblies for
# it, only facades over its own), so the package carries the .NET Framework one.
mcs -nologo -warnaserror -target:library -out:"$package/lib/net45/Tessaly.dll" \
  "$dotnet_stage/TessalyNative.cs" bindings/dotnet/TessalyFormats.cs
scripts/deterministic_assembly.py "$package/lib/net45/Tessaly.dll"
for native in win-x86 win-x64 linux-x64 linux-arm64; do
  mkdir -p "$package/runtimes/$native/native"
  cp "$(native_file "$native")" "$package/runtimes/$native/native/"
done
cp bindings/dotnet/Tessaly.targets "$package/build/"
sed "s/@VERSION@/$version/" bindings/dotnet/Tessaly.nuspec > "$package/Tessaly.nuspec"
# The package is an Open Packaging Conventions zip: each file's type by its extension, and the
# relationship that names the manifest (bindings/dotnet/package/).
cp "bindings/dotnet/package/[Content_Types].xml" "$package/"
cp bindings/dotnet/package/.rels "$package/_rels/"
/usr/bin/python3 scripts/write_zip.py "$package" "$output/Tessaly.$version.nupkg"
