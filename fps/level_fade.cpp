/*
 * Fades an image in over time, then reports the failure to the mission. FadeOut shows the target
 * and starts a routine that raises the alpha each frame, calls LevelFail and schedules HideFade,
 * which allows the next fade.
 */
#include "fps/level_fade.hpp"

#include <algorithm>

#include "engine/describe.hpp"
#include "engine/ui/image.hpp"
#include "fps/mission_hooks.hpp"

namespace fps {

ENGINE_DEFINE_KIND(LevelFade)
void LevelFade::describe(engine::TypeBuilder<LevelFade>& t) {
    t.field("fadeObject", &LevelFade::fadeObject)
        .field("fadeTime", &LevelFade::fadeTime)
        .field("hideAfter", &LevelFade::hideAfter)
        .field("alpha", &LevelFade::alpha)
        .field("fading", &LevelFade::fading)
        .operation("FadeOut", &LevelFade::FadeOut)
        .operation("HideFade", &LevelFade::HideFade);
}

engine::SceneObject& LevelFade::target() { return fadeObject ? *fadeObject : object(); }

engine::ui::Image* LevelFade::image() { return target().get<engine::ui::Image>(); }

void LevelFade::setAlpha(float a) {
    alpha = a;
    if (auto* img = image()) {
        engine::Color c = img->color();
        c.a = a;
        img->setColor(c);
    }
}

void LevelFade::FadeOut() {
    if (fading) return;
    fading = true;
    target().setActive(true);
    setAlpha(0);
    startRoutine(fadeOut());
}

engine::Routine LevelFade::fadeOut() {
    double t = 0;
    // The small margin absorbs rounding in the summed steps. With fadeTime 2 and steps of 0.5 the
    // alpha runs 0.25, 0.5, 0.75, 1; a fadeTime of 0 skips the loop and its division.
    while (t + 1e-6 < fadeTime) {
        co_await engine::nextFrame();
        t += time().dt();
        setAlpha(static_cast<float>(std::min(1.0, t / fadeTime)));
    }
    setAlpha(1);
    // Without a controller the fade still goes on to hide itself.
    if (auto* hooks = missionHooks(world())) hooks->LevelFail(0);
    // A delayed call, not a wait: hiding may switch off the object this routine runs on.
    callLater("HideFade", hideAfter);
}

void LevelFade::HideFade() {
    fading = false;
    target().setActive(false);
}

}  // namespace fps
