#!/usr/bin/env python3
"""Writes the game's glTF 2.0 models into assets/models/ (binary .glb files).

    python3 tools/make_models.py [OUTPUT_FOLDER]

Plain Python, no packages. Coordinates are the game's: +x right, +y up, +z forward
(the fighter faces +z; its right hand is on +x). Shapes are flat-shaded low-poly parts,
each one colour from its material. A material whose extras hold {"tint": true} takes the
colour of the renderer that draws it (the fighter's skin), multiplied by its own.

Models:
  Fighter.glb       skinned figure (skeleton, one bone per part) with its clips
  weapons/<T>.glb   the nine weapons, grip at the origin, barrel along +z, and a node
                    "FirePoint" at the muzzle
"""
import json
import math
import os
import struct
import sys

# ---------------------------------------------------------------- small maths


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def mul(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def norm(a):
    n = math.sqrt(dot(a, a))
    return (0.0, 1.0, 0.0) if n < 1e-9 else mul(a, 1.0 / n)


def quat_axis(axis, degrees):
    h = math.radians(degrees) * 0.5
    s = math.sin(h)
    a = norm(axis)
    return (a[0] * s, a[1] * s, a[2] * s, math.cos(h))


def quat_mul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return (aw * bx + ax * bw + ay * bz - az * by,
            aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw,
            aw * bw - ax * bx - ay * by - az * bz)


def euler(x=0.0, y=0.0, z=0.0):
    """Degrees about x, then y, then z (applied in the order z, x, y like the scenes')."""
    q = quat_mul(quat_axis((0, 1, 0), y), quat_axis((1, 0, 0), x))
    return quat_mul(q, quat_axis((0, 0, 1), z))


def rotate(q, v):
    x, y, z, w = q
    u = (x, y, z)
    t = mul(cross(u, v), 2.0)
    return add(add(v, mul(t, w)), cross(u, t))


# ---------------------------------------------------------------- meshes


class Mesh:
    """Triangles grouped by material, each vertex bound to one bone."""

    def __init__(self):
        self.tris = {}  # material -> list of (p0, p1, p2, bone)
        self.centre = (0.0, 0.0, 0.0)  # of the convex part being built

    def tri(self, material, a, b, c, bone=0):
        # Every part is convex: turn the triangle to face away from the part's centre
        # (counter-clockwise seen from outside, as glTF wants).
        n = cross(sub(b, a), sub(c, a))
        if dot(n, n) < 1e-14:
            return
        mid = mul(add(add(a, b), c), 1.0 / 3.0)
        if dot(n, sub(mid, self.centre)) < 0:
            b, c = c, b
        self.tris.setdefault(material, []).append((a, b, c, bone))

    def quad(self, material, a, b, c, d, bone=0):
        self.tri(material, a, b, c, bone)
        self.tri(material, a, c, d, bone)

    def count(self):
        return sum(len(t) for t in self.tris.values())


def place(p, at, q):
    return add(at, rotate(q, p)) if q else add(at, p)


def blob(mesh, mat, centre, radii, bone=0, seg=10, rings=7, power=0.7, q=None):
    """A rounded box: a superellipsoid, `power` < 1 squarer, 1 a plain ellipsoid."""

    def f(c):
        return math.copysign(abs(c) ** power, c)

    mesh.centre = centre
    pts = []
    for r in range(rings + 1):
        phi = math.pi * r / rings
        row = []
        for s in range(seg):
            th = 2 * math.pi * s / seg + math.pi / seg
            p = (f(math.sin(phi)) * f(math.cos(th)) * radii[0], f(math.cos(phi)) * radii[1],
                 f(math.sin(phi)) * f(math.sin(th)) * radii[2])
            row.append(place(p, centre, q))
        pts.append(row)
    for r in range(rings):
        for s in range(seg):
            a, b = pts[r][s], pts[r][(s + 1) % seg]
            c, d = pts[r + 1][(s + 1) % seg], pts[r + 1][s]
            if r > 0:
                mesh.tri(mat, a, b, c, bone)
            if r < rings - 1:
                mesh.tri(mat, a, d, c, bone)


def box(mesh, mat, centre, size, bone=0, q=None, taper=1.0):
    """A box; `taper` scales its +z face (a wedge towards 0)."""
    hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2

    def v(x, y, z):
        s = taper if z > 0 else 1.0
        return place((x * hx * s, y * hy * (s if taper < 1 and z > 0 else 1.0), z * hz), centre, q)

    mesh.centre = centre
    c = [v(x, y, z) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)]
    # index = xi*4 + yi*2 + zi
    faces = [(0, 1, 3, 2), (4, 6, 7, 5), (0, 4, 5, 1), (2, 3, 7, 6), (0, 2, 6, 4), (1, 5, 7, 3)]
    for a, b, cc, d in faces:
        mesh.quad(mat, c[a], c[b], c[cc], c[d], bone)


