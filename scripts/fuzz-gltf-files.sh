#!/usr/bin/env bash
# Fuzzes the reading of a .gltf with files beside it (qev convert's own path,
# then its QEV writing) for a chosen time with one worker.
# Usage: scripts/fuzz-gltf-files.sh [SECONDS] [extra libFuzzer flags...]   (default 600 s)
#
# Builds qev_gltf_files_fuzzer of the `fuzz` preset, copies
# tests/fuzz/gltf_files_seeds into a scratch corpus under build/fuzz/, reads
# every input in tests/fuzz/gltf_files_regressions (findings once fixed) and
# fuzzes from the corpus with tests/fuzz/gltf.dict and gltf_files.dict. Each
# input's files are made in the fuzzer's TMPDIR, a folder of this run in
# /dev/shm where there is one (the QEV file written for each input that reads
# is flushed to the disk twice, which on a disk costs more than the rest of the
# input), else in the scratch folder; it is removed afterwards. Any finding
# stops the run with a non-zero status and leaves its input in
# build/fuzz/gltf-files-findings/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
shift || true

cmake --preset fuzz >/dev/null
cmake --build build/fuzz --target qev_gltf_files_fuzzer -j2

fuzzer=build/fuzz/bin/qev_gltf_files_fuzzer
scratch=build/fuzz/gltf-files-scratch
findings=build/fuzz/gltf-files-findings
rm -rf "$scratch"
mkdir -p "$scratch/corpus" "$findings"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    files_tmp=$(mktemp -d /dev/shm/qev-fuzz-XXXXXX)
else
    files_tmp=$(mktemp -d "$PWD/$scratch/tmp-XXXXXX")
fi
trap 'rm -rf "$files_tmp"' EXIT
cp tests/fuzz/gltf_files_seeds/* "$scratch/corpus/"
cat tests/fuzz/gltf.dict tests/fuzz/gltf_files.dict > "$scratch/dict"

export TMPDIR=$files_tmp
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

limits=(-timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=2048)
regressions=(tests/fuzz/gltf_files_regressions/*)
if [ -e "${regressions[0]}" ]; then
    echo "fuzz-gltf-files: reading ${#regressions[@]} regression inputs"
    "$fuzzer" "${limits[@]}" "${regressions[@]}"
    cp "${regressions[@]}" "$scratch/corpus/"
fi

echo "fuzz-gltf-files: $seconds s from $(ls "$scratch/corpus" | wc -l) inputs"
"$fuzzer" "${limits[@]}" -max_len=8192 \
    -max_total_time="$seconds" -print_final_stats=1 \
    -dict="$scratch/dict" -artifact_prefix="$findings/" "$@" "$scratch/corpus"
