#pragma once
// Timed routines: C++20 coroutines owned by the component that starts them.
//
//   Routine Door::open() {
//       co_await seconds(1);        // scaled game time: stands still at time scale 0
//       co_await realSeconds(0.5);  // unscaled time
//       co_await nextFrame();
//       co_await until([this] { return ready; });
//   }
//
// Started with Component::startRoutine, a routine runs at once up to its first wait
// and resumes in the scheduler step of later frames. It ends with its owner's
// deactivation or destruction.

#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

struct Wait {
    enum class Kind { None, Scaled, Unscaled, NextFrame, Until };
    Kind kind = Kind::None;
    double seconds = 0;
    std::function<bool()> condition;
};

class Routine {
public:
    struct promise_type {
        Wait wait;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }

    Handle release() { return std::exchange(h_, {}); }

private:
    Handle h_{};
};

struct WaitAwaiter {
    Wait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept { h.promise().wait = std::move(wait); }
    void await_resume() const noexcept {}
};

inline WaitAwaiter seconds(double s) { return {Wait{Wait::Kind::Scaled, s, {}}}; }
inline WaitAwaiter realSeconds(double s) { return {Wait{Wait::Kind::Unscaled, s, {}}}; }
inline WaitAwaiter nextFrame() { return {Wait{Wait::Kind::NextFrame, 0, {}}}; }
inline WaitAwaiter until(std::function<bool()> condition) { return {Wait{Wait::Kind::Until, 0, std::move(condition)}}; }

}  // namespace engine
