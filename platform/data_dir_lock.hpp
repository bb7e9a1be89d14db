#pragma once
// One running copy of the game per data directory: two copies writing the same settings
// file would overwrite each other's progress. The lock is an advisory flock on a file in
// the data directory, held while this object lives; the kernel drops it when the process
// ends, however it ends.

#include <filesystem>

namespace platform {

class DataDirLock {
public:
    enum class State {
        Held,        // this process has the directory to itself
        InUse,       // another process holds the lock
        NoLockFile,  // no lock file could be opened (say, a read-only directory); nothing is held
    };

    // Creates the directory and the lock file if need be. Never blocks.
    explicit DataDirLock(const std::filesystem::path& dataDir);
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

    State state() const { return state_; }

    static constexpr const char* kFileName = "silent-siege.lock";

private:
    int fd_ = -1;
    State state_ = State::NoLockFile;
};

}  // namespace platform
