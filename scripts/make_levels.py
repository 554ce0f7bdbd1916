#!/usr/bin/env python3
"""Writes the two tutorials (content/scenes/TutorialN.json), the designed levels
(content/scenes/LevelNN.json) and the prefabs they are built from (content/prefabs/*.json). The written files are the levels: they load without this
script, and can be edited by hand afterwards (running the script again overwrites them).

Usage: scripts/make_levels.py [CONTENT_DIR]
"""
import json
import os
import random
import sys

CONTENT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "content")

RED = [0.85, 0.3, 0.25, 1]
AMBER = [0.95, 0.6, 0.15, 1]
WALL = [0.35, 0.4, 0.9, 1]
GROUND = [0.55, 0.6, 0.68, 1]
DANGER = [0.85, 0.2, 0.2, 0.8]


def cube(color):
    return {"type": "Renderer", "_mesh": "cube", "_material": {"color": color}}


def relay_trigger(name, color, size, calls, height=2.0):
    """A flat marker on the track with a trigger above it that calls `calls` once."""
    return {
        "name": name,
        "layer": "Trigger",
        "components": [
            {"type": "BoxCollider", "_isTrigger": True, "_size": [size[0], height, size[1]], "_center": [0, height / 2, 0]},
            {"type": "TriggerRelay", "_tag": "Player", "_once": True, "_onEnter": calls},
        ],
        "children": [
            {"name": "Marker", "transform": {"position": [0, 0.01, 0], "scale": [size[0], 0.02, size[1]]}, "components": [cube(color)]}
        ],
    }


BODY = "/Character/Shifter/Jumper/Rotor/Body"

