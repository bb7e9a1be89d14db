/*
 * Registers two script commands whose handlers find the renderer through the driver's world, turn
 * a missing one into a CommandError, and report their results as events.
 */
#include "app/window_commands.hpp"

#include "app/driver.hpp"
#include "engine/render/renderer.hpp"
#include "engine/world.hpp"

namespace app {

void addWindowCommands(CommandTable& t) {
    t.add({"screenshot", "screenshot FILE", 1, 1, [](Driver& d, const CommandArgs& a) {
               // Looked up on each run, not at registration, so the table can be filled before a
               // renderer exists.
               auto* r = d.world().services().find<engine::render::Renderer>();
               if (!r)
                   throw CommandError(
                       "screenshot needs a rendered frame: run without --headless (set SDL_VIDEODRIVER=offscreen "
                       "to render with no display)");
               if (!r->hasFrame()) throw CommandError("screenshot: no frame has been drawn yet; advance first");
               try {
                   r->screenshot(a.text(0));
               } catch (const engine::render::RenderError& e) {
                   // Only RenderError is converted, its text prefixed with the command's name;
                   // other exceptions pass through unchanged.
                   throw CommandError(std::string("screenshot: ") + e.what());
               }
               // Reached only if the screenshot call did not throw, so a failed one emits no
               // event.
               d.events().emit(
                   {{"type", "screenshot"}, {"file", a.text(0)}, {"width", r->width()}, {"height", r->height()}});
           }});
    t.add({"render-stats", "render-stats", 0, 0, [](Driver& d, const CommandArgs&) {
               auto* r = d.world().services().find<engine::render::Renderer>();
               if (!r) throw CommandError("render-stats needs a renderer: run without --headless");
               // Needs no drawn frame, unlike screenshot: the counters are reported as they stand.
               const auto& s = r->stats();
               d.events().emit({{"type", "render-stats"},
                                {"frames", s.frames},
                                {"drawCalls", s.drawCalls},
                                {"textRenders", s.textRenders},
                                {"textsDrawn", s.textsDrawn}});
           }});
}

}  // namespace app
