// The floating car display on the real car templates: bars following health and boost, the
// name, popped score numbers going back to their pool, facing the camera; and on a second peer
// the copy of another player's car, which never shows a boost bar.
#include <gtest/gtest.h>

#include <set>

#include "app/PlayerPrefKeys.h"
#include "car/CarHealth.h"
#include "car/CarScorer.h"
#include "car/CarTestWorld.h"
#include "carnet/CarNetFixture.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "presentation/CarDisplayController.h"
#include "presentation/NumberPopUpAnimation.h"
#include "uikit/pool/ObjectPool.h"

using namespace vx::engine;
using namespace Vexbrum;

namespace {
// Checks the floating display on a car: bars and name, pooled score numbers, turning with the
// camera, and what a second peer sees of another player's car. DisplayOf finds the display under
// the car's "Display" child, which must exist, and reads the widgets afresh on each call. The car
// tests therefore act on the car's own components, let frames pass where needed and read again, so
// the events between car and display are tested too. The last test drives the number template
// through a pool without a car.
struct DisplayOf {
    GameObject* car;
    CarDisplayController* display;
    explicit DisplayOf(GameObject* c)
        : car(c), display(c->transform().Find("Display")->gameObject().GetComponent<CarDisplayController>()) {}
    float Health() const { return display->healthFillImage->fillAmount; }
    float Boost() const { return display->boostFillImage->fillAmount; }
    bool BoostShown() const { return display->boostUIGO->activeInHierarchy(); }
    std::string Name() const { return display->playerName->text; }
    vx::uikit::ObjectPool& Pool() const { return *display->GetComponent<vx::uikit::ObjectPool>(); }
    std::vector<std::string> Numbers() const {
        std::vector<std::string> out;
        // Inactive children are passed over, so numbers handed back to the pool do not count as
        // shown.
        for (Transform* c : display->transform().children())
            if (c->gameObject().activeSelf() && c->GetName() == "NumberPopUp")
                out.push_back(c->gameObject().GetComponent<Text>()->text);
        return out;
    }
};
}  // namespace

TEST(CarDisplay, BarsAndNameFollowTheLocalCarsEvents) {
    vx::test::CarTestWorld t;
    t.LoadArena();
    // Set before the spawn, because the name is read right after it with no frame between. The
    // letters outside ASCII must come through unchanged.
    Prefs::SetString(PlayerPrefKeys::NicknameInputFieldPreferenceKey, "Zoë Ørn");
    DisplayOf d(t.SpawnFree("brumhauler", {0, 0.6f, 0}, 0));
    EXPECT_EQ(d.Name(), "Zoë Ørn");
    EXPECT_FLOAT_EQ(d.Health(), 1) << "initialised full";
    EXPECT_TRUE(d.BoostShown()) << "the local car reports its charge when it starts";
    EXPECT_FLOAT_EQ(d.Boost(), 1);

    auto* health = d.car->GetComponent<CarHealth>();
    const float max = health->initialValue;  // 220
    health->ReduceHealth(max / 4);
    EXPECT_FLOAT_EQ(d.Health(), 0.75f) << "predicted at once";
    // The hit is first predicted and then applied. If both took health away, 220 would drop by 55
    // twice and the bar would read 0.5 instead of 0.75.
    t.world.RunFrames(2);
    EXPECT_FLOAT_EQ(d.Health(), 0.75f) << "and applied";
    health->AddHealth(1000);
    EXPECT_FLOAT_EQ(d.Health(), 1) << "healing stops at the maximum";

    auto* move = d.car->GetComponent<CarMovement>();
    move->Boost();
    // Starting a boost spends the whole charge at once, so half the maximum added afterwards reads
    // exactly 0.5.
    EXPECT_FLOAT_EQ(d.Boost(), 0);
    move->AddBoostCharge(move->maxBoostCharge / 2);
    EXPECT_FLOAT_EQ(d.Boost(), 0.5f);

    // The bar's fraction at the edges, and for a maximum that makes none.
    const struct {
        float current, max, fill;
    } rows[] = {{0, 100, 0}, {100, 100, 1}, {50, 100, 0.5f}, {150, 100, 1}, {-5, 100, 0}, {30, 0, 0}, {30, -1, 0}};
    for (const auto& r : rows) {
        // Calls the handler directly to reach values that play would hardly give. The fill is
        // clamped, so 150 of 100 is 1 and -5 is 0, but a maximum of 0 needs its own check:
        // clamping 30 / 0 would give a full bar.
        d.display->OnHealthChanged(r.current, r.max);
        EXPECT_FLOAT_EQ(d.Health(), r.fill) << r.current << " of " << r.max;
    }
}

