#!/usr/bin/env python3
"""Writes the project's own glTF meshes into content/meshes/ (buffers embedded).

Hat.gltf: the character's party hat, a cone one unit across and one unit tall standing on
the origin, with a rolled brim, smooth normals.
The scenery's pieces, few triangles each and flat-shaded (every triangle its own normal, 6 to 24 triangles), all
about one unit across: Pine.gltf (two stacked six-sided cones standing on the origin,
1 tall), Crown.gltf (an icosahedron round the origin, a tree's crown or a bush),
Rock.gltf (a lumpy icosahedron resting on the origin) and Roof.gltf (a gable roof, 1 wide
in x, 1 deep in z, its ridge 1 above the origin along z).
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


def flat(triangles):
    """Positions, normals and indices of triangles (each three points, counter-clockwise seen
    from outside), every triangle with its own face normal."""
    positions, normals, indices = [], [], []
    for a, b, c in triangles:
        u = [b[k] - a[k] for k in range(3)]
        v = [c[k] - a[k] for k in range(3)]
        n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
        length = math.sqrt(sum(x * x for x in n)) or 1
        n = tuple(round(x / length, 5) for x in n)
        for p in (a, b, c):
            indices.append(len(positions))
            positions.append(tuple(round(x, 5) for x in p))
            normals.append(n)
    return positions, normals, indices


def cone(radius, bottom, top, sides, turn=0.0):
    ring = [(radius * math.cos(turn + 2 * math.pi * i / sides), bottom, radius * math.sin(turn + 2 * math.pi * i / sides))
            for i in range(sides)]
    tip = (0, top, 0)
    centre = (0, bottom, 0)
    out = []
    for i in range(sides):
        a, b = ring[i], ring[(i + 1) % sides]
        out.append((tip, b, a))
        out.append((centre, a, b))
    return out


def pine():
    return flat(cone(0.5, 0.0, 0.7, 6) + cone(0.36, 0.38, 1.0, 6, turn=0.52))


def icosahedron():
    t = (1 + math.sqrt(5)) / 2
    points = [(-1, t, 0), (1, t, 0), (-1, -t, 0), (1, -t, 0), (0, -1, t), (0, 1, t), (0, -1, -t), (0, 1, -t),
              (t, 0, -1), (t, 0, 1), (-t, 0, -1), (-t, 0, 1)]
    faces = [(0, 11, 5), (0, 5, 1), (0, 1, 7), (0, 7, 10), (0, 10, 11), (1, 5, 9), (5, 11, 4), (11, 10, 2), (10, 7, 6),
             (7, 1, 8), (3, 9, 4), (3, 4, 2), (3, 2, 6), (3, 6, 8), (3, 8, 9), (4, 9, 5), (2, 4, 11), (6, 2, 10),
             (8, 6, 7), (9, 8, 1)]
    unit = [tuple(c / math.sqrt(sum(x * x for x in p)) for c in p) for p in points]
    return unit, faces


def crown():
    points, faces = icosahedron()
    return flat([tuple(tuple(0.5 * x for x in points[i]) for i in face) for face in faces])


def rock():
    points, faces = icosahedron()
    # Each corner pushed in or out by a fixed amount, so every rock is the same lump; the
    # levels turn and scale it.
    bumps = [1.0, 0.82, 0.95, 1.12, 0.88, 1.05, 0.9, 1.15, 0.8, 1.0, 1.08, 0.86]
    lumpy = [(0.5 * p[0] * s, 0.5 * (p[1] * s * 0.7 + 0.62), 0.5 * p[2] * s) for p, s in zip(points, bumps)]
    return flat([(lumpy[a], lumpy[b], lumpy[c]) for a, b, c in faces])


def roof():
    a, b = (-0.5, 0, -0.5), (0.5, 0, -0.5)
    c, d = (0.5, 0, 0.5), (-0.5, 0, 0.5)
    top_back, top_front = (0, 1, -0.5), (0, 1, 0.5)
    return flat([
        (a, top_back, b),                  # gable at the back
        (d, c, top_front),                 # gable at the front
        (b, top_back, top_front), (b, top_front, c),   # the slope to +x
        (a, d, top_front), (a, top_front, top_back),   # the slope to -x
    ])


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
    write("Pine", *pine())
    write("Crown", *crown())
    write("Rock", *rock())
    write("Roof", *roof())
