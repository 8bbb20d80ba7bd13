/*
 * Collects named, typed parameters in a list and hands them to whichever analytics service is
 * current. The static helpers each build a local event, fill it through the AddParameter overloads
 * and send it with LogEvent, so their callers never hold an event object.
 */
#include "analytics/AnalyticsEvent.h"

#include "analytics/AnalyticsEvents.h"
#include "analytics/AnalyticsKeys.h"

namespace VexScripts::Analytics {

AnalyticsEvent& AnalyticsEvent::AddParameter(std::string name, std::string value) {
    parameterList_.emplace_back(std::move(name), Value(std::move(value)));
    return *this;
}
AnalyticsEvent& AnalyticsEvent::AddParameter(std::string name, float value) {
    parameterList_.emplace_back(std::move(name), Value(value));
    return *this;
}
AnalyticsEvent& AnalyticsEvent::AddParameter(std::string name, std::int32_t value) {
    // The cast names the 64-bit type outright, so the choice of the variant's alternative is not
    // left to overload resolution.
    parameterList_.emplace_back(std::move(name), Value(static_cast<std::int64_t>(value)));
    return *this;
}

// Formats through JsonLinesAnalytics directly, whatever service is current, and neither sends the
// event nor marks it as logged.
std::string AnalyticsEvent::ToJsonLine(const std::string& time) const {
    return vx::services::JsonLinesAnalytics::Line(eventID_, parameterList_, time);
}

void AnalyticsEvent::LogEvent() {
    auto& service = vx::services::AnalyticsService::Current();
    if (parameterList_.size() > 1) service.LogEvent(eventID_, parameterList_);
    else if (parameterList_.size() == 1) service.LogEvent(eventID_, parameterList_.front());
    else service.LogEvent(eventID_);
    // The flag does not block another send, and the parameters are kept: a second LogEvent call
    // sends the same event again.
    eventLogged_ = true;
}

void AnalyticsEvent::LogUserSessionLength(float seconds) {
    AnalyticsEvent e(AnalyticsEvents::UserSessionLength);
    e.AddParameter(AnalyticsKeys::SessionLength, seconds);
    e.LogEvent();
}

// The argument types select the overloads: itemId is copied as a string, while amount and
// remainingCoins go through the 32-bit one and are widened.
void AnalyticsEvent::LogUserPurchase(const std::string& itemId, std::int32_t amount, std::int32_t remainingCoins) {
    AnalyticsEvent e(AnalyticsEvents::UserPurchase);
    e.AddParameter(AnalyticsKeys::PurchasedItemID, itemId);
    e.AddParameter(AnalyticsKeys::PurchaseAmounnt, amount);
    e.AddParameter(AnalyticsKeys::PurchaseRemainingCash, remainingCoins);
    e.LogEvent();
}

void AnalyticsEvent::LogUserGameData(std::int32_t score, std::int32_t coins) {
    AnalyticsEvent e(AnalyticsEvents::UserGameData);
    e.AddParameter(AnalyticsKeys::GameScore, score);
    e.AddParameter(AnalyticsKeys::GameCoins, coins);
    e.LogEvent();
}

}  // namespace VexScripts::Analytics