TEST(CarDisplay, ScoresPopNumbersThatEachGoBackAfterTheirOwnDelay) {
    vx::test::CarTestWorld t;
    t.LoadArena();
    DisplayOf d(t.SpawnFree("brumix13", {0, 0.6f, 0}, 0));
    auto* scorer = d.car->GetComponent<CarScorer>();
    const int before = d.Pool().CreatedCount();  // preloaded copies
    // The number popped is the first argument; the second does not appear on the display.
    scorer->AddPoints(100, 20);
    t.Seconds(0.3);
    scorer->AddPoints(500, 100);
    auto numbers = d.Numbers();
    // Sorted so that the order of the children does not matter.
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<std::string>{"100", "500"}));
    EXPECT_EQ(d.Pool().CreatedCount(), before) << "the preloaded copies served both";

    // Spawned at the template's spawn position, turned with the display.
    for (Transform* c : d.display->transform().children())
        if (c->GetName() == "NumberPopUp" && c->gameObject().activeSelf()) {
            EXPECT_EQ(c->rotation(), d.display->transform().rotation());
        }

    // The second number is now 0.75 s old and still up while the first, at 1.05 s, is gone.
    // Another 0.3 s brings the second to 1.05 s, so each runs on its own clock.
    t.Seconds(0.75);  // 1.05 s after the first
    EXPECT_EQ(d.Numbers(), (std::vector<std::string>{"500"}));
    t.Seconds(0.3);
    EXPECT_TRUE(d.Numbers().empty());
    // The numbers must be back in the pool, not merely hidden, or it would have to create more as
    // points are scored.
    EXPECT_EQ(d.Pool().SpawnedCount(), 0);
}

TEST(CarDisplay, FacesTheWayTheCameraLooks) {
    vx::test::CarTestWorld t;
    t.LoadArena();
    GameObject* rig = t.world.Instantiate("CameraRig");
    // The camera looks along 130 degrees and the car along 40, so a display that simply kept its
    // car's heading would fail.
    rig->transform().SetRotation(math::Euler(0, 130, 0));
    DisplayOf d(t.SpawnFree("skidlet", {3, 0.6f, 3}, 40));
    t.world.RunFrames(2);
    const Transform& cam = rig->transform().Find("Pivot/MainCamera")->gameObject().transform();
    EXPECT_EQ(d.display->CameraTransform(), &cam);
    const Transform& disp = d.display->transform();
    // The dot product of two unit vectors is 1 when they point the same way. Forward alone would
    // leave roll open, so up is compared as well.
    EXPECT_NEAR(glm::dot(disp.forward(), cam.forward()), 1, 1e-4);
    EXPECT_NEAR(glm::dot(disp.up(), cam.up()), 1, 1e-4);
}

class CarDisplayNet : public vx::test::CarNet {};

