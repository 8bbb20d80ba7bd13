#!/usr/bin/env python3
"""Writes assets/scenes/Game.json, the arena, from the layout below: floor, walls, obstacles,
the 8 garages, the pickups, the match objects and the match interface. Edit the layout here and
run it again; the JSON is what the game loads."""
import json
import os

HALF = 24.0          # inner half size of the arena floor, metres (walls stand just outside)
WALL_H = 2.0
GARAGE_DEPTH = 5.0   # garage floor 4 x 5, open towards the arena centre
CAR_MASK = 2048      # layer 11 Player
# Layers by number (assets/layers.json names them), so the scene loads wherever the names are not.
GROUND, WALL, GARAGE, INTERACTABLE, INTERACTABLE_TRIGGER = 8, 9, 10, 12, 13


def obj(name, children=None, components=None, **kw):
    o = {"name": name}
    o.update(kw)
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def box(size, **kw):
    c = {"type": "BoxCollider", "size": list(size)}
    c.update(kw)
    return c


def rect(amin, amax, pos, size, pivot=None):
    r = {"type": "RectTransform", "anchorMin": list(amin), "anchorMax": list(amax),
         "anchoredPosition": list(pos), "sizeDelta": list(size)}
    if pivot:
        r["pivot"] = list(pivot)
    return r


def text(t, size=24, color=(1, 1, 1, 1), align=None):
    c = {"type": "Text", "text": t, "fontSize": size, "color": list(color)}
    if align is not None:
        c["alignment"] = align
    return c


def arena():
    walls = []
    span = 2 * HALF + 2
    for name, pos, size in [("WallNorth", (0, 1, HALF + 0.5), (span, WALL_H, 1)),
                            ("WallSouth", (0, 1, -HALF - 0.5), (span, WALL_H, 1)),
                            ("WallEast", (HALF + 0.5, 1, 0), (1, WALL_H, span)),
                            ("WallWest", (-HALF - 0.5, 1, 0), (1, WALL_H, span))]:
        walls.append(obj(name, layer=WALL, position=list(pos), components=[box(size)]))
    # Four low blocks around the middle: cover to turn behind, never on a garage's way out.
    obstacles = []
    for i, (x, z) in enumerate([(-9, -9), (9, -9), (-9, 9), (9, 9)]):
        obstacles.append(obj(f"Block{i + 1}", layer=WALL, position=[x, 0.75, z], components=[box((3, 1.5, 3))]))
    nav = {"type": "NavMeshSettings", "agentRadius": 0.9, "walkableLayers": ["Ground", "Garage"],
           "ignoredLayers": ["Player", "Interactable", "InteractableTrigger"]}
    return obj("Arena", components=[nav], children=[
        obj("Floor", layer=GROUND, position=[0, -0.5, 0], components=[box((2 * HALF + 2, 1, 2 * HALF + 2), friction=0.6)]),
        obj("Walls", children=walls),
        obj("Obstacles", children=obstacles),
    ])


def garages():
    out = []
    c = HALF - GARAGE_DEPTH / 2  # garage centre: its back against the wall
    places = [((-10, c), 180), ((10, c), 180), ((-10, -c), 0), ((10, -c), 0),
              ((c, -10), 270), ((c, 10), 270), ((-c, -10), 90), ((-c, 10), 90)]
    for i, ((x, z), heading) in enumerate(places):
        out.append(obj(f"Garage{i + 1}", layer=GARAGE, position=[x, 0, z], rotation=[0, heading, 0], children=[
            obj("Floor", layer=GARAGE, position=[0, 0.05, 0], components=[box((4.0, 0.1, 5.0))]),
            obj("Back", layer=GARAGE, position=[0, 1, -2.35], components=[box((4.0, 2, 0.3))]),
            obj("Left", layer=GARAGE, position=[-2.15, 1, 0], components=[box((0.3, 2, 5.0))]),
            obj("Right", layer=GARAGE, position=[2.15, 1, 0], components=[box((0.3, 2, 5.0))]),
            obj("SpawnPoint", position=[0, 0.15, -0.5]),
        ]))
    return obj("Garages", children=out)


# Pickups: scene views 100.. (room-owned, controlled by the master).
PICKUPS = [
    # name, kind ("consumable" trigger | "crate" solid), position, effect, respawn seconds
    ("HealthPack1", "consumable", (0, 0.75, 0), {"type": "InteractableHealthChargeEffect", "health": 50}, 12),
    ("HealthPack2", "consumable", (-16, 0.75, 0), {"type": "InteractableHealthChargeEffect", "health": 35}, 15),
    ("BoostCell1", "consumable", (16, 0.75, 0), {"type": "InteractableBoostChargeEffect", "boostCharge": 100}, 10),
    ("BoostCell2", "consumable", (0, 0.75, -16), {"type": "InteractableBoostChargeEffect", "boostCharge": 50}, 8),
    ("Coins1", "consumable", (0, 0.75, 16), {"type": "InteractablePointsEffect", "fixedPoints": False,
                                             "minimumRandomPoints": 50, "maximumRandomPoints": 151}, 8),
    ("Coins2", "consumable", (-5, 0.75, -5), {"type": "InteractablePointsEffect", "fixedPoints": True, "points": 75}, 8),
    ("BombCrate1", "crate", (5, 0.5, -5), {"type": "InteractableBombEffect", "damage": 30}, 10),
    ("BombCrate2", "crate", (-5, 0.5, 5), {"type": "InteractableBombEffect", "damage": 30}, 10),
    ("PointsCrate", "crate", (5, 0.5, 5), {"type": "InteractablePointsEffect", "fixedPoints": True, "points": 150}, 12),
    ("RepairCrate", "crate", (16, 0.5, -16), {"type": "InteractableHealthChargeEffect", "health": 40}, 15),
    ("ChargeCrate", "crate", (-16, 0.5, 16), {"type": "InteractableBoostChargeEffect", "boostCharge": 60}, 12),
]


