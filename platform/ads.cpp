/*
 * Acts out an ad network in memory, timed by the clock it is given. A load request sets a ready
 * time, poll() moves the load on, and a show call uses it up and marks a full-screen ad as showing
 * until poll(), closeShowing() or finishRewarded() ends it. Reports to the game are queued as
 * closures and run by poll(), which looks up the handler at that moment. Without calls to poll()
 * no load completes and no report arrives.
 */
#include "platform/ads.hpp"

namespace platform {

const char* adPositionName(AdPosition position) {
    switch (position) {
        case AdPosition::Top:
            return "top";
        case AdPosition::Bottom:
            return "bottom";
        case AdPosition::TopLeft:
            return "top left";
        case AdPosition::TopRight:
            return "top right";
        case AdPosition::BottomLeft:
            return "bottom left";
        case AdPosition::BottomRight:
            return "bottom right";
        case AdPosition::Center:
            return "center";
    }
    // Reached by a number cast to AdPosition that matches no enumerator.
    return "unknown";
}

SimulatedAdNetwork::SimulatedAdNetwork(Clock clock, SimulatedAdTiming timing)
    : clock_(std::move(clock)), timing_(timing) {}

void SimulatedAdNetwork::initialize(std::string_view, bool consent) {
    initialized_ = true;
    consent_ = consent;
}

void SimulatedAdNetwork::loadBanner(std::string_view key, std::string_view unit, AdSize size, AdPosition position) {
    if (!initialized_) return;
    auto it = banners_.find(key);
    if (it == banners_.end()) it = banners_.emplace(std::string(key), BannerState{}).first;
    // Loading again under a known key replaces these three but leaves shown alone, so a visible
    // banner stays visible.
    it->second.unit = std::string(unit);
    it->second.size = size;
    it->second.position = position;
}

// A key that was never loaded is ignored and not remembered; a banner loaded later starts hidden.
void SimulatedAdNetwork::showBanner(std::string_view key) {
    if (auto it = banners_.find(key); it != banners_.end()) it->second.shown = true;
}

void SimulatedAdNetwork::hideBanner(std::string_view key) {
    if (auto it = banners_.find(key); it != banners_.end()) it->second.shown = false;
}

void SimulatedAdNetwork::loadInterstitial(InterstitialSlot s, std::string_view unit) {
    Load& l = slot_(s);
    // A repeated request while the slot is loading or loaded changes nothing, so the first unit
    // and ready time stand.
    if (!initialized_ || l.state != LoadState::Idle) return;
    l.state = LoadState::Loading;
    l.readyAt = clock_() + timing_.interstitialLoadSeconds;
    l.unit = std::string(unit);
    l.showWhenLoaded = false;
}

// An idle slot ignores the call, a loading one remembers it, and a loaded one starts unless
// another full-screen ad is up.
void SimulatedAdNetwork::showInterstitial(InterstitialSlot s) {
    Load& l = slot_(s);
    if (l.state == LoadState::Loading) {
        // poll() acts on this flag, and it stays set if the load completes while another ad is on
        // screen.
        l.showWhenLoaded = true;
    } else if (l.state == LoadState::Loaded && !fullScreenShowing()) {
        startInterstitial(s, clock_());
    }
}

void SimulatedAdNetwork::startInterstitial(InterstitialSlot s, double now) {
    Load& l = slot_(s);
    // Showing uses up the load: the slot is idle at once, so the next ad can be requested while
    // this one is up, and showWhenLoaded can't start it twice.
    l = Load{};
    interstitialShowing_ = s;
    interstitialCloseAt_ = now + timing_.interstitialShowSeconds;
    shownAt_ = now;
}

void SimulatedAdNetwork::loadRewarded(std::string_view unit) {
    if (!initialized_ || rewarded_.state != LoadState::Idle) return;
    rewarded_.state = LoadState::Loading;
    rewarded_.readyAt = clock_() + timing_.rewardedLoadSeconds;
    rewarded_.unit = std::string(unit);
}

void SimulatedAdNetwork::showRewarded() {
    if (rewarded_.state != LoadState::Loaded || fullScreenShowing()) return;
    rewarded_ = Load{};
    rewardedShowing_ = true;
    shownAt_ = clock_();
    // The closure below holds its own copy of the number, since showingVideo_ may belong to a
    // later video by the time it runs.
    const RewardedVideoId video = showingVideo_ = nextVideo_++;
    queue([this, video] {
        if (callbacks_.rewardedOpened) callbacks_.rewardedOpened(video);
    });
}

// The earned report is queued before the closed one, so poll() delivers them in that order.
bool SimulatedAdNetwork::finishRewarded() {
    if (!rewardedShowing_) return false;
    rewardedShowing_ = false;
    const RewardedVideoId video = lastEarned_ = showingVideo_;
    reportEarned(video);
    queue([this, video] {
        if (callbacks_.rewardedClosed) callbacks_.rewardedClosed(video);
    });
    return true;
}

// The number is passed on unchecked and lastEarned_ is left as it is.
void SimulatedAdNetwork::reportEarned(RewardedVideoId video) {
    queue([this, video] {
        if (callbacks_.rewardedEarned) callbacks_.rewardedEarned(video);
    });
}

bool SimulatedAdNetwork::closeShowing() {
    if (rewardedShowing_) {
        // No earned report is queued here; a closed report alone tells the game that the video was
        // not watched to its end.
        rewardedShowing_ = false;
        const RewardedVideoId video = showingVideo_;
        queue([this, video] {
            if (callbacks_.rewardedClosed) callbacks_.rewardedClosed(video);
        });
        return true;
    }
    if (interstitialShowing_) {
        // Copied first, because the reset empties the optional.
        InterstitialSlot s = *interstitialShowing_;
        interstitialShowing_.reset();
        queue([this, s] {
            if (callbacks_.interstitialClosed) callbacks_.interstitialClosed(s);
        });
        return true;
    }
    return false;
}

void SimulatedAdNetwork::poll() {
    double now = clock_();
    // An unfilled request drops back to idle with no callback, after which loadRewarded() accepts
    // a new one.
    if (rewarded_.state == LoadState::Loading && now >= rewarded_.readyAt)
        rewarded_.state = rewardedFill_ ? LoadState::Loaded : LoadState::Idle;
    // Closing before the loop lets a waiting interstitial start in this same poll, and the closed
    // report goes out below.
    if (interstitialShowing_ && now >= interstitialCloseAt_) closeShowing();
    // If both slots are waiting to show, Simple starts and Preloaded keeps its flag for a later
    // poll.
    for (InterstitialSlot s : {InterstitialSlot::Simple, InterstitialSlot::Preloaded}) {
        Load& l = slot_(s);
        if (l.state == LoadState::Loading && now >= l.readyAt) l.state = LoadState::Loaded;
        if (l.state == LoadState::Loaded && l.showWhenLoaded && !fullScreenShowing()) startInterstitial(s, now);
    }
    // Callbacks may call back in (a video opening asks for the next one): run a snapshot.
    std::vector<std::function<void()>> due;
    // Reports queued by these callbacks wait for the next poll, so the loop can't feed itself.
    due.swap(queued_);
    for (auto& fn : due) fn();
}

nlohmann::json SimulatedAdNetwork::describe() const {
    auto stateName = [](LoadState s) {
        return s == LoadState::Idle ? "idle" : s == LoadState::Loading ? "loading" : "loaded";
    };
    nlohmann::json banners = nlohmann::json::object();
    for (auto& [key, b] : banners_)
        banners[key] = {
            {"shown", b.shown}, {"size", {b.size.width, b.size.height}}, {"position", adPositionName(b.position)}};
    nlohmann::json showing = nullptr;
    if (rewardedShowing_)
        showing = "rewarded";
    else if (interstitialShowing_)
        showing = *interstitialShowing_ == InterstitialSlot::Simple ? "interstitial" : "preloaded interstitial";
    return {{"initialized", initialized_},
            {"consent", consent_},
            {"rewardedFill", rewardedFill_},
            {"rewarded", stateName(rewarded_.state)},
            {"interstitial", stateName(simple_.state)},
            {"preloadedInterstitial", stateName(preloaded_.state)},
            {"showing", std::move(showing)},
            {"banners", std::move(banners)}};
}

}  // namespace platform
