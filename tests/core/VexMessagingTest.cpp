// The global hub as the game uses it: the coin-balance event between the shop and its display.
#include <gtest/gtest.h>

#include <string>

#include "core/GameMessages.h"
#include "core/VexMessaging.h"

using namespace VexScripts::Events;

namespace {
// Registers when enabled and removes itself when disabled. Both build an equal Callback from this
// and the same method, which is how the removal finds the registration.
struct CoinDisplay {
    int shown = 100;
    int updates = 0;
    void OnEnable() {
        VexMessaging::AddGlobalEventListener(GameMessages::EventOnCoinsUpdated,
                                             Callback<int>(this, &CoinDisplay::OnCoinsUpdated));
    }
    void OnDisable() {
        VexMessaging::RemoveGlobalEventListener(GameMessages::EventOnCoinsUpdated,
                                                Callback<int>(this, &CoinDisplay::OnCoinsUpdated));
    }
    void OnCoinsUpdated(int delta) {
        shown += delta;
        ++updates;
    }
};
}  // namespace

TEST(VexMessagingTest, CoinUpdatesReachTheDisplayAndAWrongArgumentTypeReachesNobody) {
    EXPECT_EQ(&VexMessaging::globalMessageCenter(), &VexMessaging::globalMessageCenter());
    CoinDisplay display;
    display.OnEnable();
    // The argument is a change, not a new balance: 100 - 30 = 70.
    VexMessaging::BroadcastGlobalEvent(GameMessages::EventOnCoinsUpdated, -30);
    EXPECT_EQ(display.shown, 70);
    // The listener takes an int, so a string is a different signature. The exception comes before
    // any listener is called, and updates stays at 1.
    EXPECT_THROW(VexMessaging::BroadcastGlobalEvent(GameMessages::EventOnCoinsUpdated, std::string("-30")),
                 BroadcastException);
    EXPECT_EQ(display.updates, 1);
    // The hub is global and outlives display, so the listener has to be removed before the test
    // returns.
    display.OnDisable();
    VexMessaging::BroadcastGlobalEvent(GameMessages::EventOnCoinsUpdated, 5);
    EXPECT_EQ(display.updates, 1) << "a disabled display hears nothing";
    EXPECT_FALSE(VexMessaging::globalMessageCenter().HasListener(GameMessages::EventOnCoinsUpdated));
}
