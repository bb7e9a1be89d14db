"""Writes the kit gallery scenes: every piece of art/kit_pieces.txt in rows, fronts to the
camera, once under the harbour's late-afternoon light and once under the mountain pass's
cold morning haze, with a soldier standing on his blob shadow for scale.

  python3 art/kit_gallery.py        writes content/scenes/Kit Gallery Harbour.json
                                    and content/scenes/Kit Gallery Mountain.json

A test takes screenshots of both (tests/game/art), the benchmark times them."""

import json
import os

from kit_sizes import nominal_sizes

HERE = os.path.dirname(os.path.abspath(__file__))
SCENES = os.path.join(os.path.dirname(HERE), "content", "scenes")

# Rows from the camera outwards: small props, harbour pieces, the pass, then the tall ones.
ROWS = [
    (8, ["laser_emitter", "intel_case", "crate_1m", "barrel", "sandbags_2m", "crate_stack", "lift_platform",
         "lamp_post", "fence_4m", "wall_4m", "wall_window_4m", "wall_door_4m"]),
    (20, ["container_6m", "container_12m", "stairs_3m", "ramp", "barrier_boom", "road_10m", "quay_10m"]),
    (36, ["bush", "rock_large", "rubble_pile", "pine_tree", "cliff_wall", "bridge_10m", "snow_ground_10m",
          "tower_watch"]),
    (52, ["building_small", "warehouse", "building_tall", "crane", "bunker", "hut_wood"]),
]
GAP = 1.2

LIGHTS = {
    "Harbour": {
        "ambientColor": [0.34, 0.38, 0.48, 1], "skyColor": [0.33, 0.52, 0.80, 1],
        "skyHorizonColor": [0.86, 0.78, 0.66, 1], "fog": True, "fogColor": [0.86, 0.78, 0.66, 1],
        "fogDensity": 0.007, "sunColor": [1.0, 0.86, 0.66, 1], "sunIntensity": 0.95, "sunElevation": 28,
        "sunAzimuth": 235,
    },
    "Mountain": {
        "ambientColor": [0.46, 0.50, 0.60, 1], "skyColor": [0.50, 0.62, 0.78, 1],
        "skyHorizonColor": [0.80, 0.84, 0.90, 1], "fog": True, "fogColor": [0.80, 0.84, 0.90, 1],
        "fogDensity": 0.011, "sunColor": [0.92, 0.94, 1.0, 1], "sunIntensity": 0.7, "sunElevation": 38,
        "sunAzimuth": 140,
    },
}
GROUND = {"Harbour": [0.52, 0.5, 0.46, 1], "Mountain": [0.86, 0.88, 0.92, 1]}


def piece(name, x, z):
    # Turned round: a piece faces +z, the camera looks along +z.
    return {"name": name, "position": [round(x, 3), 0, z], "rotation": [0, 180, 0],
            "components": [{"kind": "Model", "fields": {"asset": "kit/" + name}}]}


def scene(district):
    size = nominal_sizes()
    placed = [n for _, row in ROWS for n in row]
    missing = sorted(set(size) - set(placed) - {"water_50m"})
    assert not missing, "pieces left out of the gallery: %s" % missing
    objects = [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 16, -20], "rotation": [18, 0, 0],
         "components": [{"kind": "Camera", "fields": {"fieldOfView": 60, "farClip": 400}}]},
        {"name": "Render Settings", "components": [{"kind": "RenderSettings", "fields": LIGHTS[district]}]},
        {"name": "Ground", "position": [0, -0.02, 40], "scale": [14, 1, 12],
         "components": [{"kind": "MeshRenderer", "fields": {"mesh": "plane", "color": GROUND[district]}}]},
        {"name": "Water", "position": [-62, -0.01, 40],
         "components": [{"kind": "Model", "fields": {"asset": "kit/water_50m"}}]},
        {"name": "Soldier", "position": [-1.5, 0, 4.5], "rotation": [0, 200, 0],
         "components": [{"kind": "Model", "fields": {"asset": "enemy_rifleman", "clip": "idle"}},
                        {"kind": "BlobShadow", "fields": {"radius": 0.5, "opacity": 0.55}}]},
    ]
    for z, row in ROWS:
        width = sum(size[n][0] for n in row) + GAP * (len(row) - 1)
        x = -width / 2
        for n in row:
            w, _, d = size[n]
            objects.append(piece(n, x + w / 2, z + d / 2))
            x += w + GAP
    return {"objects": objects}


def main():
    for district in LIGHTS:
        path = os.path.join(SCENES, "Kit Gallery %s.json" % district)
        with open(path, "w") as f:
            json.dump(scene(district), f, indent=1)
            f.write("\n")
        print("wrote", path)


if __name__ == "__main__":
    main()
