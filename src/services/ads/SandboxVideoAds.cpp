/*
 * Simulates video ads on a clock that moves only in Update. Show either starts a video or refuses
 * it; Update later notices the end, closes the screen through Finish and delivers the results.
 * Refusals and endings alike go through Report, which only queues them, so no callback runs inside
 * Show. After Initialize, one Update must pass before a placement can start loading.
 */
#include "services/ads/SandboxVideoAds.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace vx::services {

using namespace vx::engine;

SandboxVideoAds::SandboxVideoAds(std::shared_ptr<const SandboxVideoAdsSettings> settings)
    : settings_(std::move(settings)) {
    // Read once here, so every video of this service ends the same way unless it is skipped by
    // hand or its screen disappears.
    settings_->Outcome(outcome_);
}

SandboxVideoAds::~SandboxVideoAds() {
    // The screen outlives scene loads, so it has to be destroyed here, but only while there is
    // still a world to destroy it in.
    if (GameObject* s = screen_.Get())
        if (World::TryCurrent()) Destroy(s);
}

void SandboxVideoAds::Initialize() {
    if (initialized_) return;
    initialized_ = true;
    initPending_ = true;  // the load starts on the clock of the next Update
}

// While one video shows, no placement is ready, and an id missing from the settings never becomes
// ready.
bool SandboxVideoAds::IsReady(const std::string& placementId) const {
    if (!initialized_ || initPending_ || showing_) return false;
    auto it = readyAt_.find(placementId);
    return it != readyAt_.end() && now_ >= it->second;
}

void SandboxVideoAds::Show(const std::string& placementId, ResultCallback onResult) {
    if (!IsReady(placementId)) {
        Debug::LogWarning("Video ads: no video ready for placement \"" + placementId + "\"");
        Report(std::move(onResult), ShowResult::Failed);
        return;
    }
    // A simulated failure leaves readyAt_ untouched, so the placement stays ready and can be tried
    // again at once.
    if (outcome_ == ShowResult::Failed) {
        Report(std::move(onResult), ShowResult::Failed);
        return;
    }
    auto tpl = Resources::LoadTemplate(settings_->screenTemplate);
    GameObject* screen = tpl ? World::Current().Instantiate(*tpl) : nullptr;
    if (!screen) {
        Debug::LogError("Video ads: no screen template \"" + settings_->screenTemplate + "\"");
        Report(std::move(onResult), ShowResult::Failed);
        return;
    }
    DontDestroyOnLoad(screen);
    screen_ = screen;
    // Each named child is optional: without it the Ref stays empty and Draw passes over it, or
    // there is no button to press.
    auto part = [screen](const char* path) -> GameObject* {
        Transform* t = screen->transform().Find(path);
        return t ? &t->gameObject() : nullptr;
    };
    if (GameObject* c = part("Countdown")) countdown_ = c->GetComponent<Text>();
    if (GameObject* p = part("Progress")) progress_ = p->GetComponent<Image>();
    if (GameObject* s = part("Skip"))
        if (auto* b = s->GetComponent<Button>()) b->onClick.AddListener([this] { Skip(); });
    showing_ = true;
    placement_ = placementId;
    current_ = std::move(onResult);
    startedAt_ = now_;
    // With skipAfterSeconds 2 and videoSeconds 5, a skipped video ends 2 seconds from now; with
    // skipAfterSeconds 8 the cap ends it at 5.
    ending_ = outcome_;
    endsAt_ = now_ + (outcome_ == ShowResult::Skipped ? std::min(settings_->skipAfterSeconds, settings_->videoSeconds)
                                                       : settings_->videoSeconds);
    Draw();
}

void SandboxVideoAds::Draw() {
    // The tiny minimum keeps the division below defined for a video of zero seconds. At 1.2
    // seconds into a 5-second video the countdown shows 4 (3.8 rounded up) and the bar is 0.24
    // full.
    const double length = std::max(1e-6, static_cast<double>(settings_->videoSeconds));
    if (Text* t = countdown_.Get())
        t->SetText("Reward in " + std::to_string(static_cast<int>(std::ceil(startedAt_ + length - now_))));
    if (Image* i = progress_.Get()) i->SetFillAmount(static_cast<float>((now_ - startedAt_) / length));
}

void SandboxVideoAds::Skip() {
    if (!showing_) return;
    ending_ = ShowResult::Skipped;
    // Only the end time moves; the next Update sees it reached and calls Finish.
    endsAt_ = now_;
}

GameObject* SandboxVideoAds::Screen() const { return showing_ ? screen_.Get() : nullptr; }

void SandboxVideoAds::Report(ResultCallback cb, ShowResult result) { reports_.emplace_back(std::move(cb), result); }

void SandboxVideoAds::Finish(ShowResult result) {
    showing_ = false;
    if (GameObject* s = screen_.Get()) Destroy(s);
    screen_.Reset();
    countdown_.Reset();
    progress_.Reset();
    readyAt_[placement_] = now_ + settings_->loadSeconds;  // the next video loads
    Report(std::move(current_), result);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly.
    current_ = nullptr;
}

void SandboxVideoAds::Update(double now) {
    // The clock never runs backwards, so an earlier `now` cannot lengthen a load or a video.
    now_ = std::max(now_, now);
    if (initPending_) {
        initPending_ = false;
        for (const std::string& p : settings_->placements) readyAt_[p] = now_ + settings_->loadSeconds;
    }
    if (showing_) {
        if (!screen_) {
            // Someone removed the screen: the video cannot go on.
            Finish(ShowResult::Failed);
        } else if (now_ >= endsAt_) {
            Finish(ending_);
        } else {
            Draw();
        }
    }
    // Results go out last, so a callback may show the next video at once.
    auto due = std::move(reports_);
    // A callback that calls Show adds to this emptied list, not to the one being looped over, so
    // its own result waits for a later Update.
    reports_.clear();
    for (auto& [cb, result] : due)
        if (cb) cb(result);
}

}  // namespace vx::services