def tube(mesh, mat, a, b, ra, rb=None, bone=0, sides=8, caps=True):
    """A frustum from point a (radius ra) to point b (radius rb)."""
    rb = ra if rb is None else rb
    mesh.centre = mul(add(a, b), 0.5)
    axis = norm(sub(b, a))
    side = norm(cross(axis, (0, 1, 0) if abs(axis[1]) < 0.9 else (1, 0, 0)))
    up = cross(side, axis)
    ring_a, ring_b = [], []
    for i in range(sides):
        t = 2 * math.pi * (i + 0.5) / sides
        d = add(mul(side, math.cos(t)), mul(up, math.sin(t)))
        ring_a.append(add(a, mul(d, ra)))
        ring_b.append(add(b, mul(d, rb)))
    for i in range(sides):
        j = (i + 1) % sides
        mesh.quad(mat, ring_a[i], ring_a[j], ring_b[j], ring_b[i], bone)
        if caps:
            if rb > 0:
                mesh.tri(mat, b, ring_b[i], ring_b[j], bone)
            if ra > 0:
                mesh.tri(mat, a, ring_a[j], ring_a[i], bone)


# ---------------------------------------------------------------- glTF writer


class Gltf:
    def __init__(self):
        self.doc = {"asset": {"version": "2.0", "generator": "skirmora tools/make_models.py"},
                    "scene": 0, "scenes": [{"nodes": []}], "nodes": [], "meshes": [],
                    "materials": [], "accessors": [], "bufferViews": [], "buffers": []}
        self.bin = bytearray()
        self.material_ids = {}

    def view(self, data, target=None):
        while len(self.bin) % 4:
            self.bin.append(0)
        v = {"buffer": 0, "byteOffset": len(self.bin), "byteLength": len(data)}
        if target:
            v["target"] = target
        self.bin.extend(data)
        self.doc["bufferViews"].append(v)
        return len(self.doc["bufferViews"]) - 1

    def accessor(self, fmt, ctype, kind, values, target=None, minmax=False):
        flat = [c for v in values for c in (v if isinstance(v, (tuple, list)) else (v,))]
        data = struct.pack("<%d%s" % (len(flat), fmt), *flat)
        a = {"bufferView": self.view(data, target), "componentType": ctype, "count": len(values), "type": kind}
        if minmax:
            n = len(values[0])
            a["min"] = [min(v[i] for v in values) for i in range(n)]
            a["max"] = [max(v[i] for v in values) for i in range(n)]
        self.doc["accessors"].append(a)
        return len(self.doc["accessors"]) - 1

    def material(self, name, colour, tint=False):
        if name in self.material_ids:
            return self.material_ids[name]
        m = {"name": name, "pbrMetallicRoughness": {"baseColorFactor": list(colour) + [1.0],
                                                    "metallicFactor": 0.0, "roughnessFactor": 0.8}}
        if tint:
            m["extras"] = {"tint": True}
        self.doc["materials"].append(m)
        self.material_ids[name] = len(self.doc["materials"]) - 1
        return self.material_ids[name]

    def node(self, name, parent=None, translation=None, rotation=None, **extra):
        n = {"name": name}
        if translation and any(abs(c) > 1e-9 for c in translation):
            n["translation"] = [round(c, 6) for c in translation]
        if rotation:
            n["rotation"] = list(rotation)
        n.update(extra)
        self.doc["nodes"].append(n)
        i = len(self.doc["nodes"]) - 1
        if parent is None:
            self.doc["scenes"][0]["nodes"].append(i)
        else:
            self.doc["nodes"][parent].setdefault("children", []).append(i)
        return i

    def mesh(self, name, mesh, palette, skinned=False):
        prims = []
        for mat_name in sorted(mesh.tris):
            colour, tint = palette[mat_name]
            pos, nrm, joints, weights = [], [], [], []
            for a, b, c, bone in mesh.tris[mat_name]:
                n = norm(cross(sub(b, a), sub(c, a)))
                for p in (a, b, c):
                    pos.append(tuple(round(x, 5) for x in p))
                    nrm.append(n)
                    joints.append((bone, 0, 0, 0))
                    weights.append((1.0, 0.0, 0.0, 0.0))
            attrs = {"POSITION": self.accessor("f", 5126, "VEC3", pos, 34962, True),
                     "NORMAL": self.accessor("f", 5126, "VEC3", nrm, 34962)}
            if skinned:
                attrs["JOINTS_0"] = self.accessor("H", 5123, "VEC4", joints, 34962)
                attrs["WEIGHTS_0"] = self.accessor("f", 5126, "VEC4", weights, 34962)
            prims.append({"attributes": attrs, "material": self.material(mat_name, colour, tint), "mode": 4})
        self.doc["meshes"].append({"name": name, "primitives": prims})
        return len(self.doc["meshes"]) - 1

    def write(self, path):
        while len(self.bin) % 4:
            self.bin.append(0)
        self.doc["buffers"] = [{"byteLength": len(self.bin)}]
        for key in ("materials", "accessors", "bufferViews", "meshes"):
            if not self.doc[key]:
                del self.doc[key]
        js = json.dumps(self.doc, separators=(",", ":")).encode()
        while len(js) % 4:
            js += b" "
        total = 12 + 8 + len(js) + 8 + len(self.bin)
        with open(path, "wb") as f:
            f.write(struct.pack("<III", 0x46546C67, 2, total))
            f.write(struct.pack("<II", len(js), 0x4E4F534A))
            f.write(js)
            f.write(struct.pack("<II", len(self.bin), 0x004E4942))
            f.write(self.bin)


