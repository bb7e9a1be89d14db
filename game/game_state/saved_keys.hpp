#pragma once
// Every key of saved progress the game reads or writes, in the settings store's one flat
// namespace. Flags use 2 for yes, seen or owned; a read names its default, and an
// absent key reads as that default. The shooter framework keeps "Game Type" of its own:
// no game key takes that name.

#include <string>
#include <string_view>

namespace game::keys {

inline constexpr int kYes = 2;

// Coin balance (float). A read that finds exactly 0 first writes 1000.
inline constexpr std::string_view Money = "Money";
// Energy units out of 10 (int), written as 10 at every start.
inline constexpr std::string_view TotalEnergy = "TotalEnergy";
// Number of unlocked missions (int); only ever raised by 1, then flushed.
inline constexpr std::string_view UnlockedLevel = "UnlockedLevel";
// + mission index: percent of the time limit left at the last completion (float).
inline constexpr std::string_view LevelRatingPrefix = "Level Rating";
// Written at every start (float): 0.8 and 0.5.
inline constexpr std::string_view MusicIntensity = "Music Intensity";
inline constexpr std::string_view SoundIntensity = "Sound Intensity";
// Tutorial stage of the first missions: 0, 1 or 2 (int, default 0).
inline constexpr std::string_view FTU = "FTU";
// Tutorial flags (int): default 1, except EnemyFTU (default 0).
inline constexpr std::string_view MineFTU = "MineFTU";
inline constexpr std::string_view LaserFTU = "LaserFTU";
inline constexpr std::string_view HealthFTU = "HealthFTU";
inline constexpr std::string_view EnemyFTU = "EnemyFTU";
// "Gun" + gun index + "Unlocked": 2 owned (int, default 1).
inline constexpr std::string_view GunPrefix = "Gun";
inline constexpr std::string_view GunSuffix = "Unlocked";
// Button and screen flags (int, default 1).
inline constexpr std::string_view WeaponStatePreserve = "WeaponStatePreserve";
inline constexpr std::string_view FacebookLikedForCoins = "FacebookLikedForCoins";
inline constexpr std::string_view YoutubeSubscribed = "YoutubeSubscribed";
inline constexpr std::string_view RateUsForCoins = "RateUsForCoins";
// The ad consent step (int, default 0): 1 agreed / answered.
inline constexpr std::string_view userConsent = "userConsent";
inline constexpr std::string_view TermsShown = "TermsShown";

// Prefix, the index in decimal (no padding, no separator), suffix.
std::string indexed(std::string_view prefix, int index, std::string_view suffix = {});
inline std::string levelRating(int mission) { return indexed(LevelRatingPrefix, mission); }
inline std::string gunUnlocked(int gun) { return indexed(GunPrefix, gun, GunSuffix); }

}  // namespace game::keys