PREFABS = {
    # A block that fails the level when the character runs into it.
    "Obstacle": {
        "name": "Obstacle",
        "layer": "Obstacle",
        "transform": {"scale": [2, 0.8, 1]},
        "components": [{"type": "BoxCollider"}, {"type": "Obstacles.Obstacle"}, cube(RED)],
    },
    # The same block swinging sideways around where it is placed.
    "MovingObstacle": {
        "name": "MovingObstacle",
        "layer": "Obstacle",
        "transform": {"scale": [1.4, 0.8, 1]},
        "components": [
            {"type": "BoxCollider"},
            {"type": "Obstacles.Obstacle"},
            {"type": "Misc.LeftRightMovement", "_direction": [1.2, 0, 0], "_period": 1.6},
            cube(AMBER),
        ],
    },
    # A wall along the track: touching it narrows the corridor and holds the character.
    "SideWall": {
        "name": "SideWall",
        "layer": "Wall",
        "transform": {"scale": [0.6, 1.6, 20]},
        "components": [{"type": "BoxCollider"}, cube(WALL)],
    },
    # A pack of crates that bursts when run into.
    "GarbagePack": {
        "name": "GarbagePack",
        "layer": "Pack",
        "components": [
            {"type": "BoxCollider", "_size": [1.7, 1.1, 1.2], "_center": [0, 0.55, 0]},
            {"type": "Obstacles.GarbagePack", "_ragdoll": "Pieces", "_deactivateList": ["Band"], "_burstPower": 150, "_burstRadius": 4},
        ],
        "children": [
            {"name": "Band", "transform": {"position": [0, 0.5, 0], "scale": [1.72, 0.08, 1.22]}, "components": [cube([0.2, 0.6, 0.9, 1])]},
            {
                "name": "Pieces",
                "components": [{"type": "Orvel.Director.Ragdoll", "_rigidbody": [f"Pieces/Crate{i}" for i in range(4)], "_deactivateType": "FreezeRigidbody"}],
                "children": [
                    {
                        "name": f"Crate{i}",
                        "layer": "Debris",
                        "transform": {"position": [(-0.4 if i % 2 == 0 else 0.4), 0.28 + (0.5 if i >= 2 else 0), 0], "scale": [0.55, 0.5, 0.9]},
                        "components": [{"type": "Rigidbody", "_mass": 0.5}, {"type": "BoxCollider"}, cube([0.7, 0.55, 0.3, 1])]
                        # The two top crates are strapped together and fly as one.
                        + ([{"type": "FixedJoint", "_connectedBody": "Pieces/Crate2"}] if i == 3 else []),
                    }
                    for i in range(4)
                ],
            },
        ],
    },
    # Five coins in a row along the track, two units apart.
    "CoinLine": {
        "name": "CoinLine",
        "children": [{"prefab": "prefabs/Coin.json", "name": f"Coin{i}", "transform": {"position": [0, 1, 2 * i]}} for i in range(5)],
    },
    # A place where the guide asks for a shape (override the point's fields).
    "PosePoint": {
        "name": "PosePoint",
        "components": [{"type": "Morphing.Guide.PosePoint", "_horizontal": 0, "_vertical": 0}],
    },
    # Across the track: a hop.
    "JumpPad": relay_trigger("JumpPad", [0.3, 0.9, 0.4, 1], [6, 1.5],
                             [{"target": "/Character/Shifter/Jumper@Running.Jump", "operation": "StartJump"}]),
    # Beside the middle: a hop for whoever steers onto it.
    "SidePad": relay_trigger("SidePad", [0.3, 0.9, 0.4, 1], [1.6, 1.5],
                             [{"target": "/Character/Shifter/Jumper@Running.Jump", "operation": "StartJump"}]),
    # Across the track: a shock that slows the runner for a while.
    "SlowZone": relay_trigger("SlowZone", [0.6, 0.3, 0.9, 1], [6, 3],
                              [{"target": BODY + "@Obstacles.CollisionMeter", "operation": "UpdateShock"}]),
    # The camera stops following here and watches the character go on.
    "CameraStop": relay_trigger("CameraStop", [1, 1, 1, 0.3], [6, 1],
                                [{"target": "/Main Camera@Director.CameraFollower", "operation": "StopFollow"}]),
    # The camera pulls back (override the argument: the higher, the further) and the combo
    # text shows the count.
    "ZoomGate": relay_trigger("ZoomGate", [0.95, 0.85, 0.3, 1], [6, 1], [
        {"target": "/Main Camera/Lens@Director.Zoom", "operation": "OnCountChanged", "argument": 7},
        {"target": "/Interface/ComboText@AddedLogText", "operation": "OnLogAdded", "argument": 7},
    ]),
    # Scenery over the track that fades when it stands between camera and character.
    "Arch": {
        "name": "Arch",
        "layer": "Scenery",
        "components": [{"type": "BoxCollider", "_size": [7.4, 0.6, 0.6], "_center": [0, 4.2, 0]}, {"type": "HideSystem.HideableObject"}],
        "children": [
            {"name": "Bar", "transform": {"position": [0, 4.2, 0], "scale": [7.4, 0.6, 0.6]}, "components": [cube([0.35, 0.45, 0.8, 1])]},
            {"name": "PostLeft", "transform": {"position": [-3.45, 2.1, 0], "scale": [0.5, 4.2, 0.5]}, "components": [cube([0.35, 0.45, 0.8, 1])]},
            {"name": "PostRight", "transform": {"position": [3.45, 2.1, 0], "scale": [0.5, 4.2, 0.5]}, "components": [cube([0.35, 0.45, 0.8, 1])]},
        ],
    },
    # Over the finish line: an arch with a banner, a checkered line, a platform the track ends
    # on, and confetti from the tops of the posts when the finish is reached. Built for a track
    # 6 wide (`finish_arch` builds it for others); it goes under the level's `Finish`.
    "FinishArch": None,
    # The camera rig: the follower moves the rig, the zoom moves the lens back inside it.
    "CameraRig": {
        "name": "Main Camera",
        "transform": {"position": [0, 6, -8], "rotation": [25, 0, 0]},
        "components": [
            {"type": "Orvel.Director.AspectAdjustment", "_targetTransform": "/Character", "_defaultAspect": [9, 16], "_positiveEffect": 0.5, "_negativeEffect": 1},
            {"type": "Director.CameraFollower", "_positionSmooth": -4, "_shiftingSmooth": -2, "_rotationSpeed": 5},
        ],
        "children": [
            {
                "name": "Lens",
                "tag": "MainCamera",
                "components": [
                    {"type": "Camera", "_fieldOfView": 60},
                    {"type": "Director.Zoom", "_startFrom": 4, "_zoomStep": 1, "_speed": 2},
                    # A hit shakes the picture, not the rig the follower eases.
                    {"type": "CameraShake", "_amplitude": 0.3, "_frequency": 14, "_decay": 5},
                ],
            },
            {
                "name": "HideZone",
                "layer": "Scenery",
                "transform": {"position": [0, 0, 4.5]},
                "components": [
                    {"type": "Rigidbody", "_isKinematic": True},
                    {"type": "BoxCollider", "_isTrigger": True, "_size": [3, 2.5, 8]},
                    {"type": "HideSystem.HideTrigger", "_TargetAlpha": 0.3, "_hideMaterial": "materials/Hidden.json"},
                ],
            },
        ],
    },
}


