/*
 * Checks that a data directory's lock has one holder at a time, and what state results where the
 * directory cannot be written. The tests compare the state each lock reports, and the first also
 * probes the lock file from outside with a plain flock.
 */
#include "platform/data_dir_lock.hpp"

#include "tests/platform/temp_dir.hpp"

#include <gtest/gtest.h>

#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {
namespace {

using State = DataDirLock::State;
using testing::TempDir;

// Whether some process other than the caller's locks could take the directory's lock now
// (flock conflicts between separate opens, in one process too).
bool freeForOthers(const std::filesystem::path& dataDir) {
    // Opened without O_CREAT, so the probe never makes the file itself; if it cannot be opened,
    // the lock counts as free.
    const int fd = ::open((dataDir / DataDirLock::kFileName).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    // LOCK_NB makes a held lock fail at once instead of blocking. A lock gained here goes again
    // with the close below.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

TEST(DataDirLock, OneHolderAtATimeUntilItLetsGo) {
    TempDir dir;
    // Neither level exists yet, so the lock has to create both.
    const auto data = dir / "new" / "data";
    auto first = std::make_unique<DataDirLock>(data);
    EXPECT_EQ(first->state(), State::Held) << "the directory is made for the lock";
    EXPECT_FALSE(freeForOthers(data));
    {
        DataDirLock second(data);
        EXPECT_EQ(second.state(), State::InUse);
    }
    EXPECT_FALSE(freeForOthers(data)) << "a refused copy takes nothing from the holder";
    first.reset();
    EXPECT_TRUE(freeForOthers(data));
    DataDirLock third(data);
    EXPECT_EQ(third.state(), State::Held);
}

TEST(DataDirLock, AnUnwritableDirectoryLocksThroughAnExistingFileElseHoldsNothing) {
    TempDir dir;
    struct Case {
        const char* name;
        bool lockFileExists;
        State expected;
    };
    const Case cases[] = {
        {"lock file from an earlier run", true, State::Held},
        {"no lock file", false, State::NoLockFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto data = dir / c.name;
        std::filesystem::create_directories(data);
        // Must come before the directory is made unwritable, or the file could not be created.
        if (c.lockFileExists) testing::writeFile(data / DataDirLock::kFileName, "");
        testing::UnwritableDir unwritable(data);
        if (!unwritable.binds()) GTEST_SKIP() << "neither permissions nor the immutable attribute bind this user here";
        DataDirLock lock(data);
        EXPECT_EQ(lock.state(), c.expected);
        if (c.expected == State::Held) {
            // A lock taken through the existing file must still shut out a second one.
            DataDirLock second(data);
            EXPECT_EQ(second.state(), State::InUse);
        }
    }
}

}  // namespace
}  // namespace platform
