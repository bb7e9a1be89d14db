#pragma once
// The writes the crash test's writer makes, as a pure function of their index, so the test
// knows every write from the index the writer last reported: ints and floats, mostly
// overwriting a few keys (changing type too), every fifth a key never used before.

#include "platform/settings_store.hpp"

#include <cstdint>
#include <map>
#include <string>

namespace platform::testing {

struct PlannedWrite {
    std::string key;
    StoredValue value;
};

inline PlannedWrite plannedWrite(std::uint64_t n) {
    // splitmix64: well mixed, and the same on every machine.
    std::uint64_t h = n + 0x9e3779b97f4a7c15ull;
    h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ull;
    h = (h ^ (h >> 27)) * 0x94d049bb133111ebull;
    h ^= h >> 31;
    PlannedWrite w;
    w.key = n % 5 == 4 ? "new key " + std::to_string(n) : "key " + std::to_string(h % 24);
    if ((h >> 32) & 1)
        w.value = {StoredValue::Type::Int, static_cast<std::int32_t>(static_cast<std::uint32_t>(h >> 8)), 0};
    else
        w.value = {StoredValue::Type::Float, 0, static_cast<float>(static_cast<std::int32_t>(h >> 40)) / 64.0f};
    return w;
}

inline void apply(std::map<std::string, StoredValue>& values, const PlannedWrite& w) { values[w.key] = w.value; }

}  // namespace platform::testing
