/*
 * Creates, moves and retires the particles in one bounded array. burst(), tracer() and shell()
 * each take slots from spawn() and fill in motion, size and colour; animate() then ages and moves
 * everything by the world's time step and erases what has reached its life. A particle's look is
 * worked out from its age on demand, so nothing but motion is updated each step. Slots are reused
 * and erasing shifts them, so a reference from spawn() must be filled at once and not kept.
 */
#include "engine/render/particles.hpp"

#include <algorithm>
#include <memory>

namespace engine::render {

namespace {

Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Two unit vectors square to `d` and to each other.
void basis(Vec3 d, Vec3& t, Vec3& b) {
    // The helper must not be near parallel to `d`, or the cross product shrinks towards zero; a
    // steep `d` takes x instead of y.
    Vec3 up = std::fabs(d.y) > 0.9f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    t = cross(up, d).normalized();
    b = cross(d, t);
}

// A direction within `spread` degrees of `d`, spread evenly over the cone's disc.
Vec3 within(Random& r, Vec3 d, float spread) {
    Vec3 t, b;
    basis(d, t, b);
    float a = r.range(0.0f, 2 * kPi);
    // The square root evens out the area: a quarter of the draws land within half the radius. At
    // 45 degrees the offset reaches 1; `spread` must stay below 90, where the tangent has no
    // bound.
    float off = std::tan(radians(spread)) * std::sqrt(r.value());
    return (d + t * (std::cos(a) * off) + b * (std::sin(a) * off)).normalized();
}

}  // namespace

// The clamp holds the blend between the two colours even when the age is past the life.
Color Particle::color() const { return mix(color0, color1, std::clamp(progress(), 0.0f, 1.0f)); }

Vec3 Particle::drawnAxis() const {
    if (spin == 0) return axis;
    // `spin` counts degrees a second: 900 makes two and a half turns. The axis keeps its length
    // only while axis2 is a unit vector square to it.
    float a = radians(spin * age);
    return axis * std::cos(a) + axis2 * std::sin(a);
}

// The constructor registers the new system as the world's service, so the next call finds it
// instead of making another.
Particles& Particles::of(World& world) {
    if (Particles* p = find(world)) return *p;
    auto made = std::make_shared<Particles>(world);
    world.adopt(made);
    return *made;
}

Particles::Particles(World& world, std::size_t capacity)
    : world_(world), capacity_(std::max<std::size_t>(capacity, 1)) {
    // spawn() never grows the array past this, so it is allocated once.
    particles_.reserve(capacity_);
    scene_ = world.sceneName();
    world.addSystem(this);
    world.services().set<Particles>(this);
}

Particles::~Particles() {
    // A later instance may have taken the service over; only its current holder clears it.
    if (world_.services().find<Particles>() == this) world_.services().set<Particles>(nullptr);
    world_.removeSystem(this);
}

void Particles::clear() { particles_.clear(); }

// Returns a particle with default values, whether the slot is new or taken over, so callers set
// only what differs.
Particle& Particles::spawn() {
    ++stats_.emitted;
    if (particles_.size() < capacity_) {
        particles_.emplace_back();
        stats_.peak = std::max(stats_.peak, particles_.size());
        return particles_.back();
    }
    // Full: the one nearest its end gives way, so the newest shot always shows.
    auto oldest = std::max_element(particles_.begin(), particles_.end(),
                                   [](const Particle& a, const Particle& b) { return a.progress() < b.progress(); });
    ++stats_.displaced;
    *oldest = Particle{};
    return *oldest;
}

void Particles::burst(Burst kind, Vec3 at, Vec3 direction, float scale) {
    ++stats_.bursts;
    Vec3 d = direction.normalized();
    // A burst with no direction goes straight up.
    if (d.length() == 0) d = {0, 1, 0};
    Random& r = random_;
    // `scale` multiplies speeds and sizes but not lives, gravity or drag. Each size also varies by
    // a fifth either way, so the puffs do not look alike.
    auto puff = [&](int n, float spread, float speed0, float speed1, float life0, float life1, float size0, float size1,
                    Color c0, Color c1, float gravity, float drag, bool additive) {
        for (int i = 0; i < n; ++i) {
            Particle& p = spawn();
            p.position = at;
            p.velocity = within(r, d, spread) * (r.range(speed0, speed1) * scale);
            p.life = r.range(life0, life1);
            p.size0 = size0 * scale * r.range(0.8f, 1.2f);
            p.size1 = size1 * scale * r.range(0.8f, 1.2f);
            p.color0 = c0;
            p.color1 = c1;
            p.gravity = gravity;
            p.drag = drag;
            p.additive = additive;
        }
    };
    // Streaks: drawn along their flight, a little longer the faster they go.
    auto sparks = [&](int n, float spread, float speed0, float speed1, float life, Color c) {
        for (int i = 0; i < n; ++i) {
            Particle& p = spawn();
            p.position = at;
            p.velocity = within(r, d, spread) * (r.range(speed0, speed1) * scale);
            // Set once at launch: gravity bends the path later, but the streak keeps this
            // direction.
            p.axis = p.velocity.normalized();
            p.length = 0.1f * scale;
            p.life = r.range(life * 0.5f, life);
            p.size0 = 0.02f * scale;
            p.size1 = 0.01f * scale;
            p.color0 = c;
            // Green halves and blue drops to a fifth while alpha goes to zero, so a spark reddens
            // as it fades.
            p.color1 = {c.r, c.g * 0.5f, c.b * 0.2f, 0};
            p.gravity = 9.8f;
            p.drag = 1.5f;
            p.additive = true;
            p.round = false;
        }
    };
    const Color hot{1.0f, 0.85f, 0.45f, 1}, spark{1.0f, 0.8f, 0.4f, 1};
    switch (kind) {
        case Burst::MuzzleFlash:
            // Two frames of a bright core, then a few sparks out of the barrel.
            puff(2, 4, 0.5f, 2.0f, 0.04f, 0.06f, 0.09f, 0.16f, hot, {1, 0.5f, 0.1f, 0}, 0, 0, true);
            sparks(3, 14, 6, 12, 0.08f, spark);
            break;
        case Burst::MuzzleSmoke:
            // Negative gravity makes the smoke climb, while the drag soon takes its first push
            // away.
            puff(3, 20, 0.3f, 0.8f, 0.5f, 0.8f, 0.04f, 0.22f, {0.75f, 0.75f, 0.72f, 0.35f}, {0.7f, 0.7f, 0.7f, 0},
                 -0.4f, 2.5f, false);
            break;
        case Burst::Sparks:
            sparks(8, 55, 3, 7, 0.3f, spark);
            puff(1, 0, 0, 0, 0.05f, 0.05f, 0.08f, 0.12f, hot, {1, 0.6f, 0.2f, 0}, 0, 0, true);
            puff(2, 35, 0.4f, 1.0f, 0.5f, 0.7f, 0.05f, 0.2f, {0.6f, 0.58f, 0.55f, 0.5f}, {0.6f, 0.58f, 0.55f, 0}, 0.5f,
                 3, false);
            break;
        case Burst::Dust:
            // Pale against wood, stone and earth alike.
            puff(8, 40, 0.8f, 2.4f, 0.5f, 0.9f, 0.15f, 0.6f, {0.8f, 0.76f, 0.68f, 0.9f}, {0.75f, 0.72f, 0.66f, 0}, 1.5f,
                 3, false);
            sparks(2, 45, 2, 4, 0.15f, spark);
            break;
        case Burst::Blood:
            puff(8, 45, 0.8f, 2.2f, 0.3f, 0.5f, 0.12f, 0.45f, {0.55f, 0.04f, 0.03f, 0.9f}, {0.35f, 0.02f, 0.02f, 0}, 4,
                 2, false);
            puff(1, 0, 0, 0, 0.2f, 0.2f, 0.15f, 0.4f, {0.6f, 0.05f, 0.04f, 0.7f}, {0.4f, 0.03f, 0.03f, 0}, 0, 0, false);
            break;
        case Burst::Explosion:
            // A fireball that climbs and fades to smoke, a column of smoke, sparks and debris.
            puff(14, 80, 1.5f, 5.0f, 0.35f, 0.7f, 0.5f, 1.4f, {1.0f, 0.75f, 0.3f, 1}, {0.9f, 0.25f, 0.05f, 0}, -1.5f,
                 2.5f, true);
            puff(16, 50, 0.8f, 3.0f, 1.4f, 2.4f, 0.6f, 2.6f, {0.22f, 0.21f, 0.2f, 0.75f}, {0.35f, 0.34f, 0.33f, 0},
                 -1.0f, 1.2f, false);
            sparks(16, 75, 6, 14, 0.7f, spark);
            for (int i = 0; i < 10; ++i) {
                Particle& p = spawn();
                p.position = at;
                p.velocity = within(r, d, 60) * (r.range(4.0f, 9.0f) * scale);
                p.axis = within(r, {0, 1, 0}, 80);
                Vec3 side;
                // Only axis2 is kept: a unit vector square to the axis, as drawnAxis() needs for
                // an even tumble.
                basis(p.axis, side, p.axis2);
                p.spin = r.range(300.0f, 900.0f);
                p.length = r.range(0.06f, 0.14f) * scale;
                p.life = r.range(1.0f, 1.6f);
                p.size0 = p.size1 = r.range(0.04f, 0.08f) * scale;
                p.color0 = {0.12f, 0.11f, 0.1f, 1};
                p.color1 = {0.12f, 0.11f, 0.1f, 0.8f};
                p.gravity = 9.8f;
                // Debris bounces at the height of the blast itself; the ground is not looked up.
                p.floor = at.y;
                p.round = false;
            }
            break;
    }
}

void Particles::tracer(Vec3 from, Vec3 to, float speed) {
    // Counted before the checks below, so a shot too short to show a streak still adds one.
    ++stats_.tracers;
    Vec3 way = to - from;
    float length = way.length();
    if (length < 0.5f || speed <= 0) return;
    // A short shot's streak lasts a few frames all the same: it flies slower.
    speed = std::min(speed, length / 0.05f);
    Particle& p = spawn();
    p.position = from;
    p.axis = way / length;
    p.velocity = p.axis * speed;
    // Its head reaches the end as it dies; the streak trails a few metres behind it.
    p.life = length / speed;
    // Six tenths of the way, up to 12 m: a 7 m shot trails 4.2 m, and shots of 20 m or more get
    // the full 12.
    p.length = std::min(12.0f, length * 0.6f);
    p.size0 = p.size1 = 0.016f;
    p.color0 = {1.0f, 0.82f, 0.45f, 0.85f};
    p.color1 = {1.0f, 0.7f, 0.35f, 0.5f};
    p.additive = true;
    p.round = false;
}

void Particles::shell(Vec3 at, Vec3 velocity, float floorY) {
    ++stats_.shells;
    Particle& p = spawn();
    Random& r = random_;
    p.position = at;
    p.velocity = velocity;
    p.axis = within(r, {1, 0, 0}, 30);
    // The case tumbles in a plane square to its flight. With no velocity, or one along the axis,
    // the product is zero and up is used.
    p.axis2 = cross(p.axis, velocity.normalized()).normalized();
    if (p.axis2.length() == 0) p.axis2 = {0, 1, 0};
    p.spin = r.range(900.0f, 1500.0f);
    p.length = 0.022f;
    p.life = 1.6f;
    p.size0 = p.size1 = 0.009f;
    p.color0 = {0.85f, 0.66f, 0.28f, 1};
    p.color1 = {0.7f, 0.55f, 0.25f, 1};
    p.gravity = 9.8f;
    p.drag = 0.3f;
    p.floor = floorY;
    p.round = false;
}

void Particles::animate() {
    // Nothing flies on into the next scene.
    if (world_.sceneName() != scene_) {
        scene_ = world_.sceneName();
        particles_.clear();
    }
    const float dt = static_cast<float>(world_.time().dt());
    if (dt <= 0 || particles_.empty()) return;
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity.y -= p.gravity * dt;
        // Without the floor at zero a long step would reverse the motion: drag 3 over 0.5 s gives
        // -0.5.
        p.velocity = p.velocity * std::max(0.0f, 1 - p.drag * dt);
        p.position += p.velocity * dt;
        // The default floor is minus infinity, so particles without one never bounce.
        if (p.position.y < p.floor) {
            // A bounce that loses most of its speed; then it lies still.
            p.position.y = p.floor;
            p.velocity = {p.velocity.x * 0.4f, std::fabs(p.velocity.y) * 0.25f, p.velocity.z * 0.4f};
            // A quarter of the falling speed comes back: landing at 4 m/s rebounds at 1, while
            // anything under 2 m/s comes to rest here.
            if (p.velocity.y < 0.5f) {
                // Must come before `spin` is cleared: with no spin drawnAxis() returns `axis`, and
                // the piece would snap back to its angle at birth.
                p.axis = p.drawnAxis();
                p.velocity = {};
                p.spin = 0;
                // With gravity left on, a resting piece would sink and hit the floor again at
                // every step.
                p.gravity = 0;
            }
        }
    }
    // Runs after the move, so what has reached its life is gone before the next draw; a life of
    // zero or less ends at the first step.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
}

}  // namespace engine::render