WHITE = [0.95, 0.95, 0.92, 1]
CONFETTI = [[0.95, 0.25, 0.3, 1], [0.2, 0.6, 0.95, 1], [1, 0.85, 0.2, 1], [0.3, 0.85, 0.4, 1], [0.9, 0.4, 0.9, 1]]


def confetti(name, x):
    """A burst thrown up and inwards from the top of a post at `x`."""
    return {
        "name": name,
        "transform": {"position": [x, 4.9, 0]},
        "components": [{
            "type": "ParticleSystem", "_maxParticles": 90, "_burst": 90, "_lifetime": 2.4, "_lifetimeSpread": 0.3,
            "_speed": 8, "_speedSpread": 0.35, "_direction": [-0.45 if x > 0 else 0.45, 1, 0.25], "_spread": 32,
            "_gravity": [0, -5, 0], "_drag": 1.4, "_colors": CONFETTI,
            "_colorOverLife": {"keys": [{"position": 0, "color": [1, 1, 1, 1]}, {"position": 0.8, "color": [1, 1, 1, 1]},
                                        {"position": 1, "color": [1, 1, 1, 0]}]},
            "_startSize": 0.22, "_endSize": 0.16, "_seed": 11 if x > 0 else 12,
        }],
    }


def finish_arch(w, banner=(0.9, 0.25, 0.3, 1)):
    half = w / 2 + 0.35
    squares = int(round(w / 0.5))
    checker = [{"name": f"Square{i}", "transform": {"position": [-w / 2 + 0.25 + 0.5 * i, 0.015, 0.125 if i % 2 else -0.125],
                                                      "scale": [0.5, 0.02, 0.25]},
                "components": [cube([0.1, 0.1, 0.12, 1])]} for i in range(squares)]
    return {
        "name": "FinishArch",
        "components": [{"type": "Running.FinishConfetti", "_particles": ["ConfettiLeft", "ConfettiRight"]}],
        "children": [
            {"name": "PostLeft", "transform": {"position": [-half, 2.4, 0], "scale": [0.35, 4.8, 0.35]}, "components": [cube(WHITE)]},
            {"name": "PostRight", "transform": {"position": [half, 2.4, 0], "scale": [0.35, 4.8, 0.35]}, "components": [cube(WHITE)]},
            {"name": "Banner", "transform": {"position": [0, 4.75, 0], "scale": [2 * half + 0.35, 0.7, 0.2]}, "components": [cube(list(banner))]},
            {"name": "Checker", "children": checker},
            # The track ends on a platform wider than itself, not at an edge.
            {"name": "Platform", "transform": {"position": [0, -0.245, 9], "scale": [w + 3, 0.5, 17]}, "components": [cube([0.78, 0.8, 0.84, 1])]},
            confetti("ConfettiLeft", -half),
            confetti("ConfettiRight", half),
        ],
    }


PREFABS["FinishArch"] = finish_arch(6.0)


# The world around the track, one look per palette: the sky, the fog that meets it and the
# ground to the horizon. Levels take them in turn, so no two
# in a row look alike.
PALETTES = {
    "Meadow": {"zenith": [0.33, 0.56, 0.9], "horizon": [0.78, 0.86, 0.95], "ground": [0.42, 0.62, 0.36]},
    "Desert": {"zenith": [0.42, 0.6, 0.88], "horizon": [0.96, 0.87, 0.74], "ground": [0.86, 0.74, 0.52]},
    "Dusk": {"zenith": [0.3, 0.28, 0.58], "horizon": [0.98, 0.72, 0.58], "ground": [0.46, 0.38, 0.5]},
    "Snow": {"zenith": [0.48, 0.64, 0.9], "horizon": [0.86, 0.91, 0.97], "ground": [0.9, 0.92, 0.96]},
    "City": {"zenith": [0.38, 0.53, 0.8], "horizon": [0.8, 0.83, 0.89], "ground": [0.46, 0.49, 0.52]},
}


