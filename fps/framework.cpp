/*
 * Registers the framework's kinds and gives missions and hazards a way to find live objects in a
 * World and act on them. Most lookups ask the world anew on each call and keep nothing. The player
 * is the exception: weak references to the players sit in a per-world book that enlistPlayer and
 * dismissPlayer maintain and findPlayer consults first.
 */
#include "fps/framework.hpp"

#include "engine/describe.hpp"
#include "engine/nav/nav_agent.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/ui/kinds.hpp"
#include "engine/world.hpp"
#include "fps/arena_mission_recorder.hpp"
#include "fps/enemy.hpp"
#include "fps/level_fade.hpp"
#include "fps/mission_music.hpp"
#include "fps/player_controller.hpp"
#include "fps/view_model.hpp"
#include "fps/props.hpp"
#include "fps/senses.hpp"
#include "fps/touch_controls.hpp"
#include "fps/weapon.hpp"
#include "fps/weapon_effects.hpp"
#include "fps/weapon_list.hpp"

namespace fps {

using engine::SceneObject;
using engine::World;

// The physics and UI kinds come in through their own functions, NavAgent singly. A new framework
// kind needs its own line here.
void registerKinds(engine::TypeRegistry& types) {
    engine::physics::registerKinds(types);
    engine::ui::registerKinds(types);
    types.of<engine::NavAgent>();
    types.of<PlayerController>();
    types.of<WeaponList>();
    types.of<Gun>();
    types.of<ViewModel>();
    types.of<Torch>();
    types.of<WeaponEffects>();
    types.of<CameraController>();
    types.of<LevelFade>();
    types.of<EnemyBodyReceiver>();
    types.of<EnemyHitZone>();
    types.of<EnemyAI>();
    types.of<EnemyAttack>();
    types.of<BreakableProp>();
    types.of<ExplosiveProp>();
    types.of<HangingProp>();
    types.of<ObjectPool>();
    types.of<BulletHole>();
    types.of<FpsEffect>();
    types.of<Arrow>();
    types.of<ArenaMissionRecorder>();
    types.of<TouchControls>();
    types.of<MissionMusic>();
    types.of<StealthTuning>();
    types.of<Shade>();
}

// These pointers own nothing; a caller that wants to keep one across frames should hold an
// engine::Ref instead.
std::vector<PlayerController*> findPlayers(World& world) { return world.findAll<PlayerController>(); }
std::vector<EnemyAI*> findEnemyAIs(World& world) { return world.findAll<EnemyAI>(); }
std::vector<EnemyBodyReceiver*> findEnemyBodies(World& world) { return world.findAll<EnemyBodyReceiver>(); }

namespace {

// The world's service table holds only a bare pointer to the book, so the destructor takes it out
// again, but only while the entry still names this book.
struct PlayerBook {
    explicit PlayerBook(World& w) : world(w) { world.services().set<PlayerBook>(this); }
    ~PlayerBook() {
        if (world.services().find<PlayerBook>() == this) world.services().set<PlayerBook>(nullptr);
    }
    PlayerBook(const PlayerBook&) = delete;
    PlayerBook& operator=(const PlayerBook&) = delete;
    World& world;
    std::vector<engine::Ref<PlayerController>> players;
};

// With `make` false a world without a book yields null, so looking up or dismissing a player never
// creates one. A new book registers itself in its constructor, and adopt gives the world
// ownership, which keeps the returned pointer valid after this function ends.
PlayerBook* playerBook(World& world, bool make) {
    if (auto* book = world.services().find<PlayerBook>()) return book;
    if (!make) return nullptr;
    auto owned = std::make_shared<PlayerBook>(world);
    PlayerBook* book = owned.get();
    world.adopt(std::move(owned));
    return book;
}

}  // namespace

void enlistPlayer(PlayerController& player) {
    auto& players = playerBook(player.world(), true)->players;
    // Entries whose player is gone read as null and are swept out first. Entering the same player
    // twice leaves one entry; a duplicate would count as two live players in findPlayer and defeat
    // its shortcut.
    std::erase_if(players, [](const engine::Ref<PlayerController>& p) { return !p; });
    for (const auto& p : players)
        if (p.get() == &player) return;
    players.emplace_back(&player);
}

void dismissPlayer(PlayerController& player) {
    if (PlayerBook* book = playerBook(player.world(), false))
        std::erase_if(book->players, [&](const engine::Ref<PlayerController>& p) { return !p || p.get() == &player; });
}

PlayerController* findPlayer(World& world) {
    // One live player in the book is the one the scene walk would find; with none or several
    // (a scene being built, a second player) the walk decides, in scene order.
    if (PlayerBook* book = playerBook(world, false)) {
        // `only` ends as the last live player seen, so it counts only when `live` is exactly 1.
        // One active and one inactive player give 1 and skip the walk; two active ones give 2 and
        // fall through to it.
        PlayerController* only = nullptr;
        int live = 0;
        for (const auto& ref : book->players)
            if (PlayerController* p = ref.get();
                p && p->object().activeInHierarchy() && !p->object().destroyRequested()) {
                only = p;
                ++live;
            }
        if (live == 1) return only;
    }
    // Returns on the first turn, so the loop merely picks the first element, if there is one.
    for (PlayerController* p : world.findAll<PlayerController>()) return p;
    return nullptr;
}

namespace {

// Depth first, a parent before its children. An inactive or dying object hides its whole subtree
// from the search.
SceneObject* findTagged(SceneObject& o, const std::string& tag) {
    if (!o.activeInHierarchy() || o.destroyRequested()) return nullptr;
    if (o.tag() == tag) return &o;
    for (SceneObject* c : o.children())
        if (SceneObject* hit = findTagged(*c, tag)) return hit;
    return nullptr;
}

}  // namespace

CameraController* mainCameraController(World& world) {
    // The first tagged object settles the answer: if it carries no CameraController, later roots
    // are not tried.
    for (SceneObject* root : world.roots())
        if (SceneObject* cam = findTagged(*root, "MainCamera")) return cam->get<CameraController>();
    return nullptr;
}

WeaponEffects* weaponEffects(World& world) {
    CameraController* cam = mainCameraController(world);
    SceneObject* player = cam ? cam->player.get() : nullptr;
    PlayerController* pc = player ? player->get<PlayerController>() : nullptr;
    return pc ? pc->weaponEffects.get() : nullptr;
}

ObjectPool* objectPool(World& world) { return world.findFirst<ObjectPool>(); }

void returnDecals(SceneObject& object) {
    ObjectPool* pool = objectPool(object.world());
    // `true` takes in inactive holes too. In a scene without a pool they are destroyed, so the
    // object loses them either way.
    for (BulletHole* hole : object.getAllInChildren<BulletHole>(true)) {
        if (pool)
            pool->give(hole->object());
        else
            object.world().destroy(hole->object());
    }
}

void dropArrows(SceneObject& object) {
    for (Arrow* arrow : object.getAllInChildren<Arrow>(true)) arrow->Drop();
}

bool handOverWeapon(SceneObject& weaponList, int slot) {
    WeaponList* list = weaponList.get<WeaponList>();
    // The list may sit on the given object or below it, even inactive. The result is false when
    // there is none or when handOver returns false.
    if (!list) list = weaponList.getInChildren<WeaponList>(true);
    return list && list->handOver(slot);
}

int huntPlayerWithAllEnemies(World& world) {
    auto ais = findEnemyAIs(world);
    // holdHunt also clears the mark of a hunt begun by the guard's own senses, so this one does
    // not lapse into a search.
    for (EnemyAI* ai : ais) ai->holdHunt();
    return static_cast<int>(ais.size());
}

void killAllEnemies(World& world) {
    // The loop runs over the bodies found at the start; one that appears while it runs is not
    // reached.
    for (EnemyBodyReceiver* body : findEnemyBodies(world)) body->DieNow();
}

// Each part is looked up separately, inactive ones included, and a missing one is skipped, so an
// enemy without an attack still gets its hit points.
void armEnemy(SceneObject& enemy, bool huntPlayer, float shootingRange, float runSpeed, float attackRange,
              float hitPoints) {
    if (auto* ai = enemy.getInChildren<EnemyAI>(true)) {
        ai->huntPlayer = huntPlayer;
        ai->shootingRange = shootingRange;
        ai->runSpeed = runSpeed;
    }
    if (auto* attack = enemy.getInChildren<EnemyAttack>(true)) attack->attackRange = attackRange;
    if (auto* body = enemy.getInChildren<EnemyBodyReceiver>(true)) body->hitPoints = hitPoints;
}

void refillPlayerHealth(World& world) {
    if (PlayerController* p = findPlayer(world)) p->RefillHealth();
}

}  // namespace fps
