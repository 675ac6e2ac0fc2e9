#!/usr/bin/env bash
# QEV -> glb -> Blender -> glb -> QEV, as a modder edits a model: Blender 3.4
# imports the glb qev wrote and exports it with the glTF add-on's default
# settings (custom properties off, so qev's marks are gone), and qev converts
# that back. The model must come back with its positions, triangles (each
# corner's front kept), bone names, weights and vertex count: Blender splits
# vertices at seams and hard edges, qev welds them back.
# Usage: blender_round_trip_test.sh QEV_BINARY SOURCE_DIR
set -euo pipefail
qev=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "blender_round_trip_test: $*" >&2; exit 1; }

# The sample model and a box of 8 vertices whose 12 triangles have a normal and
# coordinates per face, so each of its corners is a glTF vertex of its own
# (24 in all) on the way out.
python3 - "$source/examples/sample_model.json" "$work/model.json" <<'PY'
import json, sys
model = json.load(open(sys.argv[1]))
vertices = []
for i in range(8):
    x, y, z = (1.0 if i & 1 else -1.0), (3.0 if i & 2 else 1.0), (1.0 if i & 4 else -1.0)
    bones = [1, 2, -1, -1] if y > 2 else [1, -1, -1, -1]
    weights = [60, 40, 0] if y > 2 else [100, 0, 0]
    vertices.append({"position": [x, y, z], "bones": bones, "weights": weights, "extra": [0, 0]})
faces = [((0, 2, 3, 1), (0, 0, -1)), ((4, 5, 7, 6), (0, 0, 1)), ((0, 1, 5, 4), (0, -1, 0)),
         ((2, 6, 7, 3), (0, 1, 0)), ((0, 4, 6, 2), (-1, 0, 0)), ((1, 3, 7, 5), (1, 0, 0))]
triangles = []
for (a, b, c, d), normal in faces:
    for corners, uvs in (((a, b, c), [[0, 0], [1, 0], [1, 1]]), ((a, c, d), [[0, 0], [1, 1], [0, 1]])):
        triangles.append({"vertices": list(corners), "normals": [list(normal)] * 3, "uvs": uvs})
model["meshes"].append({"name": "box", "vertices": vertices, "triangles": triangles})
json.dump(model, open(sys.argv[2], "w"))
PY
"$qev" convert "$work/model.json" "$work/model.glb"

cat >"$work/round_trip.py" <<'PY'
# Blender 3.4's glTF add-on still uses numpy.bool, which numpy 1.24 removed.
import numpy
numpy.bool = bool
import sys
import bpy

source, target = sys.argv[sys.argv.index("--") + 1:]
bpy.ops.wm.read_factory_settings(use_empty=True)
if bpy.ops.import_scene.gltf(filepath=source) != {"FINISHED"}:
    raise SystemExit("import failed")
if bpy.ops.export_scene.gltf(filepath=target) != {"FINISHED"}:
    raise SystemExit("export failed")
PY
blender -b --factory-startup --python-exit-code 1 --python "$work/round_trip.py" -- "$work/model.glb" "$work/back.glb" \
  >"$work/log" 2>&1 || fail "Blender could not import and export: $(grep -v '^$' "$work/log" | tail -5)"
"$qev" convert "$work/back.glb" "$work/back.json" 2>"$work/warnings" ||
  fail "qev could not read what Blender wrote: $(cat "$work/warnings")"

python3 - "$work/model.json" "$work/back.json" <<'PY'
import json, sys

def fail(text):
    raise SystemExit("blender_round_trip_test: " + text)

def place(p):
    return tuple(round(v, 4) + 0.0 for v in p)

def shares(model, vertex):
    refs = vertex["bones"]
    weights = list(vertex["weights"]) + [100 - sum(vertex["weights"])]
    out = {}
    for ref, weight in zip(refs, weights):
        if 0 <= ref < len(model["bones"]) and weight > 0:
            name = model["bones"][ref]["name"]
            out[name] = out.get(name, 0) + weight
    return out

def summary(model, mesh):
    vertices = mesh["vertices"]
    triangles = []
    for t in mesh["triangles"]:
        corners = [place(vertices[i]["position"]) for i in t["vertices"]]
        turn = corners.index(min(corners))
        triangles.append(tuple(corners[turn:] + corners[:turn]))
    bound = {place(v["position"]): shares(model, v) for v in vertices}
    return len(vertices), sorted(triangles), bound

original, back = (json.load(open(path)) for path in sys.argv[1:3])
names = lambda model: sorted(b["name"] for b in model["bones"])
if names(original) != names(back):
    fail("bones %s came back as %s" % (names(original), names(back)))
by_name = {m["name"]: m for m in back["meshes"]}
for mesh in original["meshes"]:
    if mesh["name"] not in by_name:
        fail("mesh %s did not come back (back: %s)" % (mesh["name"], sorted(by_name)))
    count, triangles, bound = summary(original, mesh)
    count_back, triangles_back, bound_back = summary(back, by_name[mesh["name"]])
    if count != count_back:
        fail("mesh %s: %d vertices came back as %d" % (mesh["name"], count, count_back))
    if triangles != triangles_back:
        fail("mesh %s: triangles %s came back as %s" % (mesh["name"], triangles, triangles_back))
    for position, expected in bound.items():
        got = bound_back.get(position, {})
        if sorted(got) != sorted(expected) or any(abs(got[k] - expected[k]) > 1 for k in expected):
            fail("mesh %s: the vertex at %s is bound to %s, came back bound to %s" % (mesh["name"], position, expected, got))
print("Blender round trip: %d meshes, %d bones came back" % (len(original["meshes"]), len(original["bones"])))
PY
