#include "platform/console_log.hpp"

#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <memory>

namespace platform {

engine::Log::SinkId addConsoleSink(engine::Log& log) {
    // Kept out of spdlog's global registry so adding a second sink never clashes on a name.
    auto console =
        std::make_shared<spdlog::logger>("silent-siege", std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
    console->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
    console->set_level(spdlog::level::info);
    console->flush_on(spdlog::level::info);
    return log.addSink([console](engine::LogLevel level, std::string_view message) {
        // Messages are text, never format strings: braces in them must print as they are.
        console->log(level == engine::LogLevel::Error ? spdlog::level::err : spdlog::level::info, "{}", message);
    });
}

}  // namespace platform
