#pragma once
// Seedable random numbers with our own distributions, so a seeded run repeats
// exactly on every standard library.

#include <cstdint>

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 0x5eed) { reseed(seed); }
    void reseed(std::uint64_t seed);

    std::uint64_t next();
    // Uniform in [0, 1].
    float value();
    // Uniform float in [min, max].
    float range(float min, float max);
    // Uniform int in [min, maxExclusive); min when the range is empty.
    int range(int min, int maxExclusive);

private:
    std::uint64_t s_[4]{};
};

}  // namespace engine