# What stands beside the track, per palette: the kinds of things and how often each comes.
SCENERY = {
    "Meadow": [("tree", 5), ("pine", 2), ("bush", 3), ("rock", 2), ("house", 1)],
    "Desert": [("cactus", 4), ("rock", 4), ("mesa", 1), ("bush", 1)],
    "Dusk": [("tree", 4), ("house", 2), ("rock", 2), ("bush", 2)],
    "Snow": [("snowpine", 5), ("rock", 4), ("house", 1)],
    "City": [("building", 5), ("tree", 3), ("bush", 2)],
}
# The colours of the scenery's parts, per palette.
SCENERY_COLORS = {
    "Meadow": {"leaves": [[0.22, 0.5, 0.22], [0.3, 0.58, 0.2], [0.45, 0.62, 0.2]], "trunk": [0.45, 0.3, 0.18],
               "rock": [[0.55, 0.56, 0.58], [0.62, 0.6, 0.56]], "wall": [[0.93, 0.9, 0.82], [0.85, 0.8, 0.7]],
               "roof": [[0.7, 0.28, 0.22], [0.5, 0.3, 0.25]]},
    "Desert": {"leaves": [[0.36, 0.56, 0.3], [0.45, 0.6, 0.32]], "trunk": [0.5, 0.38, 0.24],
               "rock": [[0.78, 0.5, 0.32], [0.72, 0.45, 0.3], [0.85, 0.62, 0.42]], "wall": [[0.9, 0.8, 0.62]],
               "roof": [[0.75, 0.55, 0.35]]},
    "Dusk": {"leaves": [[0.42, 0.25, 0.45], [0.55, 0.3, 0.42], [0.3, 0.28, 0.45]], "trunk": [0.3, 0.2, 0.25],
             "rock": [[0.45, 0.4, 0.5], [0.52, 0.44, 0.5]], "wall": [[0.95, 0.8, 0.62], [0.85, 0.7, 0.65]],
             "roof": [[0.35, 0.22, 0.35], [0.55, 0.25, 0.3]]},
    "Snow": {"leaves": [[0.12, 0.35, 0.28], [0.16, 0.4, 0.3]], "trunk": [0.35, 0.25, 0.2], "snow": [0.97, 0.98, 1.0],
             "rock": [[0.6, 0.64, 0.7], [0.7, 0.73, 0.78]], "wall": [[0.6, 0.35, 0.25]], "roof": [[0.95, 0.96, 0.98]]},
    "City": {"leaves": [[0.28, 0.52, 0.3]], "trunk": [0.4, 0.3, 0.22],
             "rock": [[0.6, 0.6, 0.62]], "wall": [[0.62, 0.66, 0.72], [0.72, 0.7, 0.66], [0.5, 0.55, 0.64], [0.8, 0.78, 0.74]],
             "roof": [[0.35, 0.38, 0.42], [0.45, 0.42, 0.4]]},
}
SCENERY_MESHES = ["meshes/Pine.gltf", "meshes/Crown.gltf", "meshes/Rock.gltf", "meshes/Roof.gltf"]