def pickup(i, name, kind, pos, effect, respawn):
    comps = [{"type": "NetworkView", "viewId": 100 + i}]
    if kind == "consumable":
        comps += [{"type": "Rigidbody", "isKinematic": True, "useGravity": False},
                  {"type": "SphereCollider", "radius": 0.75, "isTrigger": True},
                  {"type": "InteractableContact", "playerLayer": CAR_MASK},
                  {"type": "Destructable"}, {"type": "Respawnable", "respawnTime": respawn}, effect,
                  {"type": "ConsumableObject", "rendererGOs": [f"Pickups/{name}/Model"]},
                  {"type": "TweenAnimation", "id": "1", "animationType": "LocalMove", "target": f"Pickups/{name}/Model",
                   "endValue": [0, 0.3, 0], "relative": True, "duration": 0.8, "ease": "InOutSine", "loops": -1,
                   "loopType": "Yoyo", "autoPlay": True}]
        layer = INTERACTABLE_TRIGGER
    else:
        comps += [{"type": "Rigidbody", "mass": 0.5, "drag": 0.5, "angularDrag": 1},
                  box((1, 1, 1), friction=0.5),
                  {"type": "InteractableContact", "playerLayer": CAR_MASK},
                  {"type": "Destructable"}, {"type": "Respawnable", "respawnTime": respawn}, effect,
                  {"type": "InteractableObject"},
                  {"type": "TweenAnimation", "id": "1", "animationType": "PunchScale", "target": f"Pickups/{name}/Model",
                   "endValue": [0.3, 0.3, 0.3], "duration": 0.4}]
        layer = INTERACTABLE
    return obj(name, layer=layer, position=list(pos), components=comps, children=[obj("Model")])


def hud():
    rows = []
    for i in range(8):
        rows.append(obj(f"Row{i + 1}", active=False, components=[
            rect((0, 1), (1, 1), (0, -28 * i), (0, 26), pivot=(0.5, 1)),
            {"type": "ScoreBoardInfo", "playerName": f"Hud/Scoreboard/Rows/Row{i + 1}/Name",
             "playerScore": f"Hud/Scoreboard/Rows/Row{i + 1}/Score"}], children=[
            obj("Name", components=[rect((0, 0), (0.7, 1), (0, 0), (0, 0)), text("", 20, align=0)]),
            obj("Score", components=[rect((0.7, 0), (1, 1), (0, 0), (0, 0)), text("0", 20, align=2)]),
        ]))
    scoreboard = obj("Scoreboard", components=[
        rect((1, 1), (1, 1), (-150, -70), (280, 240), pivot=(0.5, 1)),
        {"type": "ScoreBoardController", "rowHeight": 28,
         "scoreBoardInfos": [f"Hud/Scoreboard/Rows/Row{i + 1}" for i in range(8)]}], children=[
        obj("Title", components=[rect((0, 1), (1, 1), (0, 14), (0, 26)), text("Scoreboard", 20, (1, 0.85, 0.3, 1))]),
        obj("Rows", components=[rect((0, 0), (1, 1), (0, -16), (0, -16))], children=rows),
    ])
    display = obj("MatchDisplay", components=[
        rect((0, 1), (0, 1), (130, -50), (240, 80)),
        {"type": "GameDisplayController", "scoreDisplay": "Hud/MatchDisplay/Score", "coinDisplay": "Hud/MatchDisplay/Coins"}],
        children=[
            obj("ScoreLabel", components=[rect((0, 0.5), (0.45, 1), (0, 0), (0, 0)), text("Score", 20)]),
            obj("Score", components=[rect((0.45, 0.5), (1, 1), (0, 0), (0, 0)), text("0", 24)]),
            obj("CoinsLabel", components=[rect((0, 0), (0.45, 0.5), (0, 0), (0, 0)), text("Coins", 20, (1, 0.85, 0.3, 1))]),
            obj("Coins", components=[rect((0.45, 0), (1, 0.5), (0, 0), (0, 0)), text("0", 24, (1, 0.85, 0.3, 1))]),
        ])

    def button(name, label, method, y, color):
        return obj(name, components=[
            rect((0.5, 0.5), (0.5, 0.5), (0, y), (380, 70)), {"type": "Image", "color": list(color)},
            {"type": "Button", "onClick": [{"target": "GameManager", "component": "GameManager", "method": method}]}],
            children=[obj("Label", components=[rect((0, 0), (1, 1), (0, 0), (0, 0)), text(label, 26)])])

    panel = obj("Panel", active=False, components=[
        rect((0, 0), (1, 1), (0, 0), (0, 0)), {"type": "Image", "color": [0, 0, 0, 0.7]}], children=[
        obj("Title", components=[rect((0.5, 0.5), (0.5, 0.5), (0, 190), (500, 60)), text("Destroyed!", 40, (1, 0.4, 0.3, 1))]),
        obj("FinalScore", components=[rect((0.5, 0.5), (0.5, 0.5), (0, 120), (500, 50)), text("", 30)]),
        obj("TopScore", components=[rect((0.5, 0.5), (0.5, 0.5), (0, 70), (500, 50)), text("", 30)]),
        obj("CoinsLabel", components=[rect((0.5, 0.5), (0.5, 0.5), (-60, 20), (200, 50)), text("Coins", 30, (1, 0.85, 0.3, 1))]),
        obj("Coins", components=[rect((0.5, 0.5), (0.5, 0.5), (60, 20), (200, 50)), text("", 30, (1, 0.85, 0.3, 1))]),
        button("VideoButton", "Watch a video: double coins", "ShowRewardedAds", -60, (0.2, 0.5, 0.9, 1)),
        button("LobbyButton", "Back to the lobby", "LeaveRoom", -150, (0.2, 0.7, 0.3, 1)),
    ])
    result = obj("ResultScreen", components=[
        rect((0, 0), (1, 1), (0, 0), (0, 0)),
        {"type": "ResultScreenPopUpController", "finalScoreDisplay": "Hud/ResultScreen/Panel/FinalScore",
         "topScoreDisplay": "Hud/ResultScreen/Panel/TopScore", "coinsDisplay": "Hud/ResultScreen/Panel/Coins",
         "finalScoreLabel": "Score", "topScoreLabel": "Best", "resultScreenGO": "Hud/ResultScreen/Panel"}],
        children=[panel])
    return obj("Hud", components=[{"type": "Canvas", "sortingOrder": 5}, rect((0, 0), (1, 1), (0, 0), (0, 0))],
               children=[display, scoreboard, result])


