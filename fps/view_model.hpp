#pragma once
// ViewModel: the drawn gun as the player sees it. On a child of a Gun's object that carries
// the gun's Model (art/guns.py), it sits low right in front of the player's eye each late
// frame and moves as a held gun does: a slow idle sway, a bob while walking, a kick up and
// back at each shot that settles within recoilTime (the model's "fire" clip shows the
// muzzle flash), a dip while reloading and a raise when drawn. While the player aims a
// scoped gun it hides and a ScopeOverlay on its object takes the view.
// The model carries one set of hands and sleeves a playable character ("hands.ghost",
// "hands.viper"); only the chosen character's (ChosenCharacter) is drawn.
//
// Fields: offset ([0.13, -0.14, 0.28]: metres right, up and ahead of the eye), sway (0.004),
// bob (0.012), recoilKick (0.04 m back), recoilPitch (5 degrees up), recoilTime (0.15 s),
// raiseTime (0.25 s), scoped (false). Read only: shots (shots shown), hidden, character
// (whose sleeves are shown).

#include <optional>
#include <string>
#include <string_view>

#include "engine/component.hpp"
#include "engine/handle.hpp"
#include "engine/math.hpp"

namespace fps {

class Gun;

class ViewModel : public engine::Script {
    ENGINE_KIND(ViewModel)
public:
    engine::Vec3 offset{0.13f, -0.14f, 0.28f};
    float sway = 0.004f;
    float bob = 0.012f;
    float recoilKick = 0.04f;
    float recoilPitch = 5;
    float recoilTime = 0.15f;
    float raiseTime = 0.25f;
    bool scoped = false;
    int shots = 0;          // set by code
    bool hidden = false;    // set by code
    std::string character;  // set by code

    // A node of the gun's model in the world as last drawn ("muzzle", "eject"); nullopt
    // without a model or such a node.
    std::optional<engine::Vec3> point(std::string_view node);

protected:
    void onActivate() override;
    void onDeactivate() override;
    void onLateFrame() override;

private:
    Gun* gun();
    void dress();
    engine::Ref<Gun> gun_;
    int seenShots_ = -1;
    float sinceShot_ = 10;
    float sinceDrawn_ = 0;
    float walkPhase_ = 0;
    float clock_ = 0;
    engine::Vec3 lastPlayer_{};
    bool havePlayer_ = false;
};

}  // namespace fps