def scenery(name, start=-40, end=340):
    """What stands beside the track of a palette's levels, from `start` to `end` along it: one
    static batch of pieces (no colliders), standing on the ground 1 below the track, beside
    the dead zones, thinning out towards the fog. The same for every level of the palette."""
    rng = random.Random("scenery-" + name)
    colors = SCENERY_COLORS[name]
    kinds = [kind for kind, weight in SCENERY[name] for _ in range(weight)]
    pieces = []

    def r(v):
        return [round(c, 2) for c in v]

    def piece(mesh, position, scale, color, yaw=0.0):
        entry = {"mesh": mesh, "position": r(position), "scale": r(scale), "color": r(color)}
        if yaw:
            entry["rotation"] = [0, round(yaw), 0]
        pieces.append(entry)

    def pick(key):
        return rng.choice(colors[key])

    def place(kind, x, z):
        s = rng.uniform(0.8, 1.3)
        yaw = rng.uniform(0, 360)
        if kind == "tree":
            piece("cube", [x, 0.7 * s, z], [0.3 * s, 1.4 * s, 0.3 * s], colors["trunk"], yaw)
            piece("meshes/Crown.gltf", [x, 2.1 * s, z], [2.2 * s, 2.0 * s, 2.2 * s], pick("leaves"), yaw)
        elif kind == "bush":
            piece("meshes/Crown.gltf", [x, 0.35 * s, z], [1.4 * s, 0.9 * s, 1.4 * s], pick("leaves"), yaw)
        elif kind == "pine":
            piece("cube", [x, 0.35 * s, z], [0.3 * s, 0.7 * s, 0.3 * s], colors["trunk"], yaw)
            piece("meshes/Pine.gltf", [x, 0.5 * s, z], [2.0 * s, 3.6 * s, 2.0 * s], pick("leaves"), yaw)
        elif kind == "snowpine":
            # Down to the snow, no trunk showing under the branches; every other one has snow
            # on its top (a second cone each would make the palette the dearest to draw).
            piece("meshes/Pine.gltf", [x, 0, z], [2.0 * s, 4.1 * s, 2.0 * s], pick("leaves"), yaw)
            if rng.random() < 0.5:
                piece("meshes/Pine.gltf", [x, 2.35 * s, z], [0.95 * s, 1.3 * s, 0.95 * s], colors["snow"], yaw)
        elif kind == "rock":
            piece("meshes/Rock.gltf", [x, -0.1, z], [1.6 * s, 1.1 * s, 1.3 * s], pick("rock"), yaw)
        elif kind == "mesa":
            piece("meshes/Rock.gltf", [x, -0.3, z], [7 * s, 4 * s, 6 * s], pick("rock"), yaw)
        elif kind == "cactus":
            green = pick("leaves")
            piece("cube", [x, 1.2 * s, z], [0.45 * s, 2.4 * s, 0.45 * s], green)
            side = rng.choice([-1, 1])
            piece("cube", [x + side * 0.45 * s, 1.2 * s, z], [0.6 * s, 0.3 * s, 0.3 * s], green)
            piece("cube", [x + side * 0.65 * s, 1.6 * s, z], [0.3 * s, 0.9 * s, 0.3 * s], green)
        elif kind == "house":
            w, d, h = 2.6 * s, 3.0 * s, 1.9 * s
            # Square to the track, so the row of houses reads as a village street.
            piece("cube", [x, h / 2, z], [w, h, d], pick("wall"))
            piece("meshes/Roof.gltf", [x, h, z], [w + 0.3, 1.2 * s, d + 0.3], pick("roof"))
        elif kind == "building":
            w, d = rng.uniform(4, 7), rng.uniform(4, 7)
            h = rng.uniform(3, 9) * (1 if abs(x) > 20 else 0.6)
            piece("cube", [x, h / 2, z], [w, h, d], pick("wall"))
            piece("cube", [x, h + 0.2, z], [w * 0.8, 0.4, d * 0.8], pick("roof"))

    for side in (-1, 1):
        z = start
        while z < end:
            z += rng.uniform(3, 6)
            kind = rng.choice(kinds)
            # Beside the dead zones (they end 6 from the middle), nearer ones more often.
            clear = 14 if kind in ("building", "mesa") else 9
            x = side * min(clear + rng.expovariate(1 / 9), 60)
            place(kind, x, z)
    return {"name": "Scenery", "transform": {"position": [0, -1, 0]},
            "components": [{"type": "StaticBatch", "_meshes": SCENERY_MESHES, "_pieces": pieces, "_chunkSize": 32}]}


def world(name):
    """The world prefab of a palette: the sky, the fog, the ground out to the horizon and the
    scenery beside the track."""
    palette = PALETTES[name]
    return {
        "name": "World",
        "components": [{"type": "Environment", "_zenith": palette["zenith"] + [1], "_horizon": palette["horizon"] + [1],
                        "_fogStart": 40, "_fogEnd": 150,
                        # Out to the fog on every side, 1 below the track: it meets the sky at
                        # the horizon (drawn with the sky, so it costs no frame time of its own).
                        "_ground": palette["ground"] + [1], "_groundHeight": -1}],
        "children": [scenery(name)],
    }


for _palette in PALETTES:
    PREFABS[f"World{_palette}"] = world(_palette)
# Level 1 and 2 are written by hand and name theirs; the script's levels take the rest in turn.
PALETTE_ORDER = ["Meadow", "Snow", "Dusk", "Desert", "City"]


