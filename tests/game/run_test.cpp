// The shipped game, headless, through the runner: what the event stream of a first and a
// second run on one data directory shows.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "app/runner.hpp"
#include "platform/analytics_outbox.hpp"
#include "tests/platform/temp_dir.hpp"

namespace {

using nlohmann::json;

// Plays one whole game in this process and returns its event stream, one JSON value per line. The
// script lives in a scratch directory of its own, while dataDir belongs to the caller, so two
// calls with the same directory share saved data.
std::vector<json> run(const std::filesystem::path& dataDir, const std::string& script) {
    platform::testing::TempDir scratch;
    platform::testing::writeFile(scratch / "run.script", script);
    app::RunOptions o;
    o.headless = true;
    o.dataDir = dataDir;
    o.contentDir = SS_CONTENT_DIR;
    o.script = scratch / "run.script";
    o.step = 1.0 / 60;
    std::ostringstream events, err;
    // EXPECT rather than ASSERT, since ASSERT can't be used in a function that returns a value.
    // Both streams are printed on failure.
    EXPECT_EQ(app::runHeadless(o, events, err), 0) << events.str() << err.str();
    std::vector<json> out;
    std::istringstream in(events.str());
    // json::parse throws on a line that isn't JSON, so stray text in the stream fails the test.
    for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
    return out;
}

// Keeps the stream's order, which the index checks below rely on. Each event needs a "type" key,
// as a const json can't add a missing one.
std::vector<json> ofType(const std::vector<json>& events, const std::string& type) {
    std::vector<json> out;
    for (auto& e : events)
        if (e["type"] == type) out.push_back(e);
    return out;
}

TEST(HeadlessRun, FirstStartThenQuitThenASecondRunOnTheSameData) {
    platform::testing::TempDir data;
    auto first = run(data.path(), "until-scene \"Main Menu\" 6\nstate\nquit\n");

    auto scenes = ofType(first, "scene");
    ASSERT_GE(scenes.size(), 2u);
    EXPECT_EQ(scenes[0]["name"], "Splash");
    EXPECT_EQ(scenes[1]["name"], "Main Menu");
    EXPECT_NEAR(scenes[1]["time"].get<double>(), 4.0, 0.1);

    // at(0) throws if no state event came, which ends the test here.
    json state = ofType(first, "state").at(0);
    EXPECT_EQ(state["settings"]["userConsent"]["value"], 1);
    EXPECT_EQ(state["settings"]["TermsShown"]["value"], 1);
    EXPECT_EQ(state["settings"]["TotalEnergy"]["value"], 10);
    EXPECT_EQ(state["gameManager"]["levelNo"], 0);
    EXPECT_EQ(state["listenerPaused"], false);
    EXPECT_EQ(state["ads"]["initialized"], true);

    // The ad service started with consent before anything else asked it for ads.
    auto ads = ofType(first, "ad");
    ASSERT_FALSE(ads.empty());
    EXPECT_EQ(ads[0]["call"], "initiliazePlugin");
    EXPECT_EQ(ads[0]["args"], json::array({true}));

    // Quitting sends the three exit events, then the run ends.
    std::vector<json> tail;
    // Walks back from the end, skipping other event types, and inserts at the front, so the last
    // four matching events end up in their original order.
    for (auto it = first.rbegin(); it != first.rend() && tail.size() < 4; ++it)
        if ((*it)["type"] == "analytics" || (*it)["type"] == "quit") tail.insert(tail.begin(), *it);
    ASSERT_EQ(tail.size(), 4u);
    EXPECT_EQ(tail[0]["event"], "join_group");
    EXPECT_EQ(tail[0]["params"], (json{{"group_id", "GameExit1"}}));
    EXPECT_EQ(tail[1]["event"], "GameExit");
    EXPECT_EQ(tail[1]["params"], (json{{"GameExit", "1"}}));
    EXPECT_EQ(tail[2]["event"], "GameExit1");
    EXPECT_EQ(tail[2]["params"], json::object());
    EXPECT_EQ(tail[3]["type"], "quit");

    auto second = run(data.path(), "frames 1\nstate\nquit\n");
    json again = ofType(second, "state").at(0);
    // Walks the first run's settings, so the second may hold more. A key it lacks reads as null
    // and fails the comparison.
    for (auto& [key, value] : state["settings"].items()) EXPECT_EQ(again["settings"][key], value) << key;

    // The outbox holds both runs' events, the first run's first.
    std::ifstream outbox(data.path() / platform::OutboxAnalytics::kFileName);
    std::set<std::string> sessions;
    std::size_t lines = 0;
    for (std::string line; std::getline(outbox, line); ++lines) sessions.insert(json::parse(line)["session"]);
    EXPECT_EQ(sessions.size(), 2u);
    // Every analytics event in either stream has one line in the file; a second run that overwrote
    // the outbox would leave too few lines and one session.
    EXPECT_EQ(lines, ofType(first, "analytics").size() + ofType(second, "analytics").size());
}

}  // namespace
