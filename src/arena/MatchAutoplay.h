#pragma once
// MatchAutoplay: the built-in player of --autoplay in the match. It plays as a person would,
// through touches on the same input path the car reads (CarInput): one finger steers towards
// a target by dragging sideways, another swipes up to boost when the charge is full and the
// target lies ahead. The target is the nearest other car, or a pickup it wants more: health
// when its car is hurt, boost charge when the charge is not full and the pickup is nearer than
// the cars, points when no car is close; it never drives for a bomb, nor for a car still in its
// garage. A car that stands still
// outside its garage turns hard away for a moment, and so does a car that keeps pressing
// against another car below its ram speed (a ram hurts only as a contact begins, so pushing on
// never would): it comes round again with a run-up. When its car has died it waits for the
// result screen, takes the rewarded video, then goes back to the lobby. Without --autoplay it
// does nothing.

#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"

namespace vx::engine {
class ScriptedInput;
struct Collision;
}

namespace Vexbrum {

class GameManager;

class MatchAutoplay : public vx::engine::Component {
    VX_TYPE(MatchAutoplay, vx::engine::Component)
public:
    std::string videoButton = "Hud/ResultScreen/Panel/VideoButton";  // click targets
    std::string lobbyButton = "Hud/ResultScreen/Panel/LobbyButton";
    float decisionInterval = 0.2f;  // seconds of game time between two steering decisions
    float resultWait = 1.0f;        // seconds looking at the result screen before each press
    float videoTimeout = 15.0f;     // seconds to wait for the video before leaving anyway

    // Matches this process has played to their result screen and left (the lobby's autoplay
    // quits after one).
    static int FinishedMatches();

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    static void Describe(vx::engine::Describer<MatchAutoplay>& d);

private:
    static constexpr float kGarageRadius = 3.0f;  // metres around a garage's centre
    enum class Phase { Driving, WaitingForResult, WatchingVideo, Leaving };
    void Drive(vx::engine::GameObject& car);
    bool InGarage(const vx::engine::Vector3& p) const;
    bool ChooseTarget(vx::engine::GameObject& car, vx::engine::Vector3& target, bool& isCar);
    void HearContacts(vx::engine::GameObject& car);
    void StopHearingContacts();
    void OnCarContactEnter(const vx::engine::Collision& c);
    void OnCarContactExit(const vx::engine::Collision& c);
    void Steer(vx::engine::GameObject& car, float bearing);
    void TurnAwayWhenStuck(vx::engine::GameObject& car, bool stuck, double seconds, double& since, double now,
                           float& bearing);
    void SwipeUp();
    void Click(const std::string& path);
    vx::engine::Vector2 FingerAt(float fractionX, float fractionY) const;

    vx::engine::Ref<GameManager> manager_;
    std::shared_ptr<vx::engine::ScriptedInput> input_;
    bool active_ = false;
    Phase phase_ = Phase::Driving;
    double nextDecision_ = 0;
    double phaseSince_ = 0;
    double stillSince_ = -1;
    double pressingSince_ = -1;
    vx::engine::Ref<vx::engine::GameObject> heardCar_;
    int carsTouching_ = 0;
    double escapeUntil_ = 0;
    float escapeBearing_ = 0;
    bool steering_ = false;
    double nextBoostAt_ = 0;
    int steerFinger_ = 10;
    int boostFinger_ = 20;
    std::string coinsBeforeVideo_;
};

}  // namespace Vexbrum
