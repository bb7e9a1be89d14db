/*
 * Starts two looping voices on the music bus with opposite fade levels, then swaps those levels
 * when the guards' state changes. The frame step polls the guards on a timer, keeps the answer in
 * `alert`, and begins a cross-fade when that answer flips. Deactivation and destruction both go
 * through stop(), which clears the voice ids.
 */
#include "fps/mission_music.hpp"

#include "engine/audio/audio_system.hpp"
#include "engine/describe.hpp"
#include "fps/enemy.hpp"
#include "fps/framework.hpp"

namespace fps {

namespace {
constexpr float kLookEvery = 0.25f;  // real seconds between looks at the guards
}

ENGINE_DEFINE_KIND(MissionMusic)
void MissionMusic::describe(engine::TypeBuilder<MissionMusic>& t) {
    t.field("calm", &MissionMusic::calm)
        .field("alerted", &MissionMusic::alerted)
        .field("volume", &MissionMusic::volume)
        .field("fadeSeconds", &MissionMusic::fadeSeconds)
        .field("musicLayer", &MissionMusic::musicLayer)
        .field("alert", &MissionMusic::alert);
}

void MissionMusic::onActivate() {
    auto* audio = engine::audio::AudioSystem::of(world());
    if (!audio) return;
    engine::audio::VoiceRequest r;
    r.loop = true;
    r.bus = engine::audio::Bus::Music;
    r.musicLayer = musicLayer;
    r.volume = volume;
    r.clip = calm;
    // Reads `alert` instead of assuming calm, so a script activated again starts on the loop that
    // matches the last known state.
    r.fade = alert ? 0 : 1;
    calm_ = audio->play(r);
    r.clip = alerted;
    r.fade = alert ? 1 : 0;
    alerted_ = audio->play(r);
    // Zero makes the first frame look at once.
    lookIn_ = 0;
}

void MissionMusic::stop() {
    if (auto* audio = engine::audio::AudioSystem::of(world())) {
        audio->stop(calm_);
        audio->stop(alerted_);
    }
    calm_ = alerted_ = 0;
}

void MissionMusic::onDeactivate() { stop(); }
void MissionMusic::onDestroy() { stop(); }

void MissionMusic::onFrame() {
    // Real time: the music follows the guards also while the game runs slowed.
    lookIn_ -= time().unscaledDt();
    if (lookIn_ > 0) return;
    lookIn_ = kLookEvery;
    bool hunted = false;
    for (EnemyAI* ai : findEnemyAIs(world()))
        if (ai->current() == EnemyState::Hunt) {
            hunted = true;
            break;
        }
    // Without this exit each look would start the fade anew, four times a second.
    if (hunted == alert) return;
    alert = hunted;
    if (auto* audio = engine::audio::AudioSystem::of(world())) {
        audio->fade(calm_, alert ? 0 : 1, fadeSeconds);
        audio->fade(alerted_, alert ? 1 : 0, fadeSeconds);
    }
}

}  // namespace fps
