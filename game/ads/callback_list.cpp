/*
 * Keeps callbacks in one vector in joining order, found by owner and name, or by id during a run.
 */
#include "game/ads/callback_list.hpp"

#include <algorithm>

namespace game {

void CallbackList::add(engine::Component& owner, std::string name, Fn fn) {
    for (Entry& e : entries_)
        if (e.owner.get() == &owner && e.name == name) {
            // The entry keeps its id, so a callback replaced during a run, before its turn, runs
            // in its new form.
            e.fn = std::move(fn);
            return;
        }
    entries_.push_back({engine::Ref<engine::Component>(owner), std::move(name), std::move(fn), nextId_++});
}

void CallbackList::remove(const engine::Component& owner, std::string_view name) {
    std::erase_if(entries_, [&](const Entry& e) { return e.owner.get() == &owner && e.name == name; });
}

bool CallbackList::contains(const engine::Component& owner, std::string_view name) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.owner.get() == &owner && e.name == name; });
}

std::size_t CallbackList::size() const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.owner.get() != nullptr; }));
}

void CallbackList::invoke() {
    std::erase_if(entries_, [](const Entry& e) { return !e.owner.get(); });
    // The run follows a copy of the ids because callbacks may change the vector and invalidate
    // iterators into it. With ids 1, 2 and 3, if 1 removes 2 and adds 4, then 3 runs next and 4
    // waits.
    std::vector<std::uint64_t> ids;
    for (const Entry& e : entries_) ids.push_back(e.id);
    for (std::uint64_t id : ids) {
        auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == id; });
        if (it == entries_.end() || !it->owner.get()) continue;
        Fn fn = it->fn;  // the callback may change the list
        fn();
    }
}

}  // namespace game
