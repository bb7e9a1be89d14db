/*
 * Ties the audio, analytics, ad and rumble services to a world and has their activity written as
 * events. GameServices wires the observers and then publishes the services; its destructor
 * withdraws them while the members are still alive. The ad command and the state contributors hold
 * no service themselves but look it up when they run. analyticsUpload() prepares the delivery
 * settings that the constructor takes.
 */
#include "app/game_services.hpp"

#include "app/driver.hpp"
#include "app/event_stream.hpp"
#include "engine/describe.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/world.hpp"
#include "game/game_state/game_manager.hpp"
#include "game/game_state/saved_keys.hpp"

namespace app {

// The world and the event stream are held by reference and must outlive this object. A UiSystem
// has to be registered beforehand: it is looked up once here, and without it presses get no click.
GameServices::GameServices(engine::World& world, EventStream& events, const std::filesystem::path& dataDir,
                           platform::AnalyticsUpload upload, std::unique_ptr<engine::audio::AudioBackend> audioBackend)
    : audio(world, std::move(audioBackend)),
      analytics(dataDir, platform::OutboxAnalytics::kDefaultMaxEvents, std::move(upload)),
      ads([&world] { return world.time().unscaledTotal(); }),
      haptics(events),
      world_(world) {
    analytics.setObserver([&events](const platform::AnalyticsEvent& e) {
        // Starts as an object so that an event without parameters is written with {} rather than
        // null.
        nlohmann::json params = nlohmann::json::object();
        for (auto& [name, value] : e.params) params[name] = value;
        events.emit({{"type", "analytics"}, {"event", e.name}, {"params", std::move(params)}});
    });
    ads.setCallObserver([&events](const std::string& call, const nlohmann::json& args) {
        events.emit({{"type", "ad"}, {"call", call}, {"args", args}});
    });
    world.addSystem(&pump_);
    world.services().set<platform::AnalyticsClient>(&analytics);
    // One object under two types: AdNetwork is the general interface, while the `ad` command and
    // the state event ask for SimulatedAdNetwork to reach its controls.
    world.services().set<platform::AdNetwork>(&ads);
    world.services().set<platform::SimulatedAdNetwork>(&ads);
    world.services().set<engine::Haptics>(&haptics);
    // Every button and toggle the player presses taps.
    if (auto* ui = world.services().find<engine::ui::UiSystem>())
        ui->onPressed = [&world](engine::SceneObject&) {
            // Looked up at the press rather than captured, so a press while there is no audio
            // system does nothing.
            if (auto* a = engine::audio::AudioSystem::of(world)) a->playFlat("click", 0.6f);
        };
}

// The pump leaves the world first, so that no later frame calls into analytics. The services are
// withdrawn before the members are destroyed, and the observers, which refer to the event stream,
// are cut last.
GameServices::~GameServices() {
    world_.removeSystem(&pump_);
    if (auto* ui = world_.services().find<engine::ui::UiSystem>()) ui->onPressed = nullptr;
    world_.services().set<engine::Haptics>(nullptr);
    world_.services().set<platform::SimulatedAdNetwork>(nullptr);
    world_.services().set<platform::AdNetwork>(nullptr);
    world_.services().set<platform::AnalyticsClient>(nullptr);
    analytics.setObserver(nullptr);
    ads.setCallObserver(nullptr);
}

void HapticsOutput::rumble(std::string_view cause, float strength, float seconds) {
    events_.emit({{"type", "rumble"},
                  {"cause", cause},
                  {"strength", engine::detail::floatJson(strength)},
                  {"seconds", engine::detail::floatJson(seconds)}});
    // Empty unless a window has set it, and calling an empty function would throw. The event is
    // already written by then, so headless runs report the same rumbles.
    if (device) device(strength, seconds);
}

// The returned callbacks keep references to the world and the store, so both must outlive whatever
// uses the result.
platform::AnalyticsUpload analyticsUpload(const std::filesystem::path& dataDir,
                                          const std::optional<std::string>& collector, engine::World& world,
                                          platform::SettingsStore& store) {
    auto log = [&world](const std::string& line) { world.log().error(line); };
    platform::AnalyticsUpload upload = platform::readAnalyticsUpload(dataDir, log);
    // Tests whether a collector was given, not what it holds: an empty string also replaces the
    // one read from the data directory.
    if (collector) upload.collector = *collector;
    // Asked on the frame thread as each event is sent, where the store is read anyway.
    upload.consent = [&store] { return store.getInt(game::keys::userConsent, 0) == 1; };
    // Uses total(), whereas the ad network's clock in GameServices runs on unscaledTotal().
    upload.gameClock = [&world] { return world.time().total(); };
    upload.log = log;
    return upload;
}

namespace {

platform::SimulatedAdNetwork& network(Driver& d) {
    auto* n = d.world().services().find<platform::SimulatedAdNetwork>();
    if (!n) throw CommandError("this run has no simulated ad network");
    return *n;
}

}  // namespace

// The table accepts one or two arguments for the whole command, so the handler checks the count
// for each action itself: "rewarded" needs a second, the others refuse one. The refusal comes
// before the network is touched, so a malformed line changes nothing.
void addAdCommands(CommandTable& table) {
    table.add({"ad", "ad rewarded available|unavailable | ad earn | ad earn-again | ad close", 1, 2,
               [](Driver& d, const CommandArgs& a) {
                   const std::string what = a.oneOf(0, "the ad action", {"rewarded", "earn", "earn-again", "close"});
                   if (what == "rewarded") {
                       if (!a.has(1)) throw CommandError("usage: ad rewarded available|unavailable");
                       network(d).setRewardedFill(a.oneOf(1, "the fill", {"available", "unavailable"}) == "available");
                       return;
                   }
                   if (a.has(1)) throw CommandError("ad " + what + " takes no argument");
                   // finishRewarded() both acts and reports: false means there was no video to
                   // finish, which fails the command. closeShowing() below works the same way.
                   if (what == "earn" && !network(d).finishRewarded())
                       throw CommandError("no rewarded video is showing");
                   if (what == "earn-again") {
                       // The SDK repeating its report for the video watched last.
                       auto& n = network(d);
                       if (!n.lastEarned()) throw CommandError("no rewarded video has been watched to its end");
                       n.reportEarned(n.lastEarned());
                   }
                   if (what == "close" && !network(d).closeShowing()) throw CommandError("no ad is showing");
               }});
}

void addGameStateContributors(Automation& automation) {
    automation.setStateContributor("listener", [](Driver& d, nlohmann::json& s) {
        auto* audio = engine::audio::AudioSystem::of(d.world());
        // Without an audio system the state still carries both listener keys, as volume 1 and not
        // paused; "audio" is left out.
        s["listenerVolume"] = audio ? engine::detail::floatJson(audio->listenerVolume()) : nlohmann::json(1);
        s["listenerPaused"] = audio ? audio->listenerPaused() : false;
        // The listener's place and every playing voice, with where it is heard from.
        if (audio) s["audio"] = audio->describe();
    });
    automation.setStateContributor("game", [](Driver& d, nlohmann::json& s) {
        if (game::GameManager* gm = game::GameManager::Instance()) {
            nlohmann::json fields = nlohmann::json::object();
            // A chosen subset of the fields. The lookup result is used directly, so these names
            // must match fields registered on GameManager; renaming one there means changing it
            // here too.
            for (const char* name : {"levelNo", "gunNumber", "healthRewardCheck", "coinsRewardCheck500",
                                     "doubleRewardCheck", "addIndexLevelRestart", "musicIntensity", "soundIntensity"})
                fields[name] = gm->type().field(name)->get(*gm);
            s["gameManager"] = std::move(fields);
        }
        if (auto* n = d.world().services().find<platform::SimulatedAdNetwork>()) s["ads"] = n->describe();
    });
}

}  // namespace app
