#!/usr/bin/env bash
# The glTF writer's memory is bounded by the model: qev convert QEV -> glb and
# -> gltf of many small meshes (80,000 empty blocks, 20,000 one-triangle
# meshes with a bone) runs within 64 x the QEV file + 64 MiB of address space.
# (That such files come back byte for byte the round-trip tests show.)
# Usage: writer_memory_test.sh QEV_BINARY
set -euo pipefail
qev=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import struct, sys
folder = sys.argv[1]
# Version 4: a block is numVertices, numTriangles, numGeostates, strLen, name.
empty = [struct.pack("<ii", 4, 80000)] + [struct.pack("<iiiB", 0, 0, 0, 0)] * 80000 + [struct.pack("<i", 0)]
open(folder + "/empty_blocks.qev", "wb").write(b"".join(empty))
small = [struct.pack("<ii", 4, 20000)]
for m in range(20000):
    small.append(struct.pack("<i", 3))
    for v in range(3):  # position, vertexId, tagVal, bone references, weights
        small.append(struct.pack("<3fii4i4f", float(v), float(v == 2), float(m), v, 0, 0, -1, -1, -1, 1, 0, 0, 0))
    small.append(struct.pack("<i", 1))
    for v in range(3):  # corner: vertex index, normal, texture coordinate
        small.append(struct.pack("<H3f2f", v, 0, 0, 1, 0.5, 0.5))
    small.append(struct.pack("<iB", 0, 1) + b"m")
small.append(struct.pack("<iB", 1, 4) + b"root" + struct.pack("<6f", 0, 0, 0, 0, 0, 0))
open(folder + "/small_meshes.qev", "wb").write(b"".join(small))
PY

for model in empty_blocks small_meshes; do
  size=$(stat -c %s "$work/$model.qev")
  limit_kb=$(( (64 * size + 64 * 1024 * 1024) / 1024 ))
  for format in glb gltf; do
    if ! (ulimit -v "$limit_kb" && "$qev" convert "$work/$model.qev" "$work/$model.$format"); then
      echo "writer_memory_test: $model.qev -> .$format did not finish within ${limit_kb} KiB" >&2
      exit 1
    fi
  done
done
