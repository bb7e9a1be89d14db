#pragma once
// The test arena's stand-in for the mission controller: it answers the framework's hooks
// by recording each with the frame it came in, so scripts and tests can read them.

#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/handle.hpp"
#include "fps/mission_hooks.hpp"

namespace fps {

class ArenaMissionRecorder : public engine::Script, public MissionHooks {
    ENGINE_KIND(ArenaMissionRecorder)
public:
    engine::Ref<engine::SceneObject> rewardedPopUp;
    // Set by code.
    int enemyDeaths = 0;
    int detections = 0;
    int completions = 0;
    int failures = 0;
    int lastCompleteIndex = -1;
    int lastFailIndex = -1;
    std::vector<std::string> hooks;  // "<frame> EnemyDead", "<frame> LevelComplete 1" ...

    void EnemyDead() override;
    void Detected() override;
    void LevelComplete(int index) override;
    void LevelFail(int index) override;
    engine::SceneObject* refillOffer() override { return rewardedPopUp.get(); }

protected:
    void onCreate() override;
    void onDestroy() override;

private:
    void note(const std::string& what);
};

}  // namespace fps