# ---------------------------------------------------------------- the fighter

# Bones: name, parent, joint position in the bind pose (arms forward, holding a weapon).
BONES = [
    ("Root", None, (0, 0, 0)),
    ("Hips", "Root", (0, 0.62, 0)),
    ("Spine", "Hips", (0, 0.78, 0)),
    ("Head", "Spine", (0, 1.04, 0)),
    ("Arm.R", "Spine", (0.3, 1.0, 0.0)),
    ("Hand.R", "Arm.R", (0.3, 1.1, 0.4)),
    ("Arm.L", "Spine", (-0.3, 1.0, 0.0)),
    ("Hand.L", "Arm.L", (-0.04, 1.04, 0.42)),
    ("Leg.R", "Hips", (0.15, 0.52, 0)),
    ("Foot.R", "Leg.R", (0.15, 0.12, 0)),
    ("Leg.L", "Hips", (-0.15, 0.52, 0)),
    ("Foot.L", "Leg.L", (-0.15, 0.12, 0)),
]
BONE = {b[0]: i for i, b in enumerate(BONES)}

FIGHTER_PALETTE = {
    "Helmet": ((1.0, 1.0, 1.0), True),
    "Suit": ((0.82, 0.82, 0.82), True),
    "Trousers": ((0.42, 0.42, 0.44), True),
    "Visor": ((0.06, 0.08, 0.13), False),
    "Eyes": ((0.55, 1.0, 1.0), False),
    "Crest": ((0.55, 0.55, 0.58), True),
    "Gear": ((0.16, 0.16, 0.19), False),
    "Gloves": ((0.93, 0.86, 0.74), False),
    "Boots": ((0.2, 0.18, 0.17), False),
}


