/*
 * Carries out the player script commands and reports the player and the enemies as JSON. One
 * command is registered; its handler checks the arguments, then calls the function for the action.
 * Those functions set the controller's intent or call it directly; move-to and fire then run
 * frames through runUntil until the controller is done, and use advances time itself. inspect and
 * the state contributor share playerJson and enemiesJson, so their output stays alike.
 */
#include "app/player_commands.hpp"

#include <cmath>

#include "app/driver.hpp"
#include "app/field_paths.hpp"
#include "engine/describe.hpp"
#include "engine/world.hpp"
#include "fps/enemy.hpp"
#include "fps/framework.hpp"
#include "fps/player_controller.hpp"
#include "fps/weapon.hpp"
#include "fps/weapon_list.hpp"

namespace app {

namespace {

using nlohmann::json;

constexpr double kPatience = 60;  // seconds of unscaled time a walk or a burst may take

// Looks the player up anew on each call and throws when there is none, so the reference can be
// used at once. Code that reads the player after running frames holds an engine::Ref instead.
fps::PlayerController& player(Driver& d) {
    fps::PlayerController* p = fps::findPlayer(d.world());
    if (!p) throw CommandError("this scene has no live player controller");
    return *p;
}

json vec(engine::Vec3 v) {
    return {engine::detail::floatJson(v.x), engine::detail::floatJson(v.y), engine::detail::floatJson(v.z)};
}

// The keys do not vary: without a drawn gun, gun is null, and without a weapon list, slot is -1.
json playerJson(fps::PlayerController& p) {
    json gun = nullptr;
    if (fps::Gun* g = p.currentGun())
        gun = {{"slot", g->slot}, {"ammo", g->ammo}, {"reloading", g->reloading}, {"shotsFired", g->shotsFired}};
    fps::WeaponList* list = p.weapons.get();
    return {{"path", p.object().path()},
            {"health", engine::detail::floatJson(p.hitPoints)},
            {"dead", p.dead},
            {"slot", list ? list->currentSlot : -1},
            {"gun", std::move(gun)},
            {"aiming", p.aiming},
            {"crouching", p.crouching},
            {"position", vec(p.object().position())},
            {"yaw", engine::detail::floatJson(p.yaw())},
            {"pitch", engine::detail::floatJson(p.pitch())}};
}

json enemiesJson(engine::World& world) {
    json out = json::array();
    for (fps::EnemyBodyReceiver* body : fps::findEnemyBodies(world)) {
        // A body may have no EnemyAI beside it; its state then comes from the dead flag,
        // huntPlayer is false and awareness 0.
        auto* ai = body->object().get<fps::EnemyAI>();
        out.push_back({{"path", body->object().path()},
                       {"state", ai ? std::string(fps::enemyStateName(ai->current()))
                                    : std::string(body->dead ? "Dead" : "None")},
                       {"hitPoints", engine::detail::floatJson(body->hitPoints)},
                       {"huntPlayer", ai && ai->huntPlayer},
                       {"awareness", engine::detail::floatJson(ai ? ai->awareness : 0.0f)}});
    }
    return out;
}

// Frames until `done`; the error names what was still missing after the patience ran out.
template <class Done, class Why>
void runUntil(Driver& d, Done done, Why why) {
    const std::int64_t limit = d.framesFor(kPatience);
    // done is tested before the first frame, so a condition that already holds costs none.
    for (std::int64_t n = 0; !done(); ++n) {
        // A finished run ends the wait without an error, so a return from here does not prove that
        // done held.
        if (d.finished()) return;
        if (n >= limit) throw CommandError(why() + " after " + std::to_string(static_cast<int>(kPatience)) + " s");
        d.frame();
    }
}

void lookAt(Driver& d, const CommandArgs& a) {
    auto& p = player(d);
    engine::SceneObject& target = resolveObject(d.world(), a.text(1));
    p.intent.lookTarget = target.ref();
    p.lookAt(fps::PlayerController::aimPoint(target));
}

void moveTo(Driver& d, const CommandArgs& a) {
    auto& p = player(d);
    engine::SceneObject& target = resolveObject(d.world(), a.text(1));
    if (p.dead) throw CommandError("the player is dead");
    if (!p.walkTo(target.position()))
        throw CommandError("no path over the navigation mesh from the player to '" + target.path() + "'");
    // The frames run below may destroy the controller, so p is not used after this; ref tests
    // false once the player is gone.
    engine::Ref<fps::PlayerController> ref(&p);
    runUntil(
        d, [&] { return !ref || !ref->walking() || ref->dead; },
        [&] { return std::string("the player has not reached '") + a.text(1) + "'"; });
    // The wait also ends on a death or a lost player, which must not pass for an arrival.
    if (!ref || ref->dead) throw CommandError("the player died on the way to '" + a.text(1) + "'");
}

void fire(Driver& d, const CommandArgs& a) {
    auto& p = player(d);
    const std::int64_t n = a.has(1) ? a.count(1, "N", kMaxScriptShots) : 1;
    if (p.dead) throw CommandError("the player is dead");
    if (!p.currentGun()) throw CommandError("the player has no gun drawn");
    // Adds to shots still pending: 3 on top of 2 makes 5, and the wait below lasts until the count
    // is back to 0.
    p.intent.shots += static_cast<int>(n);
    engine::Ref<fps::PlayerController> ref(&p);
    // The error text reads ref without a test; that holds because it is built just after done
    // returned false, which means ref is live.
    runUntil(
        d, [&] { return !ref || ref->intent.shots == 0 || ref->dead; },
        [&] { return std::to_string(ref->intent.shots) + " shots still to fire"; });
}

void aim(Driver& d, const CommandArgs& a) {
    if (!a.has(1)) throw CommandError("usage: player aim on|off");
    player(d).intent.aim = a.oneOf(1, "the scope", {"on", "off"}) == "on";
}

void use(Driver& d, const CommandArgs& a) {
    if (!a.has(1)) throw CommandError("usage: player use SECONDS");
    const double seconds = a.seconds(1, "SECONDS");
    engine::Ref<fps::PlayerController> ref(&player(d));
    // The flag stays set while advance runs and has to be cleared by hand afterwards; if the
    // player is gone by then, there is nothing to clear.
    ref->intent.use = true;
    d.advance(seconds);
    if (ref) ref->intent.use = false;
    // One more frame runs with the control released before the next command.
    d.frame();
}

// To an object, or to a point beside it (DX DY DZ in the world's axes), so a script can stand
// the player behind a guard without the level having a marker there.
void teleport(Driver& d, const CommandArgs& a) {
    auto& p = player(d);
    engine::SceneObject& target = resolveObject(d.world(), a.text(1));
    // Stays zero without DX DY DZ. A target at (2, 0, 5) with the offset 0 0 -1 puts the player at
    // (2, 0, 4).
    engine::Vec3 offset{};
    if (a.has(2)) {
        if (!a.has(4)) throw CommandError("usage: player teleport PATH [DX DY DZ]");
        offset = {float(a.number(2, "DX")), float(a.number(3, "DY")), float(a.number(4, "DZ"))};
    }
    p.teleport(target.position() + offset, target.eulerAngles().y);
}

void inspect(Driver& d, const CommandArgs&) {
    json ev = playerJson(player(d));
    ev["type"] = "player";
    ev["enemies"] = enemiesJson(d.world());
    d.events().emit(ev);
}

}  // namespace

void addPlayerCommands(CommandTable& table) {
    table.add({"player",
               "player look-at PATH | move-to PATH | fire [N] | aim on|off | use SECONDS | teleport PATH [DX DY DZ] | "
               "inspect",
               1, 5,
               [](Driver& d, const CommandArgs& a) {
                   const std::string what = a.oneOf(
                       0, "the player action", {"look-at", "move-to", "fire", "aim", "use", "teleport", "inspect"});
                   // These checks come before the dispatch because the three actions read argument
                   // 1 as a path without testing for it.
                   const bool needsPath = what == "look-at" || what == "move-to" || what == "teleport";
                   if (needsPath && !a.has(1)) throw CommandError("usage: player " + what + " PATH");
                   if (what == "inspect" && a.has(1)) throw CommandError("player inspect takes no argument");
                   if (what != "teleport" && a.has(2)) throw CommandError("player " + what + " takes one argument");
                   if (what == "look-at")
                       lookAt(d, a);
                   else if (what == "move-to")
                       moveTo(d, a);
                   else if (what == "fire")
                       fire(d, a);
                   else if (what == "aim")
                       aim(d, a);
                   else if (what == "use")
                       use(d, a);
                   else if (what == "teleport")
                       teleport(d, a);
                   else
                       inspect(d, a);
               },
               [](const CommandArgs& a) {
                   // This function gets no Driver, so it judges just the form of counts, seconds
                   // and offsets. An action without arguments is left to the handler above.
                   if (!a.has(1)) return;
                   if (a.text(0) == "fire") a.count(1, "N", kMaxScriptShots);
                   if (a.text(0) == "use") a.seconds(1, "SECONDS");
                   if (a.text(0) == "teleport" && a.has(2)) {
                       if (!a.has(4)) throw CommandError("usage: player teleport PATH [DX DY DZ]");
                       for (std::size_t i = 2; i <= 4; ++i) a.number(i, "an offset");
                   }
                   if (a.text(0) != "teleport" && a.has(2))
                       throw CommandError("player " + a.text(0) + " takes one argument");
               }});
}

void addPlayerStateContributor(Automation& automation) {
    automation.setStateContributor("player", [](Driver& d, json& s) {
        fps::PlayerController* p = fps::findPlayer(d.world());
        // Having no player is no error here: the keys are left out, where player() would throw.
        if (!p) return;
        s["player"] = playerJson(*p);
        s["enemies"] = enemiesJson(d.world());
    });
}

}  // namespace app