class Level:
    def __init__(self, name, length, width=6.0, tip=None, palette="Meadow"):
        self.name, self.length, self.width = name, length, width
        self.palette = palette
        self.tip = tip  # a line of help shown at the top of the screen while the level runs
        self.items = []  # objects under "Track"
        self.poses = []
        self.count = {}

    def _name(self, kind):
        self.count[kind] = self.count.get(kind, 0) + 1
        return f"{kind}{self.count[kind]}"

    def put(self, prefab, x, z, **extra):
        entry = {"prefab": f"prefabs/{prefab}.json", "name": self._name(prefab), "transform": {"position": [x, 0, z]}}
        entry.update(extra)
        self.items.append(entry)
        return entry

    def block(self, x, z, w=2.0):
        e = self.put("Obstacle", x, z)
        e["transform"]["position"][1] = 0.4
        e["transform"]["scale"] = [w, 0.8, 1]

    def mover(self, x, z, swing=1.2, period=1.6):
        e = self.put("MovingObstacle", x, z)
        e["transform"]["position"][1] = 0.4
        e["overrides"] = [{"path": "", "type": "Misc.LeftRightMovement", "fields": {"_direction": [swing, 0, 0], "_period": period}}]

    def walls(self, half_gap, z, length):
        for side in (-1, 1):
            e = self.put("SideWall", side * (half_gap + 0.3), z + length / 2)
            e["transform"]["position"][1] = 0.8
            e["transform"]["scale"] = [0.6, 1.6, length]

    def coins(self, x, z):
        self.put("CoinLine", x, z)

    def stripe(self, x, z0, z1):
        """A painted line on the ground (no collider): it only shows where the lanes are."""
        self.items.append({"name": self._name("Stripe"), "transform": {"position": [x, 0.005, (z0 + z1) / 2], "scale": [0.08, 0.01, z1 - z0]},
                           "components": [cube([0.85, 0.88, 0.92, 1])]})

    def pose(self, z, h, v):
        self.poses.append({"prefab": "prefabs/PosePoint.json", "name": f"P{len(self.poses) + 1}", "transform": {"position": [0, 0, z]},
                           "overrides": [{"path": "", "type": "Morphing.Guide.PosePoint", "fields": {"_horizontal": h, "_vertical": v}}]})

    def scene(self):
        end = self.length
        w = self.width
        track_len = end + 20
        objects = [
            {"name": "LevelInfo", "components": [{"type": "Shared.LevelInfo"}]},
            {"prefab": "prefabs/Character.json", "name": "Character",
             "overrides": [{"path": "", "type": "PathFollower", "fields": {"_points": [[0, 0, 0], [0, 0, end + 15]]}}]},
            {"prefab": "prefabs/CameraRig.json", "name": "Main Camera"},
            {"prefab": f"prefabs/World{self.palette}.json", "name": "World"},
            {"name": "Ground", "layer": "Ground", "transform": {"position": [0, -0.5, track_len / 2 - 5], "scale": [w, 1, track_len]},
             "components": [{"type": "BoxCollider"}, cube(GROUND)]},
        ]
        for side, label in ((-1, "Left"), (1, "Right")):
            objects.append({"name": f"DeadZone{label}", "layer": "Trigger",
                            "transform": {"position": [side * (w / 2 + 1.5), -0.25, track_len / 2 - 5], "scale": [3, 1.5, track_len]},
                            "components": [{"type": "BoxCollider", "_isTrigger": True}, {"type": "Running.DeadZone"}, cube(DANGER)]})
        objects.append({"name": "Finish", "layer": "Trigger", "transform": {"position": [0, 0, end]},
                        "components": [{"type": "BoxCollider", "_isTrigger": True, "_size": [w, 4, 1], "_center": [0, 1, 0]}, {"type": "Running.Finish"}],
                        "children": [{"name": "Line", "transform": {"position": [0, 0.01, 0], "scale": [w, 0.02, 0.5]}, "components": [cube([1, 1, 1, 1])]},
                                     finish_arch(w) if w != 6.0 else {"prefab": "prefabs/FinishArch.json", "name": "FinishArch"}]})
        objects.append({"name": "Track", "children": self.items})
        # A level without pose points has no guide: it would wait at its placement for nothing.
        if self.poses:
            objects.append({"name": "PosePoints", "children": self.poses})
            objects.append(self.guide())
        overrides = [{"path": "Title", "type": "Game.UI.LevelName", "fields": {"_format": "Level {0}: " + self.name}}]
        if self.tip:
            overrides.append({"path": "Tip", "active": True, "type": "UI.Label", "fields": {"_text": self.tip}})
        objects.append({"prefab": "prefabs/Interface.json", "name": "Interface", "overrides": overrides})
        return {"objects": objects}

    def guide(self):
        w = self.width
        return {
            "name": "PoseGuide", "layer": "Trigger", "transform": {"position": [0, 0, 6]},
            "components": [
                {"type": "BoxCollider", "_isTrigger": True, "_size": [w, 3, 0.4], "_center": [0, 1.5, 0]},
                {"type": "Morphing.Guide.PoseColor", "_playerScale": "Character", "_renderer": "PoseGuide/Frame", "_maxError": 0.1,
                 "_winLoseColor": {"keys": [{"position": 0, "color": [0.2, 0.9, 0.3, 0.6]}, {"position": 0.5, "color": [1, 0.8, 0.2, 0.6]},
                                            {"position": 1, "color": [0.9, 0.2, 0.2, 0.6]}]}},
                {"type": "Morphing.Guide.Teleporter", "_colorizer": "PoseGuide", "_poseShift": [0, 0, 0]},
            ],
            "children": [{"name": "Frame", "transform": {"position": [0, 1.5, 0], "scale": [w, 3, 0.05]},
                          "components": [{"type": "Renderer", "_mesh": "cube", "_material": "materials/Guide.json"}]}],
        }