def fighter_mesh():
    m = Mesh()
    b = BONE
    # Legs and boots.
    for side, leg, foot in ((1, "Leg.R", "Foot.R"), (-1, "Leg.L", "Foot.L")):
        x = 0.15 * side
        tube(m, "Trousers", (x, 0.56, 0), (x, 0.13, 0), 0.1, 0.085, b[leg], sides=7)
        blob(m, "Boots", (x, 0.08, 0.05), (0.1, 0.08, 0.16), b[foot], seg=8, rings=5, power=0.6)
    # Hips, belt, torso, backpack.
    blob(m, "Trousers", (0, 0.56, 0), (0.25, 0.12, 0.19), b["Hips"], seg=10, rings=5)
    box(m, "Gear", (0, 0.64, 0), (0.47, 0.07, 0.36), b["Hips"])
    blob(m, "Suit", (0, 0.84, 0), (0.28, 0.22, 0.21), b["Spine"], seg=10, rings=6, power=0.65)
    box(m, "Gear", (0, 0.86, -0.22), (0.3, 0.26, 0.12), b["Spine"])
    # Arms: shoulder, sleeve to the hand, glove.
    for side, arm, hand in ((1, "Arm.R", "Hand.R"), (-1, "Arm.L", "Hand.L")):
        s = BONES[b[arm]][2]
        h = BONES[b[hand]][2]
        blob(m, "Helmet", s, (0.11, 0.1, 0.11), b[arm], seg=8, rings=5)
        tube(m, "Suit", s, add(s, mul(sub(h, s), 0.82)), 0.075, 0.065, b[arm], sides=7)
        blob(m, "Gloves", h, (0.085, 0.08, 0.09), b[hand], seg=8, rings=5, power=0.8)
    # Head: a big helmet, the visor band across its front with two eyes, a crest on top
    # that points forward so the facing reads from straight above.
    blob(m, "Helmet", (0, 1.38, -0.01), (0.36, 0.33, 0.34), b["Head"], seg=14, rings=9, power=0.62)
    blob(m, "Visor", (0, 1.37, 0.14), (0.31, 0.16, 0.26), b["Head"], seg=14, rings=6, power=0.45)
    for x in (-0.12, 0.12):
        blob(m, "Eyes", (x, 1.39, 0.39), (0.07, 0.075, 0.03), b["Head"], seg=8, rings=4, power=0.8)
    box(m, "Crest", (0, 1.7, 0.02), (0.08, 0.1, 0.46), b["Head"], taper=0.45)
    return m


def keys(track, times):
    return [(t, track(t)) for t in times]


