#!/usr/bin/env bash
# What other programs read of the glTF qev writes: Debian's assimp 5.2
# (`assimp export` copies the scene, which aborted on objects in node extras)
# and Blender 3.4's glTF importer, on a skinned model and one without bones.
# Each must read the file without error and find the vertices the model has.
# Usage: other_readers_test.sh QEV_BINARY SOURCE_DIR assimp|blender
set -euo pipefail
qev=$1 source=$2 reader=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The sample (two meshes, four bones) and the same meshes without bones: 7
# vertices each, every vertex with one normal and one texture coordinate,
# so one glTF vertex each.
cp "$source/examples/sample_model.json" "$work/skinned.json"
python3 - "$work/skinned.json" "$work/unskinned.json" <<'PY'
import json, sys
model = json.load(open(sys.argv[1]))
model["bones"] = []
for mesh in model["meshes"]:
    for vertex in mesh["vertices"]:
        vertex["bones"], vertex["weights"] = [-1, -1, -1, -1], [0, 0, 0]
json.dump(model, open(sys.argv[2], "w"))
PY
expected_vertices=7
for model in skinned unskinned; do
  "$qev" convert "$work/$model.json" "$work/$model.glb"
  "$qev" convert "$work/$model.json" "$work/$model.gltf"
done

fail() { echo "other_readers_test: $*" >&2; exit 1; }

case "$reader" in
assimp)
  for model in skinned unskinned; do
    for format in glb gltf; do
      file="$work/$model.$format"
      assimp export "$file" "$work/$model-$format.obj" >"$work/log" 2>&1 ||
        fail "assimp export of the $model .$format failed: $(grep -v '%' "$work/log" | tail -3)"
      vertices=$(assimp info "$file" 2>/dev/null | sed -n 's/^Vertices: *\([0-9]*\)$/\1/p')
      [ "$vertices" = "$expected_vertices" ] ||
        fail "assimp finds ${vertices:-no} vertices in the $model .$format, not $expected_vertices"
    done
  done
  ;;
blender)
  # One Blender for the four files: it takes seconds to start.
  cat >"$work/import.py" <<'PY'
# Blender 3.4's glTF add-on still uses numpy.bool, which numpy 1.24 removed.
import numpy
numpy.bool = bool
import sys
import bpy

arguments = sys.argv[sys.argv.index("--") + 1:]
expected = int(arguments[0])
for path in arguments[1:]:
    bpy.ops.wm.read_factory_settings(use_empty=True)
    result = bpy.ops.import_scene.gltf(filepath=path)
    if result != {"FINISHED"}:
        raise SystemExit("import of %s: %s" % (path, result))
    vertices = sum(len(o.data.vertices) for o in bpy.context.scene.objects if o.type == "MESH")
    if vertices != expected:
        raise SystemExit("%s: %d vertices in Blender, not %d" % (path, vertices, expected))
    print("imported", path, vertices)
PY
  blender -b --factory-startup --python-exit-code 1 --python "$work/import.py" -- "$expected_vertices" \
    "$work"/skinned.glb "$work"/skinned.gltf "$work"/unskinned.glb "$work"/unskinned.gltf >"$work/log" 2>&1 ||
    fail "Blender could not import what qev wrote: $(grep -v '^$' "$work/log" | tail -5)"
  ! grep -q "Traceback\|Error" "$work/log" ||
    fail "Blender reported an error: $(grep -A3 "Traceback\|Error" "$work/log" | head -8)"
  ;;
*) fail "unknown reader $reader (assimp, blender)" ;;
esac
