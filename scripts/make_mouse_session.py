#!/usr/bin/env python3
# Writes scripts/mouse-session.json: a whole session played with the mouse alone, as a
# desktop player plays it. In the lobby it clicks the nickname field, types a name and
# presses Play; in the match it drags sideways to steer (left and right in turn) and swipes
# up to boost, over and over, until the car is destroyed and the result screen shows.
# Screenshots of each step land in docs/. Run it again after changing the timings below.
import json
import os

LOBBY_SHOT = 1.9
STEER_FROM = 9.0   # game seconds: the car has left its garage by then
CYCLE = 3.0        # one steering drag, then one swipe up, every CYCLE seconds
UNTIL = 400.0      # the result screen ends the run long before this
Y_STEER = 520      # logical screen heights of the presses: clear of every button
Y_SWIPE = 400

steps = [
    {"at": 1.0, "press": "Lobby/Canvas/NicknameField"},
    {"at": 1.05, "release": True},
    {"at": 1.3, "text": "Zoë"},
    {"at": 1.4, "key": "Return"},
    {"at": LOBBY_SHOT, "screenshot": "docs/session-1-lobby.png"},
    {"at": 2.2, "press": "Lobby/Canvas/PlayButton"},
    {"at": 2.25, "release": True},
]
t, k = STEER_FROM, 0
while t < UNTIL:
    side = 1 if k % 2 == 0 else -1
    steps += [
        {"at": round(t, 2), "press": [640, Y_STEER]},
        {"at": round(t + 0.05, 2), "move": [640 + side * 300, Y_STEER], "over": 0.6},
        {"at": round(t + 1.6, 2), "release": True},
        {"at": round(t + 2.0, 2), "press": [640, Y_SWIPE]},
        {"at": round(t + 2.05, 2), "move": [640, Y_SWIPE + 280], "over": 0.3},
        {"at": round(t + 2.45, 2), "release": True},
    ]
    if k == 0:
        steps.insert(len(steps) - 3, {"at": round(t + 1.5, 2), "screenshot": "docs/session-2-steer.png"})
        steps.append({"at": round(t + 2.7, 2), "screenshot": "docs/session-3-boost.png"})
    t += CYCLE
    k += 1

steps.sort(key=lambda s: s["at"])  # stable: steps at the same time keep their order
out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "mouse-session.json")
with open(out, "w", encoding="utf-8") as f:
    f.write("[\n" + ",\n".join("  " + json.dumps(s, ensure_ascii=False) for s in steps) + "\n]\n")
print(out, len(steps), "steps")
