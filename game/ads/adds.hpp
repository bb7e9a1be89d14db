#pragma once
// The older ad entry points some controls still call. They do nothing; the placement
// scripts and AdsPlugin carry the ads. One instance is kept across scenes.

#include "engine/component.hpp"

namespace game {

class Adds : public engine::Script {
    ENGINE_KIND(Adds)
public:
    static Adds* Instance() { return instance_.get(); }

    static void ShowIntAdd() {}
    static void ShowBannerAdd() {}
    static void ShowBannerAddTop() {}
    static void DestroyBannerAdd() {}
    static void ShowVideoAdd() {}

protected:
    void onCreate() override;

private:
    static inline engine::Ref<Adds> instance_;
};

}  // namespace game
