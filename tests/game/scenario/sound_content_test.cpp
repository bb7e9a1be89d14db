// The sounds the shipped scenes name: every gun heard as its own, every clip a file, the
// menus' music playing from the start and the mission's loops over it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>

#include "engine/audio/audio_source.hpp"
#include "fps/mission_music.hpp"
#include "fps/weapon.hpp"
#include "tests/game/scenario/content_kit.hpp"

namespace {

TEST(ShippedSound, EveryGunHasAShotOfItsOwnAndEveryClipIsAFile) {
    scenariotest::ContentKit k;
    k.startIn("Game Play");
    auto guns = k.at("Player").getAllInChildren<fps::Gun>(true);
    ASSERT_EQ(guns.size(), 10u);
    std::set<std::pair<std::string, float>> voices;
    std::set<std::string> classes;
    for (fps::Gun* g : guns) {
        EXPECT_TRUE(k.audio.clipLength(g->shotSound)) << g->weaponName;
        voices.insert({g->shotSound, g->shotPitch});
        classes.insert(g->shotSound);
    }
    EXPECT_EQ(voices.size(), guns.size()) << "two guns sound the same";
    EXPECT_EQ(classes, (std::set<std::string>{"shot_pistol", "shot_suppressed", "shot_shotgun", "shot_smg",
                                              "shot_rifle", "shot_sniper"}));
    auto* music = k.at("Mission Music").get<fps::MissionMusic>();
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(k.audio.clipLength(music->calm));
    EXPECT_TRUE(k.audio.clipLength(music->alerted));
    // The menus' music plays on from the splash, beneath the mission's loops.
    auto* menu = k.manager().aud.get();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isPlaying());
    EXPECT_EQ(menu->bus, "music");
    k.frames(1);
    std::set<std::string> playing;
    const nlohmann::json books = k.audio.describe();
    for (auto& s : books["sources"]) playing.insert(s["clip"].get<std::string>());
    for (const char* c : {"music", "music_calm", "music_alert"})
        EXPECT_TRUE(playing.contains(c)) << c << " in " << books.dump();
    for (const auto& line : k.logs.lines())
        EXPECT_EQ(line.message.find("cannot be played"), std::string::npos) << line.message;
}

}  // namespace
