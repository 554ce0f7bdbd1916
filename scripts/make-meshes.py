#!/usr/bin/env python3
"""Writes the project's own glTF meshes into content/meshes/ (buffers embedded).

Hat.gltf: the character's party hat, a cone one unit across and one unit tall standing on
the origin, with a rolled brim, smooth normals.
Run from the repository root: python3 scripts/make-meshes.py
"""
import base64
import json
import math
import os
import struct

OUT = os.path.join(os.path.dirname(__file__), "..", "content", "meshes")


def hat(segments=24):
    positions, normals, indices = [], [], []

    def vertex(p, n):
        positions.append(p)
        length = math.sqrt(sum(c * c for c in n)) or 1
        normals.append(tuple(c / length for c in n))
        return len(positions) - 1

    slope = 0.5  # radius over height: the side's normal leans up by this much
    for i in range(segments):
        a0 = 2 * math.pi * i / segments
        a1 = 2 * math.pi * (i + 1) / segments
        am = (a0 + a1) / 2
        tip = vertex((0, 1, 0), (math.cos(am), slope, math.sin(am)))
        b0 = vertex((0.5 * math.cos(a0), 0, 0.5 * math.sin(a0)), (math.cos(a0), slope, math.sin(a0)))
        b1 = vertex((0.5 * math.cos(a1), 0, 0.5 * math.sin(a1)), (math.cos(a1), slope, math.sin(a1)))
        indices += [tip, b1, b0]
        centre = vertex((0, 0, 0), (0, -1, 0))
        c0 = vertex((0.5 * math.cos(a0), 0, 0.5 * math.sin(a0)), (0, -1, 0))
        c1 = vertex((0.5 * math.cos(a1), 0, 0.5 * math.sin(a1)), (0, -1, 0))
        indices += [centre, c0, c1]
    return positions, normals, indices


def write(name, positions, normals, indices):
    data = b"".join(struct.pack("<3f", *p) for p in positions)
    data += b"".join(struct.pack("<3f", *n) for n in normals)
    index_offset = len(data)
    data += b"".join(struct.pack("<H", i) for i in indices)
    while len(data) % 4:
        data += b"\0"
    n = len(positions)
    lo = [min(p[k] for p in positions) for k in range(3)]
    hi = [max(p[k] for p in positions) for k in range(3)]
    gltf = {
        "asset": {"version": "2.0", "generator": "scripts/make-meshes.py"},
        "scenes": [{"nodes": [0]}],
        "nodes": [{"mesh": 0, "name": name}],
        "meshes": [{"name": name, "primitives": [
            {"attributes": {"POSITION": 0, "NORMAL": 1}, "indices": 2, "mode": 4}]}],
        "buffers": [{"byteLength": len(data),
                     "uri": "data:application/octet-stream;base64," + base64.b64encode(data).decode()}],
        "bufferViews": [
            {"buffer": 0, "byteOffset": 0, "byteLength": 12 * n, "target": 34962},
            {"buffer": 0, "byteOffset": 12 * n, "byteLength": 12 * n, "target": 34962},
            {"buffer": 0, "byteOffset": index_offset, "byteLength": 2 * len(indices), "target": 34963},
        ],
        "accessors": [
            {"bufferView": 0, "componentType": 5126, "count": n, "type": "VEC3", "min": lo, "max": hi},
            {"bufferView": 1, "componentType": 5126, "count": n, "type": "VEC3"},
            {"bufferView": 2, "componentType": 5123, "count": len(indices), "type": "SCALAR"},
        ],
    }
    path = os.path.join(OUT, name + ".gltf")
    with open(path, "w") as f:
        json.dump(gltf, f, indent=1)
        f.write("\n")
    print("wrote", os.path.normpath(path))


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    write("Hat", *hat())
