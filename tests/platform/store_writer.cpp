// The crash tests' writer: from index FIRST on, makes the planned writes through the
// settings store in DATA_DIR. Error log lines go to standard error.
//   ss_store_writer DATA_DIR FIRST
//     store writing inline; writes until killed, printing each index once its write returned.
//   ss_store_writer DATA_DIR FIRST background COUNT
//     store writing in the background; makes COUNT writes in a burst, printing "w N" as write
//     N returns and, every few writes, "d N" once a flush says all up to N is on disk; then
//     prints "done" after a last flush and waits to be killed, or with COUNT 0 ends the
//     process right after its burst of 1,000 writes by returning from main (a clean quit).

#include "engine/log.hpp"
#include "platform/settings_store.hpp"
#include "tests/platform/planned_writes.hpp"

#include <cstdlib>
#include <cstring>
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

void make(platform::SettingsStore& store, std::uint64_t n) {
    const auto w = platform::testing::plannedWrite(n);
    if (w.value.type == platform::StoredValue::Type::Int)
        store.setInt(w.key, w.value.i);
    else
        store.setFloat(w.key, w.value.f);
}

}  // namespace

int main(int argc, char** argv) {
    const bool background = argc == 5 && std::strcmp(argv[3], "background") == 0;
    if (argc != 3 && !background) {
        say(2, "usage: ss_store_writer DATA_DIR FIRST [background COUNT]\n");
        return 2;
    }
    engine::Log log;
    log.addSink([](engine::LogLevel level, std::string_view message) {
        if (level == engine::LogLevel::Error) say(2, std::string(message) + "\n");
    });
    const std::uint64_t first = std::strtoull(argv[2], nullptr, 10);
    if (!background) {
        auto store = platform::openSqliteSettingsStore(argv[1], log, platform::SettingsWrites::Inline);
        for (std::uint64_t n = first;; ++n) {
            make(*store, n);
            say(1, std::to_string(n) + "\n");
        }
    }
    const std::uint64_t count = std::strtoull(argv[4], nullptr, 10);
    auto store = platform::openSqliteSettingsStore(argv[1], log, platform::SettingsWrites::Background);
    if (count == 0) {
        for (std::uint64_t n = first; n < first + 1000; ++n) make(*store, n);
        return 0;  // the store's destructor is the only save point
    }
    for (std::uint64_t n = first; n < first + count; ++n) {
        make(*store, n);
        say(1, "w " + std::to_string(n) + "\n");
        if (n % 16 == 15 && store->flush()) say(1, "d " + std::to_string(n) + "\n");
    }
    if (store->flush()) say(1, "done\n");
    for (;;) pause();
}