def fighter_clips():
    """Clips as {name: (seconds, {bone: {"rotation"|"translation": [(t, value)]}})}.
    Rotations are bone-local, translations absolute local offsets from the parent."""
    rest = {n: (sub(p, BONES[BONE[par]][2]) if par else p) for n, par, p in BONES}

    def at(bone, dx=0.0, dy=0.0, dz=0.0):
        return add(rest[bone], (dx, dy, dz))

    clips = {}

    # Idle, 1 s: breathing.
    t = [0, 0.25, 0.5, 0.75, 1.0]
    clips["Idle"] = (1.0, {
        "Hips": {"translation": [(0, at("Hips")), (0.5, at("Hips", dy=-0.018)), (1.0, at("Hips"))]},
        "Spine": {"rotation": [(0, euler(0)), (0.5, euler(3)), (1.0, euler(0))]},
        "Head": {"rotation": [(0, euler(0, 0)), (0.25, euler(-2, 4)), (0.75, euler(-2, -4)), (1.0, euler(0, 0))]},
        "Arm.L": {"rotation": [(0, euler(0)), (0.5, euler(2)), (1.0, euler(0))]},
    })

    # Runs, one pass = the animator's 0.6 s state: the right foot lands at 0, the left at
    # half way; the body is lowest at each landing and bobs up between.
    def run(name, leg_axis, lean, twist_sign=1.0, swing=34.0):
        d = 0.6
        ts = [0, 0.15, 0.3, 0.45, 0.6]

        def leg(phase):
            # phase 0: this leg lands in front; 0.5: it is behind, pushing off.
            return [(tt, euler(**{leg_axis: -swing * math.cos(2 * math.pi * (tt / d + phase))}))
                    for tt in ts]

        def foot(phase):
            return [(tt, euler(x=18 * max(0.0, math.sin(2 * math.pi * (tt / d + phase))))) for tt in ts]

        return (d, {
            "Hips": {"translation": [(tt, at("Hips", dy=-0.05 + 0.07 * abs(math.sin(2 * math.pi * tt / d))))
                                     for tt in ts],
                     "rotation": [(tt, euler(y=7 * twist_sign * math.cos(2 * math.pi * tt / d))) for tt in ts]},
            "Spine": {"rotation": [(tt, euler(x=lean, y=-7 * twist_sign * math.cos(2 * math.pi * tt / d)))
                                   for tt in ts]},
            "Head": {"rotation": [(tt, euler(x=-lean * 0.6)) for tt in ts]},
            "Leg.R": {"rotation": leg(0.0)},
            "Leg.L": {"rotation": leg(0.5)},
            "Foot.R": {"rotation": foot(0.5)},
            "Foot.L": {"rotation": foot(0.0)},
        })

    clips["Run"] = run("Run", "x", 10)
    clips["RunBack"] = run("RunBack", "x", -5, swing=-26)
    clips["StrafeRight"] = run("StrafeRight", "z", 3, swing=-24, twist_sign=0.3)
    clips["StrafeLeft"] = run("StrafeLeft", "z", 3, swing=24, twist_sign=0.3)

    # Roll, 0.32 s: tuck and tumble forward once.
    ts = [0, 0.08, 0.16, 0.24, 0.32]
    clips["Roll"] = (0.32, {
        "Hips": {"translation": [(0, at("Hips")), (0.08, at("Hips", dy=-0.12, dz=0.1)), (0.16, at("Hips", dy=-0.08, dz=0.2)),
                                 (0.24, at("Hips", dy=-0.12, dz=0.1)), (0.32, at("Hips"))],
                 "rotation": [(tt, euler(x=360 * tt / 0.32)) for tt in ts]},
        "Spine": {"rotation": [(0, euler()), (0.08, euler(40)), (0.24, euler(40)), (0.32, euler())]},
        "Head": {"rotation": [(0, euler()), (0.08, euler(30)), (0.24, euler(30)), (0.32, euler())]},
        "Leg.R": {"rotation": [(0, euler()), (0.08, euler(-95)), (0.24, euler(-95)), (0.32, euler())]},
        "Leg.L": {"rotation": [(0, euler()), (0.08, euler(-95)), (0.24, euler(-95)), (0.32, euler())]},
        "Arm.R": {"rotation": [(0, euler()), (0.08, euler(30)), (0.24, euler(30)), (0.32, euler())]},
        "Arm.L": {"rotation": [(0, euler()), (0.08, euler(30)), (0.24, euler(30)), (0.32, euler())]},
    })

    # Recoil, 0.2 s: the arms kick up and back, the body rocks back.
    clips["Recoil"] = (0.2, {
        "Arm.R": {"rotation": [(0, euler()), (0.04, euler(-14)), (0.2, euler())],
                  "translation": [(0, at("Arm.R")), (0.04, at("Arm.R", dz=-0.08)), (0.2, at("Arm.R"))]},
        "Arm.L": {"rotation": [(0, euler()), (0.04, euler(-10)), (0.2, euler())]},
        "Spine": {"rotation": [(0, euler()), (0.05, euler(-7)), (0.2, euler())]},
        "Head": {"rotation": [(0, euler()), (0.06, euler(-4)), (0.2, euler())]},
    })

    # Melee swing, 0.4 s: wind up to the right, strike across, follow through, recover.
    clips["Swing"] = (0.4, {
        "Arm.R": {"rotation": [(0, euler()), (0.12, euler(-25, 65)), (0.19, euler(5, -75)), (0.28, euler(10, -90)),
                               (0.4, euler())]},
        "Arm.L": {"rotation": [(0, euler()), (0.12, euler(0, 20)), (0.19, euler(0, -10)), (0.4, euler())]},
        "Spine": {"rotation": [(0, euler()), (0.12, euler(0, 30)), (0.19, euler(6, -30)), (0.28, euler(6, -38)),
                               (0.4, euler())]},
        "Hips": {"rotation": [(0, euler()), (0.12, euler(0, 10)), (0.2, euler(0, -12)), (0.4, euler())]},
    })

    # Hit flinch, 0.28 s.
    clips["Hit"] = (0.28, {
        "Spine": {"rotation": [(0, euler()), (0.06, euler(-16, 6)), (0.28, euler())]},
        "Head": {"rotation": [(0, euler()), (0.07, euler(-14, -8)), (0.28, euler())]},
        "Hips": {"translation": [(0, at("Hips")), (0.06, at("Hips", dz=-0.06, dy=-0.03)), (0.28, at("Hips"))]},
        "Arm.R": {"rotation": [(0, euler()), (0.06, euler(-20)), (0.28, euler())]},
    })

    # Death, 1 s: buckle, fall on the back, a small bounce, settle.
    clips["Death"] = (1.0, {
        "Root": {"rotation": [(0, euler()), (0.18, euler(-12)), (0.5, euler(-93)), (0.62, euler(-84)),
                              (0.75, euler(-90)), (1.0, euler(-90))],
                 "translation": [(0, (0, 0, 0)), (0.18, (0, 0, 0)), (0.5, (0, 0.2, -0.15)), (0.62, (0, 0.24, -0.15)),
                                 (0.75, (0, 0.21, -0.15)), (1.0, (0, 0.21, -0.15))]},
        "Leg.R": {"rotation": [(0, euler()), (0.18, euler(-25)), (0.5, euler(-10, 0, 12)), (1.0, euler(-8, 0, 14))]},
        "Leg.L": {"rotation": [(0, euler()), (0.18, euler(-15)), (0.5, euler(-5, 0, -10)), (1.0, euler(-4, 0, -12))]},
        "Arm.R": {"rotation": [(0, euler()), (0.3, euler(-40, 0, 30)), (0.6, euler(-70, 30, 40)), (1.0, euler(-70, 30, 40))]},
        "Arm.L": {"rotation": [(0, euler()), (0.3, euler(-40, 0, -30)), (0.6, euler(-70, -30, -40)),
                               (1.0, euler(-70, -30, -40))]},
        "Head": {"rotation": [(0, euler()), (0.5, euler(-20, 15)), (0.62, euler(5, 20)), (1.0, euler(0, 25))]},
    })

    # Round win, 1.5 s (loops): two hops with the weapon arm raised.
    hop = [(0, 0.0), (0.2, 0.22), (0.38, 0.0), (0.55, 0.0), (0.75, 0.22), (0.93, 0.0), (1.5, 0.0)]
    clips["RoundWin"] = (1.5, {
        "Hips": {"translation": [(tt, at("Hips", dy=h)) for tt, h in hop]},
        "Arm.R": {"rotation": [(0, euler()), (0.2, euler(-80)), (1.2, euler(-80)), (1.5, euler())]},
        "Arm.L": {"rotation": [(0, euler()), (0.2, euler(-20, 0, -40)), (1.2, euler(-20, 0, -40)), (1.5, euler())]},
        "Leg.R": {"rotation": [(tt, euler(-20 if h > 0 else 0)) for tt, h in hop]},
        "Leg.L": {"rotation": [(tt, euler(-10 if h > 0 else 0)) for tt, h in hop]},
        "Spine": {"rotation": [(0, euler()), (0.2, euler(-8)), (1.2, euler(-8)), (1.5, euler())]},
    })

    # Match win, 2 s (loops): a spin on the spot, both arms up.
    ts = [0, 0.5, 1.0, 1.5, 2.0]
    clips["MatchWin"] = (2.0, {
        "Root": {"rotation": [(tt, euler(y=360 * tt / 2.0)) for tt in ts]},
        "Hips": {"translation": [(tt, at("Hips", dy=0.12 * abs(math.sin(math.pi * tt / 0.5)))) for tt in
                                 [0, 0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0]]},
        "Arm.R": {"rotation": [(0, euler(-100, 0, 20)), (1.0, euler(-120, 0, 30)), (2.0, euler(-100, 0, 20))]},
        "Arm.L": {"rotation": [(0, euler(-100, 0, -20)), (1.0, euler(-120, 0, -30)), (2.0, euler(-100, 0, -20))]},
        "Head": {"rotation": [(0, euler(-15)), (2.0, euler(-15))]},
    })
    return clips


