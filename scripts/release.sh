#!/usr/bin/env bash
# Makes the release archives, named with the version in CMakeLists.txt's project():
#   dist/qev-<version>-windows.zip          msQevImporter.dll, msQevExporter.dll (32-bit, the
#                                           windows preset), qev.exe (64-bit, windows-qev),
#                                           README.txt, licences\
#   dist/qev-<version>-linux-x86_64.tar.gz  qev-<version>-linux-x86_64/ with qev (linux-qev),
#                                           README.txt, licences/
# Usage:
#   bash scripts/release.sh                 installs what is missing, builds, tests, packages
#   bash scripts/release.sh --package-only  packages what the builds already hold (the test of
#                                           the archives runs this after building)
# QEV_DIST_DIR names another folder for the archives.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=full
case "${1:-}" in
    "") ;;
    --package-only) mode=package ;;
    *) echo "release.sh: unknown argument '$1' (only --package-only)" >&2; exit 2 ;;
esac

version=$(sed -n 's/^project(qev_plugins VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "release.sh: CMakeLists.txt's project() names no VERSION" >&2; exit 1; }
dist=${QEV_DIST_DIR:-dist}

if [ $mode = full ]; then
    bash scripts/setup.sh native windows
    # What the archives hold is what these steps build and test: the native
    # build (whose qev the Windows one is compared with), the plug-in DLLs
    # under Wine, qev.exe under Wine and the Linux release's qev.
    bash scripts/test-steps/10-native.sh
    bash scripts/test-steps/30-windows.sh
    bash scripts/test-steps/35-qev-windows.sh
fi

importer=build/windows/bin/msQevImporter.dll
exporter=build/windows/bin/msQevExporter.dll
qev_exe=build/windows-qev/bin/qev.exe
qev_linux=build/linux-qev/bin/qev
for built in "$importer" "$exporter" "$qev_exe" "$qev_linux"; do
    if [ ! -f "$built" ]; then
        echo "release.sh: $built is missing (bash scripts/release.sh without --package-only builds it)" >&2
        exit 1
    fi
done

# Whether a build found a package (find_package leaves <name>_DIR in its cache).
found_in() {  # found_in BUILD_DIR PACKAGE
    grep -q "^$2_DIR:PATH=" "$1/CMakeCache.txt" && ! grep -q "^$2_DIR:PATH=.*NOTFOUND" "$1/CMakeCache.txt"
}

# The licence texts of what a build of qev carries, from the Debian packages'
# copyright files and three.js's own LICENSE.
licences() {  # licences BUILD_DIR DEST
    local build=$1 dest=$2
    mkdir -p "$dest"
    cp node_modules/three/LICENSE "$dest/three.js.txt"
    cp /usr/share/doc/libtinygltf-dev/copyright "$dest/tinygltf.txt"
    cp /usr/share/doc/nlohmann-json3-dev/copyright "$dest/nlohmann-json.txt"
    if found_in "$build" CLI11; then cp /usr/share/doc/libcli11-dev/copyright "$dest/CLI11.txt"; fi
    if found_in "$build" meshoptimizer; then cp /usr/share/doc/libmeshoptimizer-dev/copyright "$dest/meshoptimizer.txt"; fi
    if found_in "$build" draco; then
        cp /usr/share/doc/libdraco-dev/copyright "$dest/draco.txt"
        cp /usr/share/common-licenses/Apache-2.0 "$dest/Apache-2.0.txt"
    fi
}

# The Debian packages holding the shared libraries a program loads.
runtime_packages() {  # runtime_packages PROGRAM
    ldd "$1" | awk '$2 == "=>" && $3 ~ /^\// {print $3}' | while read -r library; do
        for candidate in "$library" "$(readlink -f "$library")" "/usr$library" "${library#/usr}"; do
            if owner=$(dpkg -S "$candidate" 2>/dev/null); then
                echo "${owner%%:*}"
                break
            fi
        done
    done | sort -u
}

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$dist"
dist=$(cd "$dist" && pwd)

# Windows: flat, so that "Extract All" gives one folder holding the files.
windows_name=qev-$version-windows
windows=$stage/$windows_name
mkdir -p "$windows"
cp "$importer" "$exporter" "$windows/"
x86_64-w64-mingw32-strip -o "$windows/qev.exe" "$qev_exe"
sed "s/@VERSION@/$version/" scripts/release/README-windows.txt | sed 's/$/\r/' >"$windows/README.txt"
licences build/windows-qev "$windows/licences"
# The mingw-w64 runtime (the C runtime's start-up code, winpthreads) is linked into qev.exe.
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$windows/licences/mingw-w64-runtime.txt"
rm -f "$dist/$windows_name.zip"
(cd "$windows" && cmake -E tar cf "$dist/$windows_name.zip" --format=zip -- *)

# Linux: one folder, as a tar archive usually holds.
linux_name=qev-$version-linux-x86_64
linux=$stage/$linux_name
mkdir -p "$linux"
strip -o "$linux/qev" "$qev_linux"
packages=$(runtime_packages "$qev_linux")
[ -n "$packages" ] || { echo "release.sh: cannot tell which Debian packages qev needs" >&2; exit 1; }
sed -e "s/@VERSION@/$version/" -e "s/@PACKAGES@/$(echo $packages)/" scripts/release/README-linux.txt >"$linux/README.txt"
licences build/linux-qev "$linux/licences"
rm -f "$dist/$linux_name.tar.gz"
tar -C "$stage" --owner=0 --group=0 --numeric-owner -czf "$dist/$linux_name.tar.gz" "$linux_name"

echo "release: $dist/$windows_name.zip"
echo "release: $dist/$linux_name.tar.gz"