TEST_F(CarDisplayNet, AnotherPlayersCarShowsNameAndHealthButNoBoostBar) {
    using vx::test::NetPeer;
    Prefs::SetString(PlayerPrefKeys::NicknameInputFieldPreferenceKey, "Ana");
    NetPeer& a = Join("Ana");
    NetPeer& b = Join("Bo");
    const int32_t id = Spawn(a, {0, 0.6f, 0}, 0);
    // Waits until the car has arrived with full health on both peers, since the lookups by id
    // below need it there. Each peer holds its own object for the same id.
    ASSERT_TRUE(Until([&] { return HealthEverywhere(id, vx::test::kFullHealth); }));
    For(0.1);
    a.Do([&] {
        DisplayOf d(CarOf(a, id));
        EXPECT_TRUE(d.BoostShown());
        EXPECT_EQ(d.Name(), "Ana");
    });
    b.Do([&] {
        DisplayOf d(CarOf(b, id));
        EXPECT_FALSE(d.BoostShown()) << "a copy has no movement, so no boost value ever comes";
        EXPECT_EQ(d.Name(), "Ana");
        EXPECT_FLOAT_EQ(d.Health(), 1);
    });
    // The owner takes the damage and the other peer's bar is read, so the value has to cross the
    // network before it can show as 0.5.
    a.Do([&] { Health(a, id)->ReduceHealth(vx::test::kFullHealth / 2); });
    ASSERT_TRUE(Until([&] { return HealthEverywhere(id, vx::test::kFullHealth / 2); }));
    b.Do([&] { EXPECT_FLOAT_EQ(DisplayOf(CarOf(b, id)).Health(), 0.5f); });
}

TEST(NumberPopUp, EachHandOutPicksOneOfItsClipsAndTheNumberRisesAndFades) {
    vx::test::CarTestWorld t;
    auto* pool = t.world.CreateGameObject("Numbers")->AddComponent<vx::uikit::ObjectPool>();
    auto tpl = Resources::LoadTemplate("NumberPopUp");
    std::set<int> picked;
    GameObject* n = nullptr;
    // With three equally likely clips, the chance that 60 picks miss one is about 3 * (2/3)^60,
    // below one in a billion.
    for (int i = 0; i < 60; ++i) {
        n = pool->SpawnLocal(tpl, &pool->transform(), {0, 50, 0}, math::Identity());
        auto* anim = n->GetComponent<NumberPopUpAnimation>();
        ASSERT_GE(anim->index, 0);
        ASSERT_LT(anim->index, static_cast<int>(anim->clips.size()));
        picked.insert(anim->index);
        pool->Despawn(n);
    }
    EXPECT_EQ(picked.size(), 3u) << "every clip comes up";
    // Each number goes back before the next is asked for, so a single object serves all 60 and the
    // clip must be picked on hand-out, not on creation.
    EXPECT_EQ(pool->CreatedCount(), 1);

    n = pool->SpawnLocal(tpl, &pool->transform(), {0, 50, 0}, math::Identity());
    auto* anim = n->GetComponent<NumberPopUpAnimation>();
    auto* text = n->GetComponent<Text>();
    auto* rect = n->GetComponent<RectTransform>();
    // Read after the hand-out, because that is what sets the index.
    const PopUpClip& clip = anim->clips[static_cast<std::size_t>(anim->index)];
    EXPECT_FLOAT_EQ(text->color.a, 1);
    EXPECT_FLOAT_EQ(n->transform().localScale.x, clip.startScale);
    t.Seconds(clip.duration + 0.05);
    EXPECT_FALSE(anim->IsPlaying());
    EXPECT_NEAR(text->color.a, 0, 1e-4) << "faded out";
    // The position passed to SpawnLocal is the start of the rise: 50 plus the clip's own move.
    EXPECT_NEAR(rect->anchoredPosition.y, 50 + clip.move.y, 1e-3) << "risen from where it was handed out";
    EXPECT_FLOAT_EQ(n->transform().localScale.x, clip.endScale);
    // Handed out again: back to full opacity at the new place.
    pool->Despawn(n);
    // The pool has created one object, so this is the same one again and the text and rect
    // pointers taken earlier still belong to it. No frame runs before the checks, so the hand-out
    // itself must undo the fade and the old position.
    n = pool->SpawnLocal(tpl, &pool->transform(), {10, 20, 0}, math::Identity());
    EXPECT_FLOAT_EQ(text->color.a, 1);
    EXPECT_NEAR(rect->anchoredPosition.x, 10, 1e-4);
}
