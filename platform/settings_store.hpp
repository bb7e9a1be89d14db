#pragma once
// The persistent key-value settings store: 32-bit int and float values under string
// keys, one flat namespace. A write reads back at once; it reaches the disk soon after,
// and flush() waits until it has.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Log;
}

namespace platform {

struct StoredValue {
    enum class Type { Int, Float };
    Type type = Type::Int;
    std::int32_t i = 0;
    float f = 0;
    bool operator==(const StoredValue&) const = default;

    // Reading across types converts rather than failing: an int reads as the nearest float;
    // a float reads as the nearest int (halves away from zero), clamped to the int32 range,
    // and NaN, which has no sensible int, reads as the caller's default.
    std::int32_t asInt(std::int32_t ifNaN) const;
    float asFloat() const;
};

class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    virtual std::int32_t getInt(std::string_view key, std::int32_t defaultValue) = 0;
    virtual void setInt(std::string_view key, std::int32_t value) = 0;
    virtual float getFloat(std::string_view key, float defaultValue) = 0;
    virtual void setFloat(std::string_view key, float value) = 0;
    // Waits until every earlier write is on disk (one more try for any a failure held
    // back) and says whether all are. Inside a transaction it returns false at once: the
    // saving waits for the end.
    virtual bool flush() = 0;

    // What is stored under a key, if anything (automation and tests).
    virtual std::optional<StoredValue> lookup(std::string_view key) = 0;
    virtual std::map<std::string, StoredValue> all() = 0;

    // The writes of one player action (a purchase, a win, a reward) between these two reach
    // storage together: after a crash, all of them or none. Reads inside see the new values;
    // a flush inside waits for the end. Transactions nest: the outermost end commits. Use
    // SettingsTransaction rather than calling these in pairs.
    virtual void beginTransaction() {}
    virtual void commitTransaction() {}

    // Told the key of each value as it reaches storage (in a transaction: at its end; after
    // a failed write: once saving works again). One observer; null removes it.
    using SavedObserver = std::function<void(std::string_view key)>;
    // Called on the thread that uses the store, during one of its writes or flushes.
    virtual void setSavedObserver(SavedObserver) {}
};

// One player action's writes as one transaction, for the scope of this object. An exception
// leaving the scope still commits: the run goes on reading those values, so the file must hold them.
class SettingsTransaction {
public:
    explicit SettingsTransaction(SettingsStore& store) : store_(store) { store_.beginTransaction(); }
    ~SettingsTransaction() { store_.commitTransaction(); }
    SettingsTransaction(const SettingsTransaction&) = delete;
    SettingsTransaction& operator=(const SettingsTransaction&) = delete;

private:
    SettingsStore& store_;
};

// Longer keys are kept for the run but not saved: far beyond any key the game builds, and a
// runaway key must not grow the file without bound.
constexpr std::size_t kMaxSettingsKeyBytes = 64 * 1024;

// For unit tests: nothing touches the disk.
class MemorySettingsStore final : public SettingsStore {
public:
    std::int32_t getInt(std::string_view key, std::int32_t defaultValue) override;
    void setInt(std::string_view key, std::int32_t value) override;
    float getFloat(std::string_view key, float defaultValue) override;
    void setFloat(std::string_view key, float value) override;
    bool flush() override { return true; }
    std::optional<StoredValue> lookup(std::string_view key) override;
    std::map<std::string, StoredValue> all() override;
    void beginTransaction() override { ++depth_; }
    void commitTransaction() override;
    void setSavedObserver(SavedObserver observer) override { observer_ = std::move(observer); }

private:
    void wrote(std::string_view key);

    std::map<std::string, StoredValue, std::less<>> values_;
    int depth_ = 0;
    std::vector<std::string> pending_;  // written in the open transaction, in order
    SavedObserver observer_;
};

// Where the SQLite store's disk work happens. Background: on a writer thread of its own, so
// a write costs the game's thread no disk time; the writer commits what arrived meanwhile
// in order, one transaction a batch. Inline: within each write. The browser build is
// inline: it links without threads, and its commit waits for IndexedDB through the page's
// own thread (platform/web), which no other thread may do.
enum class SettingsWrites { Background, Inline };
#if defined(__EMSCRIPTEN__)
inline constexpr SettingsWrites kSettingsWrites = SettingsWrites::Inline;
#else
inline constexpr SettingsWrites kSettingsWrites = SettingsWrites::Background;
#endif

// settings.db in the data directory: SQLite, WAL with full sync. Never fails: a damaged
// file, or a settings.db that is not a regular file, is moved aside (settings.db.corrupt-<n>)
// and replaced by a fresh one holding every row that could still be read from it; a -wal or
// -shm without its database is kept aside (settings.db.orphan-<n>-wal) rather than replayed
// or deleted; an empty settings.db is said and used. When no file can be used, the store
// keeps values in memory and tries the file again at each later write; once it works, every
// value of the run is saved. Each of these gets one log line. A write that fails is said
// once, reads back for the run, and is saved with the next write that works (in the
// background, also by retries after a growing wait). Destroying the store saves what is left.
std::unique_ptr<SettingsStore> openSqliteSettingsStore(const std::filesystem::path& dataDir, engine::Log& log,
                                                       SettingsWrites writes = kSettingsWrites);

// $XDG_DATA_HOME/silent-siege, else ~/.local/share/silent-siege.
std::filesystem::path defaultDataDir();

}  // namespace platform
