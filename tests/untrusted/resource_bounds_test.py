#!/usr/bin/env python3
"""Files made to cost: each command of qev runs on each within 64 x the input
+ 64 MiB of address space (RLIMIT_AS, as `ulimit -v` sets it) and 10 seconds,
and either succeeds or gives exactly one line on standard error and a failure
status, never a signal or a time-out.

The inputs are written here from the formats' own tables (QEV's records, the
glb container and glTF's JSON), each 1 to 5 MB but the sparse one:
  empty_blocks.qev     80,000 mesh blocks of nothing
  small_meshes.qev     4,500 one-triangle meshes bound to a bone
  small_meshes.glb     4,500 one-triangle meshes, each on its node
(preview draws the small meshes in Chromium at about a millisecond each on
a 2-core machine, which sets their number: 20,000 took 20 s there)
  many_meshes.qev      20,000 one-triangle meshes, for every command but
                       preview: a cost per mesh that grows with their number
                       shows more in more meshes
  instanced_nodes.glb  a mesh of 40,000 triangles on 2,000 nodes: past 256 x
                       the file, refused unless --allow-large
  node_chain.glb       50,000 nodes, each the child of the one before
  nested_extras.glb, nested_extras.gltf
                       extras nested 500,000 deep
  sparse.glb           accessors of 10^8 elements from a few sparse values
  alike_bones.gltf     a skin of 20,000 joints whose names, each a different
                       CJK character, are all "?" in QEV's Latin-1: each
                       bone gets the next free "?.N" (the search once began
                       at 1 for every bone: 28 s)

Commands: convert to .glb, to .gltf and to .qev, view, preview. preview's
browser is not qev: the limit is set on qev as its soft limit, and the
browser qev starts (QEV_BROWSER, a wrapper made here) lifts it again before
it runs Chromium, so qev's own memory stays bounded while Chromium gets what
it needs. Without Chromium the preview column is left out, said on the output.

Prints a table of status, peak resident memory (of qev and what it waited
for: for preview, Chromium's too; at least this runner's few MiB, which the
forked copy holds until it runs qev) and time per run.
Usage: resource_bounds_test.py QEV_BINARY [CHROMIUM]
"""
import json
import os
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

TIME_LIMIT = 10.0


def qev_file(blocks, bones=b""):
    """Version 4: count of blocks, the blocks, then the bone list."""
    return b"".join([struct.pack("<ii", 4, len(blocks))] + blocks) + bones


def empty_blocks(count):
    # A block: numVertices, numTriangles, numGeostates, name length, name.
    return qev_file([struct.pack("<iiiB", 0, 0, 0, 0)] * count, struct.pack("<i", 0))


def small_meshes(count):
    blocks = []
    for m in range(count):
        block = [struct.pack("<i", 3)]
        for v in range(3):  # position, vertexId, tagVal, bone references, weights
            block.append(struct.pack("<3fii4i4f", float(v), float(v == 2), float(m), v, 0, 0, -1, -1, -1, 1, 0, 0, 0))
        block.append(struct.pack("<i", 1))
        for v in range(3):  # corner: vertex index, normal, texture coordinate
            block.append(struct.pack("<H3f2f", v, 0, 0, 1, 0.5, 0.5))
        block.append(struct.pack("<iB", 0, 1) + b"m")
        blocks.append(b"".join(block))
    return qev_file(blocks, struct.pack("<iB", 1, 4) + b"root" + struct.pack("<6f", 0, 0, 0, 0, 0, 0))


def padded(data, pad):
    return data + pad * (-len(data) % 4)


def glb(json_text, binary=b""):
    """The container: header, JSON chunk, BIN chunk."""
    text = padded(json_text.encode(), b" ")
    chunks = struct.pack("<I4s", len(text), b"JSON") + text
    if binary:
        binary = padded(binary, b"\0")
        chunks += struct.pack("<I4s", len(binary), b"BIN\0") + binary
    return struct.pack("<4sII", b"glTF", 2, 12 + len(chunks)) + chunks


def dumps(document):
    return json.dumps(document, separators=(",", ":"))