def write_fighter(path):
    g = Gltf()
    mesh = fighter_mesh()
    rest = {}
    node_of = {}
    # Root of the file: the armature holds the bones, the skinned mesh node sits beside it.
    arm = g.node("Armature")
    for name, parent, p in BONES:
        local = sub(p, BONES[BONE[parent]][2]) if parent else p
        rest[name] = local
        node_of[name] = g.node(name, node_of[parent] if parent else arm, translation=local)
    ibm = []
    for name, parent, p in BONES:
        # column-major inverse bind: a translation by -p
        ibm.append((1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -p[0], -p[1], -p[2], 1))
    ibm_acc = g.accessor("f", 5126, "MAT4", ibm)
    g.doc["skins"] = [{"name": "FighterSkin", "joints": [node_of[n] for n, _, _ in BONES],
                       "inverseBindMatrices": ibm_acc, "skeleton": node_of["Root"]}]
    mesh_id = g.mesh("Fighter", mesh, FIGHTER_PALETTE, skinned=True)
    g.node("FighterMesh", None, mesh=mesh_id, skin=0)
    anims = []
    for clip, (length, tracks) in fighter_clips().items():
        samplers, channels = [], []
        for bone in sorted(tracks):
            for path_name, ks in sorted(tracks[bone].items()):
                ks = [(min(tt, length), v) for tt, v in ks]
                times = g.accessor("f", 5126, "SCALAR", [k[0] for k in ks])
                times_acc = g.doc["accessors"][times]
                times_acc["min"] = [ks[0][0]]
                times_acc["max"] = [ks[-1][0]]
                kind = "VEC4" if path_name == "rotation" else "VEC3"
                values = g.accessor("f", 5126, kind, [tuple(v) for _, v in ks])
                samplers.append({"input": times, "output": values, "interpolation": "LINEAR"})
                channels.append({"sampler": len(samplers) - 1, "target": {"node": node_of[bone], "path": path_name}})
        anims.append({"name": clip, "samplers": samplers, "channels": channels})
    g.doc["animations"] = anims
    g.write(path)
    return mesh.count()


