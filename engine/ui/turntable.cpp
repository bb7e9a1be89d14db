/*
 * Advances a frame number through a repeating turn and builds the file name of each frame from the
 * still picture's name.
 */
#include "engine/ui/turntable.hpp"

#include <cmath>
#include <cstdio>

#include "engine/describe.hpp"

namespace engine::ui {

ENGINE_DEFINE_KIND(Turntable)
void Turntable::describe(TypeBuilder<Turntable>& t) {
    t.field("frames", &Turntable::frames).field("period", &Turntable::period).field("frame", &Turntable::frame);
}

std::string Turntable::frameFile(const std::string& still, int frame) {
    constexpr std::string_view ext = ".png";
    if (still.size() <= ext.size() || still.compare(still.size() - ext.size(), ext.size(), ext) != 0) return {};
    char name[16];
    // Two digits are all the name has room for by design, so 105 becomes 05 and a negative frame
    // 00.
    std::snprintf(name, sizeof name, "/%02d.png", frame < 0 ? 0 : frame % 100);
    return still.substr(0, still.size() - ext.size()) + "_turn" + name;
}

bool Turntable::hasFrames(const std::filesystem::path& picturesDir, const std::string& still) {
    // The answer is kept per still name alone, so frames added to the disk later go unnoticed
    // until the picture changes.
    if (still != checked_) {
        checked_ = still;
        std::error_code ec;
        const std::string first = frameFile(still, 0);
        found_ = !first.empty() && std::filesystem::is_regular_file(picturesDir / first, ec);
    }
    return found_;
}

void Turntable::onActivate() {
    // Each showing starts from the still picture's own view.
    clock_ = 0;
    frame = 0;
}

void Turntable::onFrame() {
    if (frames <= 0 || !(period > 0)) {
        frame = 0;
        return;
    }
    // The remainder keeps the clock below one period. With period 4 and 16 frames, a clock of 1
    // gives frame 4.
    clock_ = std::fmod(clock_ + time().unscaledDt(), static_cast<double>(period));
    frame = static_cast<int>(clock_ / period * frames) % frames;
}

}  // namespace engine::ui