def triangle_document(nodes, meshes):
    """One triangle (accessor 0 positions, 1 indices) in buffer 0."""
    binary = struct.pack("<9f", 0, 0, 0, 1, 0, 0, 0, 1, 0) + struct.pack("<3H", 0, 1, 2)
    document = {
        "asset": {"version": "2.0"}, "scene": 0, "nodes": nodes, "meshes": meshes,
        "accessors": [
            {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0]},
            {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"}],
        "bufferViews": [{"buffer": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 6}],
        "buffers": [{"byteLength": len(binary)}]}
    return document, binary


TRIANGLE_MESH = {"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}


def small_meshes_glb(count):
    """count meshes, each on its node, each with its own triangle's
    positions and indices (accessors 2m and 2m + 1, one buffer)."""
    binary, accessors, views, meshes = [], [], [], []
    offset = 0
    for m in range(count):
        positions = struct.pack("<9f", m, 0, 0, m + 1, 0, 0, m, 1, 0)
        indices = struct.pack("<3H", 0, 1, 2) + b"\0\0"
        views += [{"buffer": 0, "byteOffset": offset, "byteLength": 36},
                  {"buffer": 0, "byteOffset": offset + 36, "byteLength": 6}]
        accessors += [{"bufferView": 2 * m, "componentType": 5126, "count": 3, "type": "VEC3",
                       "min": [m, 0, 0], "max": [m + 1, 1, 0]},
                      {"bufferView": 2 * m + 1, "componentType": 5123, "count": 3, "type": "SCALAR"}]
        meshes.append({"primitives": [{"attributes": {"POSITION": 2 * m}, "indices": 2 * m + 1}]})
        binary += [positions, indices]
        offset += 44
    document = {"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": list(range(count))}],
                "nodes": [{"mesh": m} for m in range(count)], "meshes": meshes, "accessors": accessors,
                "bufferViews": views, "buffers": [{"byteLength": offset}]}
    return glb(dumps(document), b"".join(binary))


def node_chain(depth):
    nodes = [{"children": [n + 1], "translation": [0.001, 0, 0]} for n in range(depth - 1)] + [{"mesh": 0}]
    document, binary = triangle_document(nodes, [TRIANGLE_MESH])
    document["scenes"] = [{"nodes": [0]}]
    return glb(dumps(document), binary)


def instanced_nodes(vertices, count):
    side = 200
    positions = b"".join(struct.pack("<3f", v % side, v // side, 0) for v in range(vertices))
    indices = b"".join(struct.pack("<3I", v, (v + 1) % vertices, (v + side) % vertices) for v in range(vertices))
    document = {
        "asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": list(range(count))}],
        "nodes": [{"mesh": 0, "translation": [n * side, 0, 0]} for n in range(count)],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
        "accessors": [
            {"bufferView": 0, "componentType": 5126, "count": vertices, "type": "VEC3",
             "min": [0, 0, 0], "max": [side - 1, (vertices - 1) // side, 0]},
            {"bufferView": 1, "componentType": 5125, "count": 3 * vertices, "type": "SCALAR"}],
        "bufferViews": [{"buffer": 0, "byteLength": len(positions)},
                        {"buffer": 0, "byteOffset": len(positions), "byteLength": len(indices)}],
        "buffers": [{"byteLength": len(positions) + len(indices)}]}
    return glb(dumps(document), positions + indices)


def nested_extras(depth, binary_container):
    document, binary = triangle_document([{"mesh": 0, "extras": "NEST"}], [TRIANGLE_MESH])
    document["scenes"] = [{"nodes": [0]}]
    if not binary_container:
        import base64
        document["buffers"][0]["uri"] = "data:application/octet-stream;base64," + base64.b64encode(binary).decode()
    text = dumps(document).replace('"NEST"', "[" * depth + "]" * depth)
    return glb(text, binary) if binary_container else text.encode()


def sparse_glb(count):
    """Positions of count elements, zeros but for three sparse values."""
    binary = struct.pack("<3I", 0, 1, 2) + struct.pack("<9f", 0, 0, 0, 1, 0, 0, 0, 1, 0)
    document = {
        "asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
        "nodes": [{"mesh": 0}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
        "accessors": [{"componentType": 5126, "count": count, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0],
                       "sparse": {"count": 3, "indices": {"bufferView": 0, "componentType": 5125},
                                  "values": {"bufferView": 1}}}],
        "bufferViews": [{"buffer": 0, "byteLength": 12}, {"buffer": 0, "byteOffset": 12, "byteLength": 36}],
        "buffers": [{"byteLength": len(binary)}]}
    return glb(dumps(document), binary)


def alike_bones(count):
    document = {"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": list(range(count))}],
                "nodes": [{"name": chr(0x4E00 + n)} for n in range(count)], "skins": [{"joints": list(range(count))}]}
    return dumps(document).encode()


# Each input with what every command must make of it: "ok", or the words its
# one line must hold, or None where either is right, or "skip" where the
# command is not run on it.
#   view and preview of empty_blocks.qev: qev's glb of 80,000 empty blocks is
#   133 MB (each block a one-point mesh of ten accessors), which the page
#   holds whole, past the bound of a 1 MB input: one line, not enough memory.
INPUTS = [
    ("empty_blocks.qev", lambda: empty_blocks(80000), {"view": None, "preview": None}),
    ("small_meshes.qev", lambda: small_meshes(4500), {}),
    ("small_meshes.glb", lambda: small_meshes_glb(4500), {}),
    ("many_meshes.qev", lambda: small_meshes(20000), {"preview": "skip"}),
    ("instanced_nodes.glb", lambda: instanced_nodes(40000, 2000), "past 256 times the file's size"),
    ("node_chain.glb", lambda: node_chain(50000), {}),
    ("nested_extras.glb", lambda: nested_extras(500000, True), "its JSON nests arrays and objects more than"),
    ("nested_extras.gltf", lambda: nested_extras(500000, False), "its JSON nests arrays and objects more than"),
    ("sparse.glb", lambda: sparse_glb(100000000), "bytes to decode, more than a file"),
    ("alike_bones.gltf", lambda: alike_bones(20000), {}),
]