def tutorials():
    """Played once each before the levels, each teaching one thing with nothing else in the way."""
    # 1: the shape. The guide asks for tall, wide and shapes between; no obstacle anywhere.
    T = Level("Learn to reshape", 125, tip="Drag up to grow tall, down to get wide")
    T.coins(0, 10)
    T.pose(25, 0, 0.8)
    T.coins(0, 34)
    T.pose(50, 0, -0.8)
    T.pose(75, 0, 0.3)
    T.coins(0, 84)
    T.pose(100, 0, -0.4)

    # 2: sideways. Three lanes, a block in one or two of them at a time, coins in the free
    # ones; rows about 25 apart leave two seconds and more to change lanes.
    S = Level("Learn to shift", 150, tip="Drag left and right to change lanes")
    for x in (-1, 1):
        S.stripe(x, 0, 150)
    S.coins(-2, 14)
    S.block(0, 35)
    S.coins(2, 48)
    S.block(-2, 60)
    S.coins(-2, 72)
    S.block(2, 85)
    S.coins(0, 96)
    S.block(-2, 110)
    S.block(2, 110)
    S.coins(2, 122)
    return [T, S]


def levels():
    out = []

    # 3: lanes. Single blocks, coins beside them.
    L = Level("Lanes", 200)
    for i, z in enumerate(range(30, 180, 25)):
        x = [0, -1.8, 1.8][i % 3]
        L.block(x, z)
        L.coins(-x if x else 1.8, z - 12)
    L.pose(60, 0, 0.6)
    L.pose(120, 0, -0.5)
    L.put("Arch", 0, 100)
    out.append(L)

    # 4: packs to burst and a hop.
    L = Level("Crates", 210)
    for i, z in enumerate(range(30, 190, 20)):
        L.put("GarbagePack", [-1.6, 1.6][i % 2], z)
        L.coins([1.6, -1.6][i % 2], z - 8)
    L.put("JumpPad", 0, 105)
    L.pose(50, 0, 0.8)
    L.pose(110, 0.3, -0.4)
    L.pose(170, 0, 0.5)
    L.put("SidePad", -1.8, 188)
    out.append(L)

    # 5: the corridor narrows between walls.
    L = Level("Narrows", 220)
    L.walls(2.0, 40, 40)
    L.coins(0, 50)
    L.block(-1.8, 100)
    L.block(1.8, 120)
    L.walls(1.6, 140, 30)
    L.coins(0, 145)
    L.block(0, 190)
    L.pose(60, 0, 0.9)
    L.pose(130, 0, -0.6)
    L.put("Arch", 0, 165)
    out.append(L)

    # 6: swinging blocks.
    L = Level("Swing", 220)
    for i, z in enumerate(range(35, 200, 30)):
        L.mover([-1.5, 1.5][i % 2], z, swing=0.7, period=1.8)
        L.coins([1.8, -1.8][i % 2], z - 14)
    L.pose(70, 0, 0.7)
    L.pose(150, 0, -0.7)
    out.append(L)

    # 7: mud: a slowing zone, then dense lanes.
    L = Level("Mud", 230)
    L.put("SlowZone", 0, 40)
    for i, z in enumerate(range(60, 210, 16)):
        L.block([1.8, 0, -1.8, 0][i % 4], z)
    L.coins(-1.8, 70)
    L.coins(1.8, 118)
    L.put("GarbagePack", 1.6, 150)
    L.pose(50, 0, 0.5)
    L.pose(100, 0.4, 0.6)
    L.pose(180, 0, -0.8)
    out.append(L)

    # 8: the camera pulls back for a long, mixed run.
    L = Level("Wide View", 240)
    L.put("ZoomGate", 0, 20)
    for i, z in enumerate(range(40, 220, 18)):
        if i % 3 == 2:
            L.mover(0, z, swing=0.6, period=2.0)
        else:
            L.block([-1.8, 1.8][i % 2], z)
    L.coins(0, 90)
    L.put("GarbagePack", -1.6, 130)
    L.put("Arch", 0, 180)
    L.pose(60, 0, 0.9)
    L.pose(120, -0.3, 0.5)
    L.pose(200, 0, -0.5)
    out.append(L)

    # 9: walls and blocks together, a hop and mud.
    L = Level("Gauntlet", 250)
    L.walls(2.0, 30, 30)
    L.block(-1.0, 45, w=1.0)
    L.put("JumpPad", 0, 75)
    for i, z in enumerate(range(90, 230, 14)):
        L.block([0, 1.8, -1.8][i % 3], z)
    L.put("SlowZone", 0, 160)
    L.coins(-1.8, 100)
    L.coins(1.8, 200)
    L.pose(40, 0, 0.6)
    L.pose(110, 0, -0.7)
    L.pose(190, 0.4, 0.4)
    out.append(L)

    # 10: everything, and the camera stays behind at the end.
    L = Level("Finale", 260)
    L.put("ZoomGate", 0, 15)
    for i, z in enumerate(range(35, 240, 15)):
        k = i % 5
        if k == 0:
            L.block(0, z)
        elif k == 1:
            L.mover(-1.5, z, swing=0.6, period=1.5)
        elif k == 2:
            L.put("GarbagePack", 1.6, z)
        elif k == 3:
            L.block(1.8, z)
        else:
            L.block(-1.8, z)
    L.coins(-1.8, 78)
    L.coins(0, 148)
    L.put("SlowZone", 0, 120)
    L.put("JumpPad", 0, 200)
    L.put("Arch", 0, 170)
    # Before the finish (260; the runner halts at 259.5), so the camera watches the last
    # stretch from behind.
    L.put("CameraStop", 0, 248)
    L.pose(50, 0, 0.8)
    L.pose(100, 0, -0.8)
    L.pose(160, 0.4, 0.5)
    L.pose(220, 0, 0.9)
    out.append(L)
    return out