def manager():
    cars = ["brumix13", "vexspark", "brumhauler", "skidlet"]
    bind = lambda target, comp, method: [{"target": target, "component": comp, "method": method}]
    return obj("GameManager", components=[
        {"type": "NetworkView", "viewId": 1},
        {"type": "Spawner", "spawnLocations": [f"Garages/Garage{i + 1}" for i in range(8)],
         "spawnObjects": [{"ID": c, "carTemplate": {"template": c}} for c in cars]},
        {"type": "GameManager", "carSpawner": "GameManager", "aiNamesAsset": {"asset": "AINames"},
         "notificationTemplate": {"template": "NotificationDialog"},
         "gameBufferTime": 3, "aiSpawnCheckFrequency": 5, "minimumPlayerCountNeeded": 2,
         "onUpdatePlayerScore": bind("Hud/MatchDisplay", "GameDisplayController", "UpdateScore"),
         "onUpdatePlayerCoins": bind("Hud/MatchDisplay", "GameDisplayController", "UpdateCoins"),
         "onShowResultScreen": bind("Hud/ResultScreen", "ResultScreenPopUpController", "OnShowResultScreen"),
         "onScoreboardAddPlayer": bind("Hud/Scoreboard", "ScoreBoardController", "AddPlayer"),
         "onScoreboardUpdateScore": bind("Hud/Scoreboard", "ScoreBoardController", "UpdatePlayerScore"),
         "onScoreboardRemovePlayer": bind("Hud/Scoreboard", "ScoreBoardController", "RemovePlayer")},
        {"type": "MatchReport", "resultScreen": "Hud/ResultScreen", "scoreboard": "Hud/Scoreboard"},
        {"type": "MatchAutoplay", "videoButton": "Hud/ResultScreen/Panel/VideoButton",
         "lobbyButton": "Hud/ResultScreen/Panel/LobbyButton"},
    ])


def room_hud(existing):
    return existing


def main():
    root = os.path.join(os.path.dirname(__file__), "..")
    path = os.path.join(root, "assets", "scenes", "Game.json")
    old = json.load(open(path))
    made = [arena(), garages(), obj("Pickups", children=[pickup(i, *p) for i, p in enumerate(PICKUPS)]), manager(), hud()]
    # Objects others added to the scene (room list, camera rig, music...) stay as they are.
    names = {o["name"] for o in made}
    keep = [o for o in old["objects"] if o.get("name") not in names]
    if not any(o.get("template") == "CameraRig" for o in keep):
        keep.append({"template": "CameraRig"})
    scene = {"name": "Game", "objects": made + keep}
    with open(path, "w") as f:
        json.dump(scene, f, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