# ---------------------------------------------------------------- weapons

METAL = (0.22, 0.23, 0.26)
STEEL = (0.78, 0.8, 0.84)
WOOD = (0.52, 0.32, 0.17)
WEAPON_PALETTE = {
    "Metal": (METAL, False),
    "Steel": (STEEL, False),
    "Wood": (WOOD, False),
    "Dark": ((0.1, 0.1, 0.12), False),
    "Olive": ((0.34, 0.42, 0.24), False),
    "Orange": ((0.95, 0.52, 0.12), False),
    "Red": ((0.8, 0.16, 0.12), False),
    "Glass": ((0.3, 0.75, 0.95), False),
    "String": ((0.9, 0.88, 0.8), False),
}


def weapon_knife(m):
    box(m, "Dark", (0, 0, 0.0), (0.05, 0.06, 0.16))
    box(m, "Metal", (0, 0, 0.1), (0.14, 0.04, 0.03))
    box(m, "Steel", (0, 0, 0.27), (0.09, 0.025, 0.3), taper=0.15)
    return (0, 0, 0.42)


def weapon_axe(m):
    tube(m, "Wood", (0, 0, -0.12), (0, 0, 0.66), 0.035, sides=6)
    box(m, "Metal", (0.0, 0, 0.58), (0.09, 0.08, 0.12))
    box(m, "Steel", (0.16, 0, 0.58), (0.24, 0.05, 0.16), q=euler(y=-90), taper=1.0)
    box(m, "Steel", (0.27, 0, 0.58), (0.05, 0.05, 0.3))
    box(m, "Metal", (-0.09, 0, 0.58), (0.1, 0.05, 0.06), taper=0.5, q=euler(y=-90))
    return (0, 0, 0.66)


def weapon_handgun(m):
    box(m, "Dark", (0, -0.06, -0.01), (0.05, 0.13, 0.07))
    box(m, "Metal", (0, 0.03, 0.09), (0.065, 0.07, 0.28))
    box(m, "Steel", (0, 0.07, 0.09), (0.05, 0.015, 0.26))
    return (0, 0.03, 0.24)


def weapon_smg(m):
    box(m, "Metal", (0, 0.02, 0.1), (0.09, 0.1, 0.36))
    box(m, "Dark", (0, -0.05, -0.02), (0.05, 0.12, 0.06))
    tube(m, "Dark", (0, 0.03, 0.28), (0, 0.03, 0.44), 0.025, sides=6)
    box(m, "Dark", (-0.12, 0.0, 0.14), (0.18, 0.045, 0.06))  # the side magazine
    box(m, "Metal", (0, 0.0, -0.12), (0.04, 0.04, 0.14))  # wire stock
    return (0, 0.03, 0.45)


def weapon_ar(m):
    box(m, "Metal", (0, 0.02, 0.1), (0.09, 0.11, 0.46))
    box(m, "Wood", (0, -0.01, -0.27), (0.08, 0.13, 0.3), taper=0.8)
    box(m, "Olive", (0, 0.03, 0.45), (0.1, 0.09, 0.26))
    tube(m, "Dark", (0, 0.04, 0.55), (0, 0.04, 0.8), 0.022, sides=6)
    box(m, "Dark", (0, -0.09, 0.16), (0.05, 0.14, 0.07), q=euler(x=15))
    box(m, "Dark", (0, 0.1, 0.08), (0.03, 0.04, 0.18))
    return (0, 0.04, 0.81)


