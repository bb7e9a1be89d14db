#pragma once
// A list of parameterless callbacks that scripts join and leave, each under its owner and
// a name, so joining twice keeps one entry. A callback whose owner has been destroyed is
// never run.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.hpp"
#include "engine/handle.hpp"

namespace game {

class CallbackList {
public:
    using Fn = std::function<void()>;

    // Joining again under the same owner and name replaces the callback in its place.
    void add(engine::Component& owner, std::string name, Fn fn);
    void remove(const engine::Component& owner, std::string_view name);
    bool contains(const engine::Component& owner, std::string_view name) const;
    // Entries whose owner still lives.
    std::size_t size() const;

    // Runs every callback once, in joining order. One that leaves during the run and has
    // not run yet is skipped; one that joins during the run waits for the next.
    void invoke();

private:
    struct Entry {
        engine::Ref<engine::Component> owner;
        std::string name;
        Fn fn;
        std::uint64_t id = 0;
    };
    std::vector<Entry> entries_;
    std::uint64_t nextId_ = 1;
};

}  // namespace game
