#pragma once
// The ad network as the game sees it: what a mobile ad SDK with mediation offers
// (banners, interstitials, rewarded videos) and the simulated network that stands in
// for one on desktop and headless builds.
//
// Callbacks into the game are queued and delivered by poll(), which the game's ad
// service calls from its per-frame step, so they always arrive on the frame-loop thread.

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The SDK's screen positions, with its numbering.
enum class AdPosition : int {
    Top = 0,
    Bottom = 1,
    TopLeft = 2,
    TopRight = 3,
    BottomLeft = 4,
    BottomRight = 5,
    Center = 6
};
const char* adPositionName(AdPosition position);

// Width × height in the SDK's size units.
struct AdSize {
    int width = 0;
    int height = 0;
    bool operator==(const AdSize&) const = default;
};

enum class InterstitialSlot { Simple, Preloaded };

struct BannerState {
    std::string unit;
    AdSize size;
    AdPosition position = AdPosition::Top;
    bool shown = false;
};

// Every rewarded video shown gets a number of its own, carried by each report about it, so
// a report is matched to its video. Numbers start at 1 and are never reused in a run.
using RewardedVideoId = std::uint64_t;

class AdNetwork {
public:
    struct Callbacks {
        std::function<void(RewardedVideoId)> rewardedOpened;
        // Once per video watched to its end; a real SDK may repeat it, or send it late.
        std::function<void(RewardedVideoId)> rewardedEarned;
        std::function<void(RewardedVideoId)> rewardedClosed;  // after earned, or alone when closed early
        std::function<void(InterstitialSlot)> interstitialClosed;
    };
    // Sees every call the game makes into its ad service (the automation event stream).
    using CallObserver = std::function<void(const std::string& call, const nlohmann::json& args)>;

    virtual ~AdNetwork() = default;

    virtual void initialize(std::string_view applicationId, bool consent) = 0;
    // Banners are kept by key (one per kind, or per kind and identifier).
    virtual void loadBanner(std::string_view key, std::string_view unit, AdSize size, AdPosition position) = 0;
    virtual void showBanner(std::string_view key) = 0;
    virtual void hideBanner(std::string_view key) = 0;
    virtual void loadInterstitial(InterstitialSlot slot, std::string_view unit) = 0;
    // Shows the slot's interstitial now if it has loaded, else as soon as it has.
    virtual void showInterstitial(InterstitialSlot slot) = 0;
    // Nothing happens while a video is loading or loaded.
    virtual void loadRewarded(std::string_view unit) = 0;
    virtual bool rewardedReady() const = 0;
    // Plays the loaded video; with none loaded nothing happens and no callback follows.
    virtual void showRewarded() = 0;
    // Advances loads and delivers the callbacks that are due, on the calling thread.
    virtual void poll() = 0;

    void setCallbacks(Callbacks callbacks) { callbacks_ = std::move(callbacks); }
    void setCallObserver(CallObserver observer) { observer_ = std::move(observer); }
    void noteCall(const std::string& call, const nlohmann::json& args) {
        if (observer_) observer_(call, args);
    }

protected:
    Callbacks callbacks_;

private:
    CallObserver observer_;
};

struct SimulatedAdTiming {
    double rewardedLoadSeconds = 2;  // real time from request to loaded
    double interstitialLoadSeconds = 1;
    double interstitialShowSeconds = 5;        // a player closes an interstitial after this long
    double interstitialCloseAfterSeconds = 3;  // its close control shows only then, as networks do
    double rewardedVideoSeconds = 15;          // a video's length, for its progress bar
};

// Loads take a fixed time of the clock it is given (the world's unscaled time in
// headless runs, so seeded runs repeat). Banners fill at once. Only one full-screen ad
// shows at a time; a show asked for meanwhile is not kept. Nothing loads before
// initialize().
class SimulatedAdNetwork final : public AdNetwork {
public:
    using Clock = std::function<double()>;
    enum class LoadState { Idle, Loading, Loaded };

    explicit SimulatedAdNetwork(Clock clock, SimulatedAdTiming timing = {});

    void initialize(std::string_view applicationId, bool consent) override;
    void loadBanner(std::string_view key, std::string_view unit, AdSize size, AdPosition position) override;
    void showBanner(std::string_view key) override;
    void hideBanner(std::string_view key) override;
    void loadInterstitial(InterstitialSlot slot, std::string_view unit) override;
    void showInterstitial(InterstitialSlot slot) override;
    void loadRewarded(std::string_view unit) override;
    bool rewardedReady() const override { return rewarded_.state == LoadState::Loaded; }
    void showRewarded() override;
    void poll() override;

    // --- Driving the network (automation, tests) ---------------------------------
    // Whether rewarded requests fill; a request that does not fill fails when its load time is up.
    void setRewardedFill(bool fill) { rewardedFill_ = fill; }
    bool rewardedFill() const { return rewardedFill_; }
    // The showing video is watched to its end. False when no video is showing.
    bool finishRewarded();
    // The showing ad (video first, else interstitial) is closed early. False when none is showing.
    bool closeShowing();
    // An earned report for a video, as a misbehaving SDK sends it: again for one already
    // earned (reportEarned(lastEarned())), or for a number never shown.
    void reportEarned(RewardedVideoId video);
    // The video watched to its end last; 0 before the first.
    RewardedVideoId lastEarned() const { return lastEarned_; }

    // --- What it holds -------------------------------------------------------------
    bool initialized() const { return initialized_; }
    bool consent() const { return consent_; }
    LoadState rewardedState() const { return rewarded_.state; }
    bool rewardedShowing() const { return rewardedShowing_; }
    std::optional<InterstitialSlot> interstitialShowing() const { return interstitialShowing_; }
    // Seconds of the clock since the showing full-screen ad began; 0 when none shows.
    double fullScreenShownFor() const { return fullScreenShowing() ? clock_() - shownAt_ : 0; }
    const SimulatedAdTiming& timing() const { return timing_; }
    LoadState interstitialState(InterstitialSlot slot) const { return slot_(slot).state; }
    const std::map<std::string, BannerState, std::less<>>& banners() const { return banners_; }
    // A summary for the automation state (no unit identifiers).
    nlohmann::json describe() const;

private:
    struct Load {
        LoadState state = LoadState::Idle;
        double readyAt = 0;
        std::string unit;
        bool showWhenLoaded = false;
    };
    const Load& slot_(InterstitialSlot s) const { return s == InterstitialSlot::Simple ? simple_ : preloaded_; }
    Load& slot_(InterstitialSlot s) { return s == InterstitialSlot::Simple ? simple_ : preloaded_; }
    bool fullScreenShowing() const { return rewardedShowing_ || interstitialShowing_.has_value(); }
    void startInterstitial(InterstitialSlot s, double now);
    void queue(std::function<void()> fn) { queued_.push_back(std::move(fn)); }

    Clock clock_;
    SimulatedAdTiming timing_;
    bool initialized_ = false;
    bool consent_ = false;
    bool rewardedFill_ = true;
    Load rewarded_;
    bool rewardedShowing_ = false;
    RewardedVideoId showingVideo_ = 0;
    RewardedVideoId nextVideo_ = 1;
    RewardedVideoId lastEarned_ = 0;
    Load simple_, preloaded_;
    std::optional<InterstitialSlot> interstitialShowing_;
    double interstitialCloseAt_ = 0;
    double shownAt_ = 0;
    std::map<std::string, BannerState, std::less<>> banners_;
    std::vector<std::function<void()>> queued_;
};

}  // namespace platform