def write(path, data):
    # Long lists of small records (the scenery's pieces) one record a line, so the files stay
    # short and a diff shows which piece changed.
    compact = []

    def mark(value):
        if isinstance(value, dict):
            return {k: (mark_list(v) if k == "_pieces" else mark(v)) for k, v in value.items()}
        if isinstance(value, list):
            return [mark(v) for v in value]
        return value

    def mark_list(items):
        compact.append(items)
        return f"@@compact{len(compact) - 1}@@"

    text = json.dumps(mark(data), indent=2)
    lines = []
    for line in text.split("\n"):
        for i, items in enumerate(compact):
            tag = f'"@@compact{i}@@"'
            if tag in line:
                pad = " " * (len(line) - len(line.lstrip()) + 2)
                body = ",\n".join(pad + json.dumps(item) for item in items)
                line = line.replace(tag, "[\n" + body + "\n" + pad[:-2] + "]" if items else "[]")
        lines.append(line)
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    for name, prefab in PREFABS.items():
        write(os.path.join(CONTENT, "prefabs", name + ".json"), prefab)
    scenes = []
    named = [(f"Tutorial{i}", t) for i, t in enumerate(tutorials(), start=1)]
    named += [(f"Level{i}", level) for i, level in enumerate(levels(), start=3)]
    # Levels 1 (Meadow) and 2 (Desert) are hand-made; from level 3 on the palettes follow in
    # turn, never the one of the level before.
    for i, (name, level) in enumerate(named[2:]):
        level.palette = PALETTE_ORDER[(i + 1) % len(PALETTE_ORDER)]
    named[1][1].palette = "City"  # the second tutorial, after the first's meadow
    for name, level in named:
        rel = f"scenes/{name}.json"
        write(os.path.join(CONTENT, rel), level.scene())
        scenes.append(rel)
    # The build list is edited by hand (the project file holds more than scenes); say
    # what it lacks.
    with open(os.path.join(CONTENT, "project.json")) as f:
        listed = json.load(f)["scenes"]
    for rel in scenes:
        if rel not in listed:
            print(f"add {rel} to the build list in project.json", file=sys.stderr)

if __name__ == "__main__":
    main()
