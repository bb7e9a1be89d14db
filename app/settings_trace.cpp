/*
 * Appends each trace event to a file as one JSON line, unbuffered, so lines already written
 * outlive a killed process. The three event methods build the JSON and hand it to line(), which
 * does the writing; the object owns the descriptor from open() until its destructor closes it.
 */
#include "app/settings_trace.hpp"

#include <nlohmann/json.hpp>

#include "engine/describe.hpp"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace app {

namespace {

// A key that is not valid UTF-8 is still traced, with replacement characters.
std::string text(const nlohmann::json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

}  // namespace

std::unique_ptr<SettingsTrace> SettingsTrace::open(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<SettingsTrace>(new SettingsTrace(fd));
}

SettingsTrace::~SettingsTrace() { ::close(fd_); }

void SettingsTrace::writing(std::string_view key, const platform::StoredValue& value) {
    const bool isInt = value.type == platform::StoredValue::Type::Int;
    line(text({{"writing",
                {{"key", key},
                 {"type", isInt ? "int" : "float"},
                 {"value", isInt ? nlohmann::json(value.i) : engine::detail::floatJson(value.f)}}}}));
}

void SettingsTrace::returned(std::string_view key) { line(text({{"returned", key}})); }

void SettingsTrace::transaction(bool begins) { line(text({{"transaction", begins ? "begin" : "end"}})); }

void SettingsTrace::line(const std::string& text) {
    // A trace that cannot be written only loses the trace; the game goes on.
    const std::string whole = text + "\n";
    // write may take only part of the line: if 10 of 30 bytes go out, the next call sends the
    // other 20. An interrupted call is retried; on any other failure the rest is dropped, which
    // can leave a cut line.
    std::size_t done = 0;
    while (done < whole.size()) {
        const ssize_t n = ::write(fd_, whole.data() + done, whole.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace app
