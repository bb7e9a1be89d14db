#pragma once
// Particles: the short-lived bits of a shot or a blast (muzzle flash and smoke, sparks,
// dust, blood, fire and smoke, debris, spent cases, tracers), simulated on the CPU in frame
// step 6 and drawn by the renderer as camera-facing quads after the translucent pass.
//
// Cheap and bounded: one flat array of at most `capacity` particles (a burst that finds it
// full takes the places of those nearest their end), a few floats of motion each
// (gravity, drag, a floor that cases bounce on), no collision with the scene.
// Deterministic and apart from the game: it draws its numbers from a generator of its own,
// so bursts never move the world's random stream and a run's events are the same with
// effects or without. Scaled time: frozen behind a paused panel, slow in slow motion.
// A scene change clears them. Headless runs simulate them too (they cost microseconds),
// so what a shot shows can be checked without a window.
//
// The one system of a world is created on demand (Particles::of) and kept by the world.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "engine/math.hpp"
#include "engine/random.hpp"
#include "engine/world.hpp"

namespace engine::render {

// The recipes, in particles.cpp: how many, how fast, what colour, how long.
enum class Burst {
    MuzzleFlash,  // a hot star and a few sparks out of the barrel
    MuzzleSmoke,  // a grey wisp after it
    Sparks,       // a shot on metal or concrete: bright streaks off the surface
    Dust,         // a shot on concrete, wood or earth: a brown-grey puff
    Blood,        // a shot on a body
    Explosion,    // fire, smoke and debris
};

struct Particle {
    Vec3 position;
    Vec3 velocity;
    Vec3 axis;         // drawn along this (streaks, cases); zero: a disc facing the camera
    Vec3 axis2;        // cases: the axis turns towards this and back as they tumble
    float spin = 0;    // cases: turns a second
    float length = 0;  // along `axis`, metres; 0 with no axis
    float age = 0, life = 1;
    float size0 = 0.1f, size1 = 0.1f;  // across, metres, at birth and at the end
    Color color0{1, 1, 1, 1}, color1{1, 1, 1, 0};
    float gravity = 0;                                      // m/s², down
    float drag = 0;                                         // share of the speed lost a second
    float floor = -std::numeric_limits<float>::infinity();  // y it bounces on
    bool additive = false;                                  // light (fire, sparks) or matter (smoke)
    bool round = true;                                      // a soft disc, else a hard quad

    float progress() const { return life > 0 ? age / life : 1; }
    float size() const { return size0 + (size1 - size0) * progress(); }
    Color color() const;
    // The drawn direction now (cases turn as they fly).
    Vec3 drawnAxis() const;
};

class Particles final : public System {
public:
    static constexpr std::size_t kDefaultCapacity = 1024;

    static Particles& of(World& world);
    static Particles* find(World& world) { return world.services().find<Particles>(); }

    explicit Particles(World& world, std::size_t capacity = kDefaultCapacity);
    ~Particles() override;
    Particles(const Particles&) = delete;
    Particles& operator=(const Particles&) = delete;

    // A burst at `at`, thrown along `direction` (a surface's normal, a barrel's way);
    // `scale` grows sizes and speeds (a bigger gun, a bigger blast).
    void burst(Burst kind, Vec3 at, Vec3 direction, float scale = 1);
    // A tracer's glowing streak from `from` to `to`, flying at `speed` m/s.
    void tracer(Vec3 from, Vec3 to, float speed = 350);
    // A spent case out of an ejection port, tumbling, bouncing once or twice on `floorY`.
    void shell(Vec3 at, Vec3 velocity, float floorY);
    // One particle as given (a script's own effect, a test's fixture).
    void emit(const Particle& particle) { spawn() = particle; }

    void animate() override;
    void clear();

    std::span<const Particle> live() const { return particles_; }
    std::size_t capacity() const { return capacity_; }

    struct Stats {
        std::int64_t emitted = 0;
        std::int64_t displaced = 0;  // taken over by a burst that found the array full
        std::size_t peak = 0;
        std::int64_t bursts = 0;
        std::int64_t tracers = 0;
        std::int64_t shells = 0;
    };
    const Stats& stats() const { return stats_; }

private:
    Particle& spawn();
    World& world_;
    std::size_t capacity_;
    std::vector<Particle> particles_;
    Random random_{0x9a7c1e5};
    std::string scene_;
    Stats stats_;
};

}  // namespace engine::render