def weapon_shotgun(m):
    box(m, "Wood", (0, -0.01, -0.22), (0.1, 0.12, 0.36), taper=0.8)
    box(m, "Metal", (0, 0.02, 0.06), (0.14, 0.1, 0.18))
    for x in (-0.038, 0.038):
        tube(m, "Metal", (x, 0.03, 0.1), (x, 0.03, 0.78), 0.037, sides=8)
    box(m, "Wood", (0, -0.03, 0.36), (0.12, 0.06, 0.16))
    return (0, 0.03, 0.79)


def weapon_sniper(m):
    box(m, "Olive", (0, 0.0, 0.12), (0.09, 0.1, 0.56))
    box(m, "Olive", (0, -0.02, -0.3), (0.08, 0.14, 0.3), taper=0.8)
    tube(m, "Dark", (0, 0.02, 0.38), (0, 0.02, 1.24), 0.024, sides=6)
    tube(m, "Dark", (0, 0.11, -0.02), (0, 0.11, 0.4), 0.045, sides=8)
    tube(m, "Glass", (0, 0.11, 0.4), (0, 0.11, 0.42), 0.05, sides=8)
    box(m, "Dark", (0, 0.02, 1.2), (0.06, 0.05, 0.08))
    return (0, 0.02, 1.25)


def weapon_crossbow(m):
    box(m, "Wood", (0, 0, 0.02), (0.08, 0.08, 0.64))
    # Limbs across the front, swept back to their tips, and the string between them.
    for s in (1, -1):
        box(m, "Dark", (0.15 * s, 0.01, 0.34), (0.3, 0.04, 0.05), q=euler(y=18 * s))
        tube(m, "String", (0.29 * s, 0.01, 0.3), (0.0, 0.01, 0.12), 0.008, sides=4)
    box(m, "Steel", (0, 0.06, 0.26), (0.025, 0.025, 0.42))
    box(m, "Red", (0, 0.06, 0.49), (0.04, 0.04, 0.06), taper=0.2)
    return (0, 0.06, 0.52)


def weapon_bazooka(m):
    # A fat tube over the shoulder: from behind the shoulder to past the hand.
    y = 0.13
    tube(m, "Olive", (0, y, -0.55), (0, y, 0.62), 0.1, sides=10)
    tube(m, "Dark", (0, y, -0.66), (0, y, -0.55), 0.14, 0.1, sides=10)
    tube(m, "Orange", (0, y, 0.62), (0, y, 0.68), 0.12, sides=10)
    tube(m, "Orange", (0, y, -0.1), (0, y, -0.02), 0.106, sides=10)
    box(m, "Dark", (0, -0.03, 0.0), (0.05, 0.12, 0.07))
    box(m, "Dark", (0.1, y + 0.05, 0.2), (0.06, 0.06, 0.12))
    return (0, y, 0.7)


WEAPONS = {
    "Knife": weapon_knife, "Axe": weapon_axe, "HandGun": weapon_handgun, "Smg": weapon_smg, "AR": weapon_ar,
    "Shotgun": weapon_shotgun, "Sniper": weapon_sniper, "CrossBow": weapon_crossbow, "Bazooka": weapon_bazooka,
}


def write_weapon(path, name):
    g = Gltf()
    m = Mesh()
    fire = WEAPONS[name](m)
    # Chunky, toy-like: thicker than they are longer, so each reads at phone size.
    k = (1.45, 1.45, 1.3)

    def grow(p):
        return (p[0] * k[0], p[1] * k[1], p[2] * k[2])

    for mat in m.tris:
        m.tris[mat] = [(grow(a), grow(b), grow(c), bone) for a, b, c, bone in m.tris[mat]]
    fire = grow(fire)
    root = g.node(name, mesh=g.mesh(name, m, WEAPON_PALETTE))
    g.node("FirePoint", root, translation=fire)
    g.write(path)
    return m.count()


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "assets", "models")
    os.makedirs(os.path.join(out, "weapons"), exist_ok=True)
    n = write_fighter(os.path.join(out, "Fighter.glb"))
    print("Fighter.glb: %d triangles, %d bones" % (n, len(BONES)))
    for name in WEAPONS:
        n = write_weapon(os.path.join(out, "weapons", name + ".glb"), name)
        print("weapons/%s.glb: %d triangles" % (name, n))


if __name__ == "__main__":
    main()
