// Tab views: layout of the slider strip, slides and their edge cases, the folder switcher.
#include <gtest/gtest.h>

#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "shop/UIFolderTabViewContentController.h"
#include "shop/UISliderTabViewContentController.h"
#include "shop/UITabViewController.h"

using namespace vx::engine;
using namespace Vexbrum;

namespace {
// Builds canvas, viewport, container and pages for a switcher type given by the test. Build
// returns the switcher and leaves its viewport in the member, so a second call in one test
// replaces that pointer while the first tree stays in the world.
class TabViewTest : public ::testing::Test {
protected:
    // A viewport of 400 x 300 holding a container with three pages; the switcher is added by the test.
    template <class Switcher>
    Switcher* Build(int pages = 3, bool pagesStartHidden = false) {
        GameObject* canvas = world.CreateGameObject("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<RectTransform>();
        viewport = world.CreateGameObject("Viewport");
        viewport->transform().SetParent(&canvas->transform());
        auto* vr = viewport->AddComponent<RectTransform>();
        vr->sizeDelta = {400, 300};
        GameObject* container = world.CreateGameObject("Container");
        container->transform().SetParent(&viewport->transform());
        auto* cr = container->AddComponent<RectTransform>();
        // Anchored and pivoted at the left edge, the container at x = 0 shows page 0, and page i
        // comes into view at x = -400 * i.
        cr->anchorMin = cr->anchorMax = cr->pivot = {0, 0.5f};
        container->SetActive(false);  // fields first, then the switcher wakes
        auto* sw = container->AddComponent<Switcher>();
        for (int i = 0; i < pages; ++i) {
            GameObject* page = world.CreateGameObject("Page" + std::to_string(i));
            page->transform().SetParent(&container->transform());
            page->AddComponent<RectTransform>();
            if (pagesStartHidden) page->SetActive(false);
            sw->tabViews.emplace_back(page->AddComponent<UITabView>());
        }
        // The switcher wakes here with its list of pages already filled.
        container->SetActive(true);
        auto* ctl = viewport->AddComponent<UITabViewController>();
        // The controller gets its switcher before the first step, so the link is in place when
        // Start runs.
        ctl->contentController.Reset(sw);
        world.Step(dt);  // Start: the pages are sized
        return sw;
    }
    UITabView* Page(UITabViewContentController* sw, int i) { return sw->tabViews[static_cast<std::size_t>(i)].Get(); }
    const double dt = 1.0 / 60;
    GameObject* viewport = nullptr;
    World world;
};
}  // namespace

TEST_F(TabViewTest, TheSliderLaysPagesSideBySideInAStripOfTheViewportsSize) {
    auto* sw = Build<UISliderTabViewContentController>();
    // Three pages of 400 make 1200; the height stays that of the viewport.
    EXPECT_EQ(sw->ContainerRect()->size(), Vector2(1200, 300));
    EXPECT_EQ(sw->ContainerPosition(), Vector2(0, 0));
    // Page positions are measured from the strip's own left edge, so the check does not depend on
    // where the canvas puts the viewport.
    const Rect strip = sw->ContainerRect()->ScreenRect();
    for (int i = 0; i < 3; ++i) {
        const Rect r = Page(sw, i)->RectTransform()->ScreenRect();
        EXPECT_FLOAT_EQ(r.x - strip.x, 400.0f * i) << i;
        EXPECT_FLOAT_EQ(r.width, 400) << i;
        EXPECT_FLOAT_EQ(r.height, 300) << i;
        EXPECT_FLOAT_EQ(UISliderTabViewContentController::PageInset(*Page(sw, i)), 400.0f * i) << i;
    }
}

TEST_F(TabViewTest, ASlideEndsExactlyOnItsPageAndTheSamePageDoesNotRestartIt) {
    auto* sw = Build<UISliderTabViewContentController>();
    sw->sliderTransitionDuration = 0.25f;
    Page(sw, 2)->TabSelected();
    EXPECT_TRUE(sw->IsSliding());
    world.RunFrames(3);
    const float midway = sw->ContainerPosition().x;
    // Page 2 lies at -800. A position strictly between 0 and -800 shows that the strip is moving
    // and did not jump to its end.
    EXPECT_LT(midway, 0);
    EXPECT_GT(midway, -800);
    Page(sw, 2)->TabSelected();  // the page already chosen: the slide goes on undisturbed
    world.RunFrames(1);
    EXPECT_LT(sw->ContainerPosition().x, midway);
    world.RunUntil([&] { return !sw->IsSliding(); }, 1);
    // Compared exactly, so a slide that stops a fraction short or overshoots fails, as does one
    // still running when the wait gives up.
    EXPECT_EQ(sw->ContainerPosition(), Vector2(-800, 0));
    EXPECT_EQ(sw->currentSelectedTabView.Get(), Page(sw, 2));
}

TEST_F(TabViewTest, AnotherPageDuringASlideStartsFromThePositionReached) {
    auto* sw = Build<UISliderTabViewContentController>();
    sw->sliderTransitionDuration = 0.5f;
    Page(sw, 2)->TabSelected();
    world.RunFrames(6);
    // No frame runs between this reading and the check below, so any difference would come from
    // the selection itself.
    const float reached = sw->ContainerPosition().x;
    Page(sw, 1)->TabSelected();
    EXPECT_FLOAT_EQ(sw->ContainerPosition().x, reached) << "the new slide begins where the old one stopped";
    world.RunFrames(1);
    world.RunUntil([&] { return !sw->IsSliding(); }, 1);
    EXPECT_EQ(sw->ContainerPosition(), Vector2(-400, 0));
}

TEST_F(TabViewTest, WithoutPagesTheSliderLeavesTheContainerAlone) {
    auto* empty = Build<UISliderTabViewContentController>(0);
    const Vector2 before = empty->ContainerRect()->sizeDelta;
    // Zero pages times 400 would give a strip of zero width; the size must stay as it was instead.
    empty->InitializeContentView(400, 300);
    EXPECT_EQ(empty->ContainerRect()->sizeDelta, before);
}

TEST_F(TabViewTest, TheFolderShowsOnlyTheChosenPage) {
    auto* sw = Build<UIFolderTabViewContentController>();
    Page(sw, 0)->TabSelected();
    Page(sw, 1)->TabSelected();
    // Choosing page 1 has to hide page 0, which the choice before had shown.
    EXPECT_FALSE(Page(sw, 0)->gameObject().activeSelf());
    EXPECT_TRUE(Page(sw, 1)->gameObject().activeSelf());
    EXPECT_EQ(sw->currentTabViewSelected.Get(), Page(sw, 1));
    sw->SetEnabled(false);
    // The page still announces its selection, but page 1 must remain the current one.
    Page(sw, 2)->TabSelected();
    EXPECT_EQ(sw->currentTabViewSelected.Get(), Page(sw, 1)) << "a disabled switcher does not listen";
}

TEST_F(TabViewTest, PagesThatStartHiddenAreLaidOutAndShown) {
    auto* folder = Build<UIFolderTabViewContentController>(3, true);
    // The pages were deactivated before their UITabView was added, so choosing one must work
    // without it having woken earlier.
    Page(folder, 1)->TabSelected();
    EXPECT_TRUE(Page(folder, 1)->gameObject().activeSelf()) << "a page that never woke is shown";
    Page(folder, 2)->TabSelected();
    EXPECT_FALSE(Page(folder, 1)->gameObject().activeSelf());
    EXPECT_TRUE(Page(folder, 2)->gameObject().activeSelf());
    EXPECT_FALSE(Page(folder, 0)->gameObject().activeSelf());

    // Hidden pages still need their width and place in the strip: insets 0, 400 and 800.
    auto* slider = Build<UISliderTabViewContentController>(3, true);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(Page(slider, i)->RectTransform()->sizeDelta.x, 400) << i;
        EXPECT_FLOAT_EQ(UISliderTabViewContentController::PageInset(*Page(slider, i)), 400.0f * i) << i;
    }
}

TEST_F(TabViewTest, APageChosenWhileTheSliderIsInactiveIsInViewWhenItShows) {
    auto* sw = Build<UISliderTabViewContentController>();
    sw->gameObject().SetActive(false);
    // Called directly on the switcher, so the test does not rely on an inactive one hearing its
    // pages. No frame runs before the check, so the strip must be at -800 at once, without a
    // slide.
    sw->OnTabViewSelected(Page(sw, 2));
    EXPECT_EQ(sw->ContainerPosition(), Vector2(-800, 0));
    EXPECT_EQ(sw->currentSelectedTabView.Get(), Page(sw, 2));
    sw->gameObject().SetActive(true);
    // Waking again must neither lay the strip back at 0 nor lose the chosen page.
    world.RunFrames(2);
    EXPECT_EQ(sw->ContainerPosition(), Vector2(-800, 0));
    Page(sw, 0)->TabSelected();  // and the strip slides on from there
    world.RunUntil([&] { return !sw->IsSliding(); }, 1);
    EXPECT_EQ(sw->ContainerPosition(), Vector2(0, 0));
}
