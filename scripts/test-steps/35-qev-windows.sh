#!/usr/bin/env bash
# qev.exe, qev for 64-bit Windows: built with MinGW-w64 (the windows-qev
# preset), run under 64-bit Wine and compared with the native qev on the same
# files. Then the Linux release's qev (linux-qev) and the release archives,
# checked for exactly their files. Reuses the native build and the 32-bit
# DLLs the earlier steps made.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)

native_build=${QEV_NATIVE_BUILD:-build/native}
passed=0 failed=0
count() {  # count OK|FAIL what
    echo "$1: $2"
    if [ "$1" = OK ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
}
check() {  # check WHAT COMMAND...: OK when the command succeeds
    local what=$1
    shift
    if "$@"; then count OK "$what"; else count FAIL "$what"; fi
}

# The native qev, and its bundled viewer script, which both release builds
# embed as it is, so that every build writes the same page.
[ -f "$native_build/CMakeCache.txt" ] || cmake --preset native -B "$native_build"
cmake --build "$native_build" --target qev -j"$(nproc)"
native_qev=$root/$native_build/bin/qev
bundle=$root/$native_build/viewer/viewer.bundle.js
cmake --preset windows-qev -DQEV_VIEWER_BUNDLE="$bundle" >/dev/null
cmake --build build/windows-qev --target qev -j"$(nproc)"
qev_exe=$root/build/windows-qev/bin/qev.exe

# Nothing to carry beside qev.exe: it imports from Windows' own DLLs only.
imports=$(x86_64-w64-mingw32-objdump -p "$qev_exe" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z' | sort | tr '\n' ' ')
echo "qev.exe imports: $imports"
check "qev.exe imports only Windows' own DLLs" \
    test -z "$(tr ' ' '\n' <<<"$imports" | grep -v -x -e '' -e kernel32.dll -e msvcrt.dll -e user32.dll -e comdlg32.dll)"

export WINEPREFIX=$root/build/windows-qev/wineprefix WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY WINEARCH
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
# Wine writes the console's line ends as CR LF; the native qev writes LF.
win() { timeout 300 "$wine64" "$qev_exe" "$@" </dev/null | tr -d '\r'; }
winpath() { "$wine64" winepath -w "$1" 2>/dev/null | tr -d '\r'; }

work=$root/build/windows-qev/checks
rm -rf "$work"
mkdir -p "$work/native" "$work/windows"
cd "$work"
name="Модель 模型"  # Cyrillic and CJK in one name
"$native_qev" convert "$root/examples/sample_model.json" "native/$name.qev"
cp "native/$name.qev" "windows/$name.qev"
cp "$root/tests/damaged/fixtures/stop_in_triangle_record.qev" "native/повреждён.qev"
cp "native/повреждён.qev" "windows/повреждён.qev"

native_version=$("$native_qev" --version || true)
windows_version=$(win --version || true)
project_version=$(sed -n 's/^project(qev_plugins VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
echo "versions: native '$native_version', windows '$windows_version', project $project_version"
check "qev.exe --version equals the native qev's and names the project's version" \
    eval '[ "$native_version" = "$windows_version" ] && [ -n "$project_version" ] && grep -qF "$project_version" <<<"$native_version"'

# info and check of files named in Cyrillic and CJK: the same report.
for file in "$name.qev" "повреждён.qev"; do
    for command in info check; do
        set +e
        (cd native && "$native_qev" $command "$file") >"native/$command.txt" 2>&1
        native_status=$?
        (cd windows && win $command "$file") >"windows/$command.txt" 2>&1
        windows_status=$?
        set -e
        check "qev.exe $command '$file' prints what the native qev prints (status $native_status)" \
            eval '[ $native_status = $windows_status ] && cmp -s native/$command.txt windows/$command.txt'
    done
done

# QEV -> glb -> QEV: the same bytes; a second conversion replaces the first.
(cd native && "$native_qev" convert "$name.qev" "$name.glb" && "$native_qev" convert "$name.glb" "$name back.qev")
(cd windows && win convert "$name.qev" "$name.glb" && win convert "$name.qev" "$name.glb" &&
    win convert "$name.glb" "$name back.qev")
check "QEV -> glb: qev.exe writes the native qev's bytes" cmp "native/$name.glb" "windows/$name.glb"
check "glb -> QEV: qev.exe writes the native qev's bytes" cmp "native/$name back.qev" "windows/$name back.qev"
check "glb -> QEV gives back the QEV file" cmp "native/$name.qev" "windows/$name back.qev"
# Windows gives every file the same inode number: qev.exe still knows a file
# from another (the conversions above replaced their outputs) and from itself.
set +e
(cd windows && win convert "$name.glb" "./$name.GLB") >/dev/null 2>windows/itself.txt
itself_status=$?
set -e
check "qev.exe refuses to convert a file onto itself, another spelling of its name" \
    eval '[ $itself_status = 2 ] && grep -q "is both an input and an output" windows/itself.txt && cmp -s "native/$name.glb" "windows/$name.glb"'
# Two new outputs whose names differ only in case are one file on Windows.
mkdir -p windows/upper windows/lower windows/out
cp "windows/$name.qev" windows/upper/M.qev
cp "windows/$name.qev" windows/lower/m.qev
set +e
(cd windows && win convert upper/M.qev lower/m.qev --to glb --out-dir out) >/dev/null 2>windows/twice.txt
twice_status=$?
set -e
check "qev.exe refuses two outputs whose names differ only in case, and writes neither" \
    eval '[ $twice_status = 2 ] && grep -q "would be written twice" windows/twice.txt && [ -z "$(ls windows/out)" ]'
# An output that cannot be made: the system's reason, as the native qev gives it.
set +e
(cd windows && win convert upper/M.qev no-such-folder/m.glb) >/dev/null 2>windows/nowhere.txt
nowhere_status=$?
set -e
check "qev.exe says why an output cannot be made" \
    eval '[ $nowhere_status = 1 ] && grep -q "cannot create a file beside no-such-folder/m.glb: No such file or directory" windows/nowhere.txt'

# A .gltf whose buffer is a file beside it, named in Cyrillic (%-escaped in
# its uri), is read; one whose uri climbs out of its folder with '..\' is not.
"$native_qev" convert "native/$name.qev" windows/embedded.gltf
python3 - windows/embedded.gltf <<'PY'
import base64, json, sys, os
folder = os.path.dirname(sys.argv[1])
document = json.load(open(sys.argv[1]))
uri = document["buffers"][0]["uri"]
open(os.path.join(folder, "данные.bin"), "wb").write(base64.b64decode(uri.split(",", 1)[1]))
document["buffers"][0]["uri"] = "%D0%B4%D0%B0%D0%BD%D0%BD%D1%8B%D0%B5.bin"
json.dump(document, open(os.path.join(folder, "beside.gltf"), "w"))
os.makedirs(os.path.join(folder, "inner"), exist_ok=True)
document["buffers"][0]["uri"] = "..\\%D0%B4%D0%B0%D0%BD%D0%BD%D1%8B%D0%B5.bin"
json.dump(document, open(os.path.join(folder, "inner", "climbs.gltf"), "w"))
PY
(cd windows && win convert beside.gltf "beside.qev" && win convert inner/climbs.gltf climbs.qev 2>climbs.txt || true)
check "a .gltf's buffer file beside it, named in Cyrillic, is read" cmp "native/$name.qev" windows/beside.qev
check "a .gltf's buffer uri that climbs out with '..\\' is refused" \
    eval '[ ! -e windows/climbs.qev ] && grep -q "outside the .gltf" windows/climbs.txt'

# view: the same page, byte for byte.
(cd native && "$native_qev" view "$name.qev" -o page.html)
(cd windows && win view "$name.qev" -o page.html)
check "view: qev.exe writes the native qev's page" cmp native/page.html windows/page.html

# Drag and drop: Explorer passes full Windows paths; each file is converted
# beside itself, one line each, and a taken name is never overwritten.
mkdir drop
cp "native/$name.qev" drop/Ящик.qev
cp "native/$name.glb" drop/箱子.glb
set +e
dropped=$(win "$(winpath "$work/drop/Ящик.qev")" "$(winpath "$work/drop/箱子.glb")")
drop_status=$?
again=$(win "$(winpath "$work/drop/Ящик.qev")")
set -e
echo "$dropped"
check "drag and drop of two files: status 0, one line per file" \
    eval '[ $drop_status = 0 ] && [ "$(grep -c " -> " <<<"$dropped")" = 2 ] && [ "$(grep -vc "Press Enter" <<<"$dropped")" = 2 ]'
check "drag and drop: the .qev becomes the native qev's .glb" cmp drop/Ящик.glb "native/$name.glb"
check "drag and drop: the .glb becomes the native qev's .qev" cmp drop/箱子.qev "native/$name back.qev"
check "drag and drop again: the result gets a new name, the first stays" \
    eval 'grep -q "Ящик (2).glb" <<<"$again" && cmp -s "drop/Ящик (2).glb" drop/Ящик.glb'

# preview: no browser runs under Wine here, so what surrounds it is checked:
# no Edge, Chrome or QEV_BROWSER gives one line and the usage status.
set +e
preview=$(cd windows && QEV_BROWSER= WINEDLLOVERRIDES="$WINEDLLOVERRIDES" timeout 300 "$wine64" "$qev_exe" preview "$name.qev" </dev/null 2>&1 | tr -d '\r')
preview_status=${PIPESTATUS[0]}
set -e
echo "$preview"
check "preview without a browser: one line naming Edge and Chrome, no picture" \
    eval '[ "$(wc -l <<<"$preview")" = 1 ] && grep -q "Edge or Google Chrome" <<<"$preview" && [ ! -e "windows/$name.png" ]'
wineserver -k 2>/dev/null || true
cd "$root"

# The Linux release's qev: the model linked in, so it runs from anywhere.
cmake --preset linux-qev -DQEV_VIEWER_BUNDLE="$bundle" >/dev/null
cmake --build build/linux-qev --target qev -j"$(nproc)"
check "the Linux release's qev loads nothing from the build folder" \
    eval '! ldd build/linux-qev/bin/qev | grep -q -e "not found" -e "$root"'
check "the Linux release's qev writes the native qev's glb" \
    eval 'build/linux-qev/bin/qev convert "$work/native/$name.qev" "$work/linux.glb" && cmp -s "$work/linux.glb" "$work/native/$name.glb"'

# The archives: exactly their files.
dist=$(mktemp -d)
trap 'rm -rf "$dist"' EXIT
QEV_DIST_DIR=$dist bash scripts/release.sh --package-only
# The licence texts of what each build links (as release.sh finds it).
licences_of() {  # licences_of BUILD_DIR
    echo licences/nlohmann-json.txt licences/three.js.txt licences/tinygltf.txt
    if grep -q "^CLI11_DIR:PATH=/" "$1/CMakeCache.txt"; then echo licences/CLI11.txt; fi
    if grep -q "^meshoptimizer_DIR:PATH=/" "$1/CMakeCache.txt"; then echo licences/meshoptimizer.txt; fi
    if grep -q "^draco_DIR:PATH=/" "$1/CMakeCache.txt"; then echo licences/draco.txt licences/Apache-2.0.txt; fi
}
sorted() { tr ' ' '\n' | grep -v '^$' | sort; }
expected_windows=$(echo README.txt msQevExporter.dll msQevImporter.dll qev.exe licences/mingw-w64-runtime.txt \
                        $(licences_of build/windows-qev) | sorted)
version=$(sed -n 's/^project(qev_plugins VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
zip=$dist/qev-$version-windows.zip
tarball=$dist/qev-$version-linux-x86_64.tar.gz
listed_windows=$(python3 -c 'import sys, zipfile; print("\n".join(n for n in zipfile.ZipFile(sys.argv[1]).namelist() if not n.endswith("/")))' "$zip" | sort)
check "the Windows archive holds exactly its files" eval '[ "$listed_windows" = "$expected_windows" ] || { diff <(echo "$expected_windows") <(echo "$listed_windows"); false; }'
expected_linux=$(echo README.txt qev $(licences_of build/linux-qev) | sorted | sed "s|^|qev-$version-linux-x86_64/|")
listed_linux=$(tar -tzf "$tarball" | grep -v '/$' | sort)
check "the Linux archive holds exactly its files" eval '[ "$listed_linux" = "$expected_linux" ] || { diff <(echo "$expected_linux") <(echo "$listed_linux"); false; }'

# What is in the archives runs: qev.exe under Wine, qev from another folder.
mkdir "$dist/unpacked"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$dist/unpacked"
tar -C "$dist/unpacked" -xzf "$tarball"
check "qev.exe from the archive runs" \
    eval '[ -n "$native_version" ] && [ "$(timeout 300 "$wine64" "$dist/unpacked/qev.exe" --version </dev/null | tr -d "\r")" = "$native_version" ]'
check "qev from the archive runs" \
    eval '[ -n "$native_version" ] && [ "$("$dist/unpacked/qev-$version-linux-x86_64/qev" --version)" = "$native_version" ]'
check "the Linux README names the Debian packages qev needs" \
    grep -q "libtinygltf" "$dist/unpacked/qev-$version-linux-x86_64/README.txt"
WINEPREFIX=$root/build/windows-qev/wineprefix wineserver -k 2>/dev/null || true

echo "qev-windows: $passed passed, $failed failed"
[ "$failed" = 0 ]
