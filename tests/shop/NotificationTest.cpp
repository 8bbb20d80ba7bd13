// Notification and Confirmation made from their templates: Show texts, Hide rules.
#include <gtest/gtest.h>

#include "engine/Resources.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "shop/Confirmation.h"

using namespace vx::engine;
using Vexbrum::Confirmation;
using Vexbrum::Notification;

namespace {
// Builds the dialogs in a bare world without the shop scene, so their behaviour is tested apart
// from any page. Each test gets its own world.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override { Resources::SetAssetsDir(VX_ASSETS_DIR); }
    void Press(GameObject* dialog, const char* button) {
        // Invokes the click event directly, without pointer input. The dialog must have a button
        // of that name below its panel.
        dialog->transform().Find(std::string("Panel/") + button)->gameObject().GetComponent<Button>()->onClick.Invoke();
    }
    std::string TextAt(GameObject* dialog, const char* path) {
        return dialog->transform().Find(path)->gameObject().GetComponent<Text>()->text;
    }
    World world;
};
}  // namespace

TEST_F(DialogTest, NotificationWithoutCallbackClosesItself) {
    GameObject* d = world.Instantiate("NotificationDialog");
    ASSERT_NE(d, nullptr);
    d->GetComponent<Notification>()->Show("Failed!", "No Internet Connection detected..", nullptr);
    EXPECT_EQ(TextAt(d, "Panel/Title"), "Failed!");
    EXPECT_EQ(TextAt(d, "Panel/Message"), "No Internet Connection detected..");
    // The raw pointer may dangle once the dialog is destroyed. The reference turns false instead,
    // so it has to be taken before the press.
    Ref<GameObject> ref(d);
    Press(d, "OkButton");
    // One frame lets the closing take effect before the reference is read.
    world.Step(1.0 / 60);
    EXPECT_FALSE(ref);
}

TEST_F(DialogTest, NotificationWithCallbackAnswersTrueAndStays) {
    GameObject* d = world.Instantiate("NotificationDialog");
    std::vector<bool> answers;
    d->GetComponent<Notification>()->Show("Error!", "Disconnected", [&](bool b) { answers.push_back(b); });
    Ref<GameObject> ref(d);
    Press(d, "OkButton");
    world.Step(1.0 / 60);
    // Exactly one answer is expected; a repeated call would add a second element.
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_TRUE(ref) << "the callback's owner closes it";
}

TEST_F(DialogTest, ConfirmationPassesTheAnswerThenCloses) {
    for (const char* button : {"ConfirmButton", "DeclineButton"}) {
        GameObject* d = world.Instantiate("ConfirmationDialog");
        ASSERT_NE(d, nullptr);
        std::vector<bool> answers;
        d->GetComponent<Confirmation>()->Show("Shop Warning!", "You have insufficient coins..", "Buy Coins", "Cancel",
                                               [&](bool b) { answers.push_back(b); });
        EXPECT_EQ(TextAt(d, "Panel/ConfirmButton/Label"), "Buy Coins");
        EXPECT_EQ(TextAt(d, "Panel/DeclineButton/Label"), "Cancel");
        Ref<GameObject> ref(d);
        Press(d, button);
        world.Step(1.0 / 60);
        // The expected list has one element: true for the confirm button, false for the decline
        // button. Both answers must close the dialog, unlike a notification with a callback.
        EXPECT_EQ(answers, std::vector<bool>{std::string(button) == "ConfirmButton"}) << button;
        EXPECT_FALSE(ref) << button;
    }
    GameObject* d = world.Instantiate("ConfirmationDialog");
    Ref<GameObject> ref(d);
    // Show was never called, so Hide must manage without a callback to answer.
    d->GetComponent<Confirmation>()->Hide(false);  // shown without a callback: just closes
    world.Step(1.0 / 60);
    EXPECT_FALSE(ref);
}
