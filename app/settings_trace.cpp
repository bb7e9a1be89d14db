#include "app/settings_trace.hpp"

#include <nlohmann/json.hpp>

#include "engine/describe.hpp"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace app {

std::unique_ptr<TracedSettingsStore> TracedSettingsStore::open(const std::filesystem::path& file,
                                                               platform::SettingsStore& inner) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    return std::unique_ptr<TracedSettingsStore>(new TracedSettingsStore(fd, inner));
}

TracedSettingsStore::~TracedSettingsStore() { ::close(fd_); }

void TracedSettingsStore::line(const std::string& text) {
    // A trace that cannot be written only loses the trace; the game goes on.
    const std::string whole = text + "\n";
    std::size_t done = 0;
    while (done < whole.size()) {
        const ssize_t n = ::write(fd_, whole.data() + done, whole.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

namespace {

// A key that is not valid UTF-8 is still traced, with replacement characters.
std::string text(const nlohmann::json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

}  // namespace

void TracedSettingsStore::setInt(std::string_view key, std::int32_t value) {
    line(text({{"writing", {{"key", key}, {"type", "int"}, {"value", value}}}}));
    inner_.setInt(key, value);
    line(text({{"returned", key}}));
}

void TracedSettingsStore::setFloat(std::string_view key, float value) {
    line(text({{"writing", {{"key", key}, {"type", "float"}, {"value", engine::detail::floatJson(value)}}}}));
    inner_.setFloat(key, value);
    line(text({{"returned", key}}));
}

}  // namespace app
