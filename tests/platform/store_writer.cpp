// The crash test's writer: from index FIRST on, makes the planned writes through the
// settings store in DATA_DIR until it is killed, and after each write has returned prints
// its index on standard output. Error log lines go to standard error.
//   ss_store_writer DATA_DIR FIRST

#include "engine/log.hpp"
#include "platform/settings_store.hpp"
#include "tests/platform/planned_writes.hpp"

#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

void say(int fd, const std::string& text) {
    // Straight to the pipe: what was written before a kill must not sit in a buffer.
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) std::_Exit(3);
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        say(2, "usage: ss_store_writer DATA_DIR FIRST\n");
        return 2;
    }
    engine::Log log;
    log.addSink([](engine::LogLevel level, std::string_view message) {
        if (level == engine::LogLevel::Error) say(2, std::string(message) + "\n");
    });
    auto store = platform::openSqliteSettingsStore(argv[1], log);
    for (std::uint64_t n = std::strtoull(argv[2], nullptr, 10);; ++n) {
        const auto w = platform::testing::plannedWrite(n);
        if (w.value.type == platform::StoredValue::Type::Int)
            store->setInt(w.key, w.value.i);
        else
            store->setFloat(w.key, w.value.f);
        say(1, std::to_string(n) + "\n");
    }
}