def commands(path, work):
    stem = os.path.join(work, "out", os.path.splitext(os.path.basename(path))[0])
    return [
        ("convert>glb", ["convert", path, stem + ".glb"], stem + ".glb"),
        ("convert>gltf", ["convert", path, stem + ".gltf"], stem + ".gltf"),
        ("convert>qev", ["convert", path, stem + ".qev"], stem + ".qev"),
        ("view", ["view", path, "-o", stem + ".html"], stem + ".html"),
        ("preview", ["preview", path, "-o", stem + ".png", "--size", "160x120"], stem + ".png"),
    ]


def run_bounded(argv, limit, env, soft_only):
    """Runs argv under RLIMIT_AS = limit and the time limit; (status or
    'signal N' or 'time-out', stderr, peak KiB, seconds)."""
    def bound():
        # The peak memory wait4 reports counts this forked copy of the
        # runner until exec: start it from the copy's present size.
        with open("/proc/self/clear_refs", "w") as refs:
            refs.write("5")
        _, hard = resource.getrlimit(resource.RLIMIT_AS)
        resource.setrlimit(resource.RLIMIT_AS, (limit, hard if soft_only else limit))
    start = time.monotonic()
    with tempfile.TemporaryFile() as err:
        process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err, env=env,
                                   preexec_fn=bound, start_new_session=True)
        while True:
            pid, status, usage = os.wait4(process.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() - start > TIME_LIMIT:
                os.killpg(process.pid, signal.SIGKILL)
                _, status, usage = os.wait4(process.pid, 0)
                process.returncode = 0
                err.seek(0)
                return "time-out", err.read().decode(errors="replace"), usage.ru_maxrss, time.monotonic() - start
            time.sleep(0.01)
        process.returncode = 0  # reaped here, not by Popen
        seconds = time.monotonic() - start
        err.seek(0)
        text = err.read().decode(errors="replace")
    if os.WIFSIGNALED(status):
        return "signal %d" % os.WTERMSIG(status), text, usage.ru_maxrss, seconds
    return os.WEXITSTATUS(status), text, usage.ru_maxrss, seconds


def make_inputs(work):
    for name, make, _ in INPUTS:
        with open(os.path.join(work, name), "wb") as out:
            out.write(make())


def main():
    if sys.argv[1] == "--make":
        make_inputs(sys.argv[2])
        return 0
    qev = os.path.abspath(sys.argv[1])
    chromium = sys.argv[2] if len(sys.argv) > 2 else shutil.which("chromium")
    work = tempfile.mkdtemp(prefix="qev-resource-")
    failures = []
    try:
        os.mkdir(os.path.join(work, "out"))
        # Made by a process of their own, so this one stays small: what it
        # holds is counted in each run's peak.
        subprocess.run([sys.executable, os.path.abspath(__file__), "--make", work], check=True)
        env = dict(os.environ)
        if chromium:
            # The browser's memory is not qev's: lift the soft limit qev ran under.
            browser = os.path.join(work, "browser")
            with open(browser, "w") as script:
                script.write('#!/bin/sh\nulimit -S -v unlimited\nexec "%s" "$@"\n' % chromium)
            os.chmod(browser, 0o755)
            env["QEV_BROWSER"] = browser
        else:
            print("resource_bounds_test: no Chromium: the preview column is left out")
        print("%-20s %-13s %-8s %9s %7s %10s" % ("input", "command", "result", "peak MiB", "s", "bound MiB"))
        for name, _, expected in INPUTS:
            path = os.path.join(work, name)
            size = os.path.getsize(path)
            limit = 64 * size + 64 * 1024 * 1024
            for command, args, output in commands(path, work):
                want = expected if isinstance(expected, str) else expected.get(command, "ok")
                if (command == "preview" and not chromium) or want == "skip":
                    continue
                result, err, peak, seconds = run_bounded([qev] + args, limit, env, command == "preview")
                lines = err.count("\n")
                made = os.path.exists(output)
                if result == 0:
                    verdict = "ok"
                    good = want in ("ok", None) and made
                else:
                    verdict = "refused" if isinstance(result, int) else result
                    good = (isinstance(result, int) and result == 1 and lines == 1 and err.endswith("\n")
                            and not made and (want is None or (want != "ok" and want in err)))
                print("%-20s %-13s %-8s %9.1f %7.2f %10.1f" % (name, command, verdict, peak / 1024.0, seconds,
                                                               limit / 1048576.0))
                if not good:
                    failures.append("%s %s: %s, %d lines, %s: %s" % (command, name, result, lines,
                                                                     "output made" if made else "no output",
                                                                     err.strip()[:300]))
                if made:
                    os.remove(output)
            os.remove(path)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("resource_bounds_test: " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
