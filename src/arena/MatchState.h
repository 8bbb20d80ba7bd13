#pragma once
// MatchState: what every peer of a room must agree on about the match once its traffic has
// settled, as JSON, so that the copies of several peers can be compared (the consistency soak,
// bench/match_soak, through `vexbrum --state-file`).
//
// Capture writes whether this peer is in a room and in its match (the arena loaded), then,
// for every networked object (view id other than 0) of the loaded scenes:
// its owner and controlling actor, a car's health, full health and death, a pickup's
// destruction and whether it is there to be taken. Then the room's players with their custom
// properties, the rows of the scoreboard, how many it has and how many ids found it full. Positions are left out: they are streamed, never
// meant to be equal at one instant. Objects removed from the room (a destroyed car) are gone
// from every copy, so a view that one peer has and another has not is a divergence.
//
// Settling (MatchStateWriter): the game's clock stops (time scale 0: no physics, no
// routines, no timers, so this peer starts nothing new), while the room layer keeps
// delivering what is on its way; once this peer's reliable traffic has stood still for
// `quietSeconds` of wall time, the state is written. A peer that is not in a room writes that
// it is not; one whose traffic never goes quiet within `maxSeconds` writes its state marked
// unsettled, so the reader can tell either from a good copy. The peer then stays in the room,
// its clock still stopped, until it is told to quit: leaving at once would be traffic for the
// peers that are still settling.

#include <chrono>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace vx::engine {
class World;
}

namespace Vexbrum {

namespace MatchState {
nlohmann::json Capture(vx::engine::World& world);
}

class MatchStateWriter {
public:
    explicit MatchStateWriter(std::string path, double quietSeconds = 2.0, double maxSeconds = 30.0)
        : path_(std::move(path)), quiet_(quietSeconds), max_(maxSeconds) {}

    // Stops the game's clock and starts watching the traffic.
    void Begin(vx::engine::World& world);
    bool Begun() const { return begun_; }
    // After each frame once begun: true in the frame that writes the state (or fails to: see
    // ok()); it is written once.
    bool Tick(vx::engine::World& world);
    bool Done() const { return done_; }
    bool ok() const { return ok_; }

private:
    using Clock = std::chrono::steady_clock;
    bool Write(vx::engine::World& world, bool settled, double waited);

    std::string path_;
    double quiet_;
    double max_;
    bool begun_ = false;
    bool done_ = false;
    bool ok_ = false;
    Clock::time_point began_{};
    Clock::time_point lastTraffic_{};
    std::uint64_t traffic_ = 0;
};

}  // namespace Vexbrum
