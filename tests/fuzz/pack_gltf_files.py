#!/usr/bin/env python3
"""Packs a .gltf and the files beside it into one input of qev_gltf_files_fuzzer.

The input is the .gltf's text, then each side file after a line
"==> NAME <==" (tests/fuzz/gltf_files.h): NAME is a.bin, b.bin, sub/c.bin,
fifo.bin (made as a FIFO), or link.bin, a symbolic link whose part holds its
target. The fuzzer makes them in a folder whose parent holds outside.bin, the
secret no buffer may reach.

Usage: pack_gltf_files.py OUTPUT_DIR               writes the seed corpus
       pack_gltf_files.py OUT MODEL.gltf NAME=FILE...  packs files of your own
"""
import json
import os
import struct
import sys

SEPARATOR = b"\n==> %s <==\n"


def pack(gltf_text, side_files):
    out = gltf_text
    for name, data in side_files:
        if b"\n==> " in data:
            raise ValueError(name + " holds the separator")
        out += SEPARATOR % name.encode() + data
    return out


# One triangle: positions (36 bytes) and uint16 indices (6 bytes, padded to 8).
POSITIONS = struct.pack("<9f", 0, 0, 0, 1, 0, 0, 0, 1, 0)
INDICES = struct.pack("<4H", 0, 1, 2, 0)
# Each vertex bound fully to joint 0: JOINTS_0 as u8 VEC4, WEIGHTS_0 as float VEC4.
JOINTS = bytes([0, 0, 0, 0] * 3)
WEIGHTS = struct.pack("<12f", *([1, 0, 0, 0] * 3))


def triangle(buffers, views, skinned=False):
    """A .gltf of one triangle; views lists (buffer, offset, length) for the
    positions, the indices and, when skinned, the joints and the weights."""
    document = {
        "asset": {"version": "2.0"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [{"name": "tri", "mesh": 0}],
        "meshes": [{"name": "tri", "primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
        "buffers": [{"uri": uri, "byteLength": length} for uri, length in buffers],
        "bufferViews": [{"buffer": b, "byteOffset": o, "byteLength": n} for b, o, n in views],
        "accessors": [
            {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0]},
            {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"},
        ],
    }
    if skinned:
        document["scenes"][0]["nodes"].append(1)
        document["nodes"][0]["skin"] = 0
        document["nodes"].append({"name": "bone", "translation": [0, 1, 0]})
        document["skins"] = [{"joints": [1]}]
        document["meshes"][0]["primitives"][0]["attributes"].update({"JOINTS_0": 2, "WEIGHTS_0": 3})
        document["accessors"] += [
            {"bufferView": 2, "componentType": 5121, "count": 3, "type": "VEC4"},
            {"bufferView": 3, "componentType": 5126, "count": 3, "type": "VEC4"},
        ]
    return json.dumps(document, separators=(",", ":")).encode()


def one_buffer(uri, side_files):
    gltf = triangle([(uri, 44)], [(0, 0, 36), (0, 36, 6)])
    return pack(gltf, side_files)


def positions_only(uri, side_files):
    """A triangle of positions alone, without indices: were the secret read,
    its bytes would become the model's positions, where the fuzzer sees them."""
    document = json.loads(triangle([(uri, 36)], [(0, 0, 36)]))
    del document["meshes"][0]["primitives"][0]["indices"]
    del document["accessors"][1]
    return pack(json.dumps(document, separators=(",", ":")).encode(), side_files)


ONE_BIN = POSITIONS + INDICES

SEEDS = {
    # Read: one file, three files (one in a sub-folder, skinned), a link to a
    # file beside the .gltf, a path that leaves and comes back.
    "one_buffer": one_buffer("a.bin", [("a.bin", ONE_BIN)]),
    "three_files_skinned": pack(
        triangle([("a.bin", 36), ("sub/c.bin", 8), ("b.bin", 60)],
                 [(0, 0, 36), (1, 0, 6), (2, 0, 12), (2, 12, 48)], skinned=True),
        [("a.bin", POSITIONS), ("sub/c.bin", INDICES), ("b.bin", JOINTS + WEIGHTS)]),
    "link_to_side_file": one_buffer("link.bin", [("a.bin", ONE_BIN), ("link.bin", b"a.bin")]),
    "sub_and_back": one_buffer("sub/../a.bin", [("a.bin", ONE_BIN), ("sub/c.bin", b"")]),
    # Refused: the secret by "..", by %2e%2e, through a link to it and through
    # a link to the parent folder; a FIFO; a file shorter than byteLength.
    "outside_dotdot": positions_only("../outside.bin", [("a.bin", ONE_BIN)]),
    "outside_percent": positions_only("%2e%2e/outside.bin", []),
    "link_to_outside": positions_only("link.bin", [("link.bin", b"../outside.bin")]),
    "link_to_parent": positions_only("link.bin/outside.bin", [("link.bin", b"..")]),
    "fifo": one_buffer("fifo.bin", [("fifo.bin", b"")]),
    "short_file": one_buffer("b.bin", [("b.bin", POSITIONS)]),
}


def main(argv):
    if len(argv) == 2:
        os.makedirs(argv[1], exist_ok=True)
        for name, data in SEEDS.items():
            with open(os.path.join(argv[1], name + ".files"), "wb") as f:
                f.write(data)
        return 0
    if len(argv) >= 3:
        side_files = []
        for item in argv[3:]:
            name, _, path = item.partition("=")
            with open(path, "rb") as f:
                side_files.append((name, f.read()))
        with open(argv[2], "rb") as f:
            gltf = f.read()
        with open(argv[1], "wb") as f:
            f.write(pack(gltf, side_files))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
