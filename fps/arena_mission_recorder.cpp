/*
 * Counts the mission hooks it receives and logs each as a line of text. It registers itself as the
 * mission hooks when created and clears that registration when destroyed. Each hook raises its own
 * counter, stores the level index if it has one, and then logs through one shared helper.
 */
#include "fps/arena_mission_recorder.hpp"

#include "engine/describe.hpp"

namespace fps {

ENGINE_DEFINE_KIND(ArenaMissionRecorder)
void ArenaMissionRecorder::describe(engine::TypeBuilder<ArenaMissionRecorder>& t) {
    t.field("rewardedPopUp", &ArenaMissionRecorder::rewardedPopUp)
        .field("enemyDeaths", &ArenaMissionRecorder::enemyDeaths)
        .field("detections", &ArenaMissionRecorder::detections)
        .field("completions", &ArenaMissionRecorder::completions)
        .field("failures", &ArenaMissionRecorder::failures)
        .field("lastCompleteIndex", &ArenaMissionRecorder::lastCompleteIndex)
        .field("lastFailIndex", &ArenaMissionRecorder::lastFailIndex)
        .field("hooks", &ArenaMissionRecorder::hooks)
        .operation("EnemyDead", &ArenaMissionRecorder::EnemyDead)
        .operation("Detected", &ArenaMissionRecorder::Detected)
        .operation("LevelComplete", &ArenaMissionRecorder::LevelComplete)
        .operation("LevelFail", &ArenaMissionRecorder::LevelFail);
}

void ArenaMissionRecorder::onCreate() { setMissionHooks(*this); }
void ArenaMissionRecorder::onDestroy() { clearMissionHooks(*this); }

// The frame number leads the line, so LevelFail(2) in frame 40 is kept as "40 LevelFail 2". Lines
// stay in the order of the calls.
void ArenaMissionRecorder::note(const std::string& what) {
    hooks.push_back(std::to_string(time().frameCount()) + " " + what);
}

void ArenaMissionRecorder::EnemyDead() {
    ++enemyDeaths;
    note("EnemyDead");
}

void ArenaMissionRecorder::Detected() {
    ++detections;
    note("Detected");
}

// Only the latest index has a field; earlier ones remain in the log lines.
void ArenaMissionRecorder::LevelComplete(int index) {
    ++completions;
    lastCompleteIndex = index;
    note("LevelComplete " + std::to_string(index));
}

void ArenaMissionRecorder::LevelFail(int index) {
    ++failures;
    lastFailIndex = index;
    note("LevelFail " + std::to_string(index));
}

}  // namespace fps
