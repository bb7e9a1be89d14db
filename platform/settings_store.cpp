#include "platform/settings_store.hpp"

#include "engine/log.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

std::int32_t StoredValue::asInt(std::int32_t ifNaN) const {
    if (type == Type::Int) return i;
    if (std::isnan(f)) return ifNaN;
    // Compare as double: float cannot represent INT32_MAX exactly.
    const double rounded = std::round(static_cast<double>(f));
    if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

float StoredValue::asFloat() const { return type == Type::Float ? f : static_cast<float>(i); }

namespace {

StoredValue intValue(std::int32_t v) { return {StoredValue::Type::Int, v, 0}; }
StoredValue floatValue(float v) { return {StoredValue::Type::Float, 0, v}; }

using ValueMap = std::map<std::string, StoredValue, std::less<>>;

std::optional<StoredValue> find(const ValueMap& values, std::string_view key) {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

void put(ValueMap& values, std::string_view key, StoredValue value) {
    auto it = values.find(key);
    if (it == values.end())
        values.emplace(std::string(key), value);
    else
        it->second = value;
}

}  // namespace

std::int32_t MemorySettingsStore::getInt(std::string_view key, std::int32_t defaultValue) {
    auto v = find(values_, key);
    return v ? v->asInt(defaultValue) : defaultValue;
}

void MemorySettingsStore::setInt(std::string_view key, std::int32_t value) {
    put(values_, key, intValue(value));
    wrote(key);
}

float MemorySettingsStore::getFloat(std::string_view key, float defaultValue) {
    auto v = find(values_, key);
    return v ? v->asFloat() : defaultValue;
}

void MemorySettingsStore::setFloat(std::string_view key, float value) {
    put(values_, key, floatValue(value));
    wrote(key);
}

void MemorySettingsStore::wrote(std::string_view key) {
    if (depth_ == 0) {
        if (observer_) observer_(key);
        return;
    }
    std::erase(pending_, key);
    pending_.emplace_back(key);
}

void MemorySettingsStore::commitTransaction() {
    if (depth_ == 0 || --depth_ > 0) return;
    for (const auto& key : std::exchange(pending_, {}))
        if (observer_) observer_(key);
}

std::optional<StoredValue> MemorySettingsStore::lookup(std::string_view key) { return find(values_, key); }

std::map<std::string, StoredValue> MemorySettingsStore::all() { return {values_.begin(), values_.end()}; }

namespace {

// The type column says how to read the value column; the value column has no declared
// type so SQLite keeps ints as INTEGER and floats as REAL, and the sqlite3 tool shows both.
constexpr int kTypeInt = 0;
constexpr int kTypeFloat = 1;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS settings ("
    " key TEXT PRIMARY KEY,"
    " type INTEGER NOT NULL CHECK (type IN (0, 1)),"
    " value NOT NULL)";

constexpr const char* kUpsert =
    "INSERT INTO settings (key, type, value) VALUES (?1, ?2, ?3)"
    " ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";

constexpr const char* kSelectAll = "SELECT key, type, value FROM settings";

// Another copy of the game is kept out by the data directory's lock; only a tool holding
// the file (the sqlite3 shell, a backup) could make a write wait, so don't stall a frame for long.
constexpr int kBusyTimeoutMs = 1000;

// Why opening failed, and whether the file itself is the problem (so it is worth replacing).
struct OpenFailure {
    bool damaged = false;
    std::string why;
};

bool isDamage(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// A key as log lines show it: quoted, and cut short so a line stays a line.
std::string quoted(std::string_view key) {
    constexpr std::size_t kShown = 60;
    return "\"" + std::string(key.substr(0, kShown)) + (key.size() > kShown ? "...\"" : "\"");
}

std::string describe(sqlite3* db, int code) {
    // errmsg is only meaningful while the code is the connection's latest.
    if (db && sqlite3_errcode(db) == code) return sqlite3_errmsg(db);
    return sqlite3_errstr(code);
}

class Statement {
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt_); }

    // `kept` tells SQLite the statement is reused for the store's whole life.
    int prepare(sqlite3* db, const char* sql, bool kept = false) {
        return sqlite3_prepare_v3(db, sql, -1, kept ? SQLITE_PREPARE_PERSISTENT : 0, &stmt_, nullptr);
    }
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Reads every row into `values`; rows holding text or blobs (only a hand edit puts them
// there) are counted in `ignored`. Returns SQLITE_OK or the failing step's code; the rows
// read before a failure stay in `values`.
int loadRows(sqlite3* db, ValueMap& values, int& ignored, const char* sql = kSelectAll) {
    Statement select;
    int rc = select.prepare(db, sql);
    if (rc != SQLITE_OK) return rc;
    sqlite3_stmt* s = select.get();
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        std::string key(keyText ? keyText : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
        const int storage = sqlite3_column_type(s, 2);
        if (storage != SQLITE_INTEGER && storage != SQLITE_FLOAT) {
            ++ignored;
            continue;
        }
        if (sqlite3_column_int(s, 1) == kTypeFloat) {
            put(values, key, floatValue(static_cast<float>(sqlite3_column_double(s, 2))));
        } else {
            const sqlite3_int64 v = sqlite3_column_int64(s, 2);
            const sqlite3_int64 lo = std::numeric_limits<std::int32_t>::min();
            const sqlite3_int64 hi = std::numeric_limits<std::int32_t>::max();
            put(values, key, intValue(static_cast<std::int32_t>(v < lo ? lo : v > hi ? hi : v)));
        }
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Why a value cannot go into the file, if it cannot.
std::optional<std::string> unsavable(std::string_view key, StoredValue value) {
    // SQLite turns NaN into NULL, which the table refuses.
    if (value.type == StoredValue::Type::Float && std::isnan(value.f)) return "NaN under " + quoted(key);
    if (key.size() > kMaxSettingsKeyBytes)
        return "a key of " + std::to_string(key.size()) + " bytes (at most " + std::to_string(kMaxSettingsKeyBytes) +
               "), " + quoted(key);
    return std::nullopt;
}

// One open connection to settings.db.
class SettingsFile {
public:
    explicit SettingsFile(fs::path file) : file_(std::move(file)) {}
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    ~SettingsFile() {
        // Statements must go before the connection; closing the last connection
        // checkpoints the WAL into the main file.
        upsert_.reset();
        sqlite3_close_v2(db_);
    }

    // Opens the file and reads its rows into `values`.
    std::optional<OpenFailure> open(ValueMap& values, int& ignored) {
        int rc = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) return fail(rc);
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        // Until the file has passed its check, closing must not write into it: a damaged
        // file is kept as it was found.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

        // A garbage file is only noticed when the first page is read, which happens here.
        if (auto damage = quickCheck()) return damage;

        rc = sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(rc);

        rc = sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(rc);

        upsert_ = std::make_unique<Statement>();
        rc = upsert_->prepare(db_, kUpsert, true);
        if (rc != SQLITE_OK) return fail(rc);

        rc = loadRows(db_, values, ignored);
        if (rc != SQLITE_OK) return fail(rc);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        return std::nullopt;
    }

    // The values under `keys`, in one transaction (a single key: one autocommit statement),
    // synced before this returns. On failure nothing of it is in the file.
    int save(const ValueMap& values, const std::vector<std::string>& keys) {
        if (keys.size() == 1) return upsert(keys.front(), values.find(keys.front())->second);
        int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return rc;
        for (const auto& key : keys)
            if ((rc = upsert(key, values.find(key)->second)) != SQLITE_OK) break;
        if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return rc;
    }

    // Folds the WAL back into the main file when nobody is reading; never waits for that.
    void checkpoint() { sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr); }

    std::string describe(int code) const { return platform::describe(db_, code); }

private:
    std::optional<OpenFailure> fail(int code) { return OpenFailure{isDamage(code), describe(code)}; }

    std::optional<OpenFailure> quickCheck() {
        Statement check;
        int rc = check.prepare(db_, "PRAGMA quick_check");
        if (rc != SQLITE_OK) return fail(rc);
        rc = sqlite3_step(check.get());
        if (rc != SQLITE_ROW) return fail(rc);
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
        std::string verdict = text ? text : "";
        if (verdict == "ok") return std::nullopt;
        // The report spans lines; the log entry must stay one line and short.
        for (char& c : verdict)
            if (c == '\n') c = ' ';
        if (verdict.size() > 160) verdict = verdict.substr(0, 160) + "...";
        return OpenFailure{true, "integrity check: " + verdict};
    }

    int upsert(std::string_view key, StoredValue value) {
        sqlite3_stmt* s = upsert_->get();
        sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (value.type == StoredValue::Type::Int) {
            sqlite3_bind_int(s, 2, kTypeInt);
            sqlite3_bind_int(s, 3, value.i);
        } else {
            sqlite3_bind_int(s, 2, kTypeFloat);
            sqlite3_bind_double(s, 3, static_cast<double>(value.f));
        }
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    fs::path file_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<Statement> upsert_;
};

fs::path withSuffix(const fs::path& file, std::string_view suffix) {
    fs::path p = file;
    p += suffix;
    return p;
}

// The files SQLite keeps beside settings.db; "" is the database itself.
constexpr std::string_view kAllParts[] = {"", "-wal", "-shm", "-journal"};

// Moves the given parts of settings.db to settings.db.<label>-<n><part>, never replacing
// an earlier copy of any part. Returns the new base path, or sets `why`.
std::optional<fs::path> moveAside(const fs::path& file, std::string_view label,
                                  const std::vector<std::string_view>& parts, std::string& why) {
    for (int n = 1; n <= 1000; ++n) {
        const fs::path target = withSuffix(file, "." + std::string(label) + "-" + std::to_string(n));
        std::error_code ec;
        bool taken = false;
        for (auto part : kAllParts) taken = taken || fs::exists(fs::symlink_status(withSuffix(target, part), ec));
        if (taken) continue;

        for (auto part : parts) {
            fs::rename(withSuffix(file, part), withSuffix(target, part), ec);
            if (ec) {
                why = part == parts.front()
                          ? ec.message()
                          : "moved " + target.string() + " but not its " + std::string(part) + " file: " + ec.message();
                return std::nullopt;
            }
        }
        return target;
    }
    why = "too many earlier copies";
    return std::nullopt;
}

// A damaged settings.db goes aside with its companions: its log must not be replayed onto
// the fresh file. (A rollback journal never outlives the open: SQLite plays it back first.)
std::vector<std::string_view> damagedParts(const fs::path& file) {
    std::vector<std::string_view> parts;
    std::error_code ec;
    for (auto part : kAllParts)
        if (part.empty() || fs::exists(fs::symlink_status(withSuffix(file, part), ec))) parts.push_back(part);
    return parts;
}

// A -wal or -shm with content but no database (or an empty one) beside it belongs to a file
// that is gone. SQLite would silently delete it, so it is kept aside instead. (SQLite never
// writes a log before the database's first page, so a crash cannot leave this state.)
std::vector<std::string_view> strayParts(const fs::path& file) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (!ec && size > 0) return {};
    std::vector<std::string_view> parts;
    for (std::string_view part : {"-wal", "-shm"}) {
        const auto companion = withSuffix(file, part);
        if (fs::is_regular_file(companion, ec) && fs::file_size(companion, ec) > 0 && !ec) parts.push_back(part);
    }
    return parts;
}

// What settings.db or a companion is when it is there but not a regular file (SQLite would
// hang on a FIFO and fail on a folder), else nothing.
std::optional<std::string> notARegularFile(const fs::path& file) {
    for (auto part : kAllParts) {
        std::error_code ec;
        const auto status = fs::status(withSuffix(file, part), ec);
        if (ec || status.type() == fs::file_type::not_found || status.type() == fs::file_type::regular) continue;
        const std::string what = status.type() == fs::file_type::directory ? "a folder"
                                 : status.type() == fs::file_type::fifo    ? "a FIFO"
                                 : status.type() == fs::file_type::socket  ? "a socket"
                                 : status.type() == fs::file_type::block || status.type() == fs::file_type::character
                                     ? "a device"
                                     : "not a regular file";
        return withSuffix(file, part).filename().string() + " is " + what;
    }
    return std::nullopt;
}

std::string fileUri(const fs::path& file) {
    std::string uri = "file:";
    for (unsigned char c : file.string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0xf];
        }
    }
    return uri;
}

// When settings.db is sound but cannot be written (say, a read-only directory), the
// player's saved values still apply for this run.
ValueMap readSaved(const fs::path& file) {
    ValueMap values;
    // A WAL file cannot be read without its -shm index, which a read-only directory cannot
    // get; "immutable" reads the main file alone, missing at worst the last writes of a crash.
    for (const char* query : {"?mode=ro", "?mode=ro&immutable=1"}) {
        sqlite3* db = nullptr;
        int ignored = 0;
        int rc = sqlite3_open_v2((fileUri(file) + query).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (rc == SQLITE_OK) rc = loadRows(db, values, ignored);
        sqlite3_close_v2(db);
        if (rc == SQLITE_OK) break;
        values.clear();
    }
    return values;
}

// What can still be read from a damaged file: its rows from the table itself (the key
// index may be what is damaged), and how many keys the index names that the table no
// longer gives.
struct Salvage {
    ValueMap values;
    std::size_t lost = 0;
};

Salvage salvage(const fs::path& file) {
    Salvage found;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((fileUri(file) + "?mode=ro").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
        SQLITE_OK) {
        int ignored = 0;
        // Lets the schema through when a page it names lies past a cut-short end.
        sqlite3_exec(db, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr);
        loadRows(db, found.values, ignored, "SELECT key, type, value FROM settings NOT INDEXED");
        Statement keys;
        if (keys.prepare(db, "SELECT key FROM settings INDEXED BY sqlite_autoindex_settings_1") == SQLITE_OK) {
            std::set<std::string, std::less<>> missing;
            while (sqlite3_step(keys.get()) == SQLITE_ROW) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(keys.get(), 0));
                std::string key(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(keys.get(), 0)));
                if (!found.values.count(key)) missing.insert(std::move(key));
            }
            found.lost = missing.size();
        }
        found.lost += static_cast<std::size_t>(ignored);
    }
    sqlite3_close_v2(db);
    return found;
}

// The store the game uses: reads and writes go to memory on the caller's thread; the file
// side (settings.db, its retries and reattaching) runs on the store's own writer thread, or,
// with SettingsWrites::Inline, within each write. Whatever the file side has to say (log
// lines, keys saved, values found in a file reattached) is handed back to the game's thread
// and said there, at its next write or flush, so sinks and observers only ever run on it.
class SqliteSettingsStore final : public SettingsStore {
public:
    SqliteSettingsStore(engine::Log& log, fs::path dataDir, SettingsWrites mode)
        : log_(log), dataDir_(std::move(dataDir)), file_(dataDir_ / "settings.db"), mode_(mode) {}

    ~SqliteSettingsStore() override {
        if (writer_.joinable()) {
            {
                std::lock_guard lock(queueMutex_);
                stop_ = true;
            }
            work_.notify_one();
            writer_.join();
        }
        std::lock_guard lock(gameMutex_);
        drain();
    }

    // The first opening, on the caller's thread: says what it found, and falls back to
    // memory if it must. Then the writer thread starts.
    void start() {
        ValueMap fromFile;
        std::vector<std::string> salvaged;
        if (auto why = attach(false, fromFile, salvaged)) {
            say(engine::LogLevel::Error, *why);
        } else {
            pending_ = std::move(salvaged);
        }
        // A sound file that cannot be written still applies.
        values_ = fromFile;
        fileValues_ = std::move(fromFile);
        if (db_) save();
        drain();
        if (mode_ == SettingsWrites::Background) writer_ = std::thread([this] { writeLoop(); });
    }

    std::int32_t getInt(std::string_view key, std::int32_t defaultValue) override {
        std::lock_guard lock(gameMutex_);
        auto v = find(values_, key);
        return v ? v->asInt(defaultValue) : defaultValue;
    }

    void setInt(std::string_view key, std::int32_t value) override { write(key, intValue(value)); }

    float getFloat(std::string_view key, float defaultValue) override {
        std::lock_guard lock(gameMutex_);
        auto v = find(values_, key);
        return v ? v->asFloat() : defaultValue;
    }

    void setFloat(std::string_view key, float value) override { write(key, floatValue(value)); }

    bool flush() override {
        std::lock_guard lock(gameMutex_);
        if (depth_ > 0) {
            // Saved at the transaction's end, which is not yet: nothing to report as saved.
            flushWanted_ = true;
            return false;
        }
        return flushNow();
    }

    std::optional<StoredValue> lookup(std::string_view key) override {
        std::lock_guard lock(gameMutex_);
        return find(values_, key);
    }

    std::map<std::string, StoredValue> all() override {
        std::lock_guard lock(gameMutex_);
        return {values_.begin(), values_.end()};
    }

    void beginTransaction() override {
        std::lock_guard lock(gameMutex_);
        ++depth_;
    }

    void commitTransaction() override {
        std::lock_guard lock(gameMutex_);
        if (depth_ == 0 || --depth_ > 0) return;
        std::vector<Queued> items;
        for (auto& key : std::exchange(inTransaction_, {})) {
            const StoredValue value = values_.find(key)->second;
            const std::uint64_t seq = latestSeq_.find(key)->second;
            items.push_back({std::move(key), value, seq});
        }
        hand(std::move(items));
        if (std::exchange(flushWanted_, false)) flushNow();
        drain();
    }

    void setSavedObserver(SavedObserver observer) override {
        std::lock_guard lock(gameMutex_);
        observer_ = std::move(observer);
    }

private:
    // One write on its way to the file; `seq` tells a saved value from a later one of its key.
    struct Queued {
        std::string key;
        StoredValue value;
        std::uint64_t seq;
    };

    // ---- the game's side (under gameMutex_) ----

    void write(std::string_view key, StoredValue value) {
        std::lock_guard lock(gameMutex_);
        put(values_, key, value);
        const std::uint64_t seq = ++lastSeq_;
        if (auto it = latestSeq_.find(key); it != latestSeq_.end())
            it->second = seq;
        else
            latestSeq_.emplace(std::string(key), seq);
        if (auto why = unsavable(key, value))
            // Bad input, not a storage problem: say so each time; an older unsaved value is dropped too.
            log_.error("settings: not saving " + *why + "; it lasts for this run only");
        if (depth_ > 0) {
            std::erase(inTransaction_, key);
            inTransaction_.emplace_back(key);
        } else {
            std::vector<Queued> one;
            one.push_back({std::string(key), value, seq});
            hand(std::move(one));
        }
        drain();
    }

    // The writes reach the file side together, so they land in one SQLite transaction.
    void hand(std::vector<Queued> items) {
        if (items.empty()) return;
        if (mode_ == SettingsWrites::Inline) {
            writeOut(std::move(items), false);
            return;
        }
        {
            std::lock_guard lock(queueMutex_);
            for (auto& item : items) queue_.push_back(std::move(item));
        }
        work_.notify_one();
    }

    // Everything handed over so far, in the file (or tried once more and failed); inline,
    // the WAL folded back too. True when nothing is left unsaved.
    bool flushNow() {
        bool saved = false;
        if (mode_ == SettingsWrites::Inline) {
            saved = writeOut({}, true);
        } else {
            std::unique_lock lock(queueMutex_);
            const std::uint64_t ticket = ++flushTicket_;
            work_.notify_one();
            done_.wait(lock, [&] { return doneTicket_ >= ticket; });
            saved = lastAttemptSaved_;
        }
        drain();
        return saved;
    }

    // Says what the file side had to say, on this thread.
    void drain() {
        Reports reports;
        {
            std::lock_guard lock(queueMutex_);
            reports = std::exchange(reports_, {});
        }
        for (auto& [key, value] : reports.found)
            if (!values_.count(key)) values_.emplace(key, value);
        // A key whose latest write is newer than what was saved has not reached the file yet.
        for (const auto& [key, seq] : reports.saved) {
            auto it = latestSeq_.find(key);
            if ((it == latestSeq_.end() ? 0 : it->second) == seq && observer_) observer_(key);
        }
        for (const auto& [level, line] : reports.lines) log_.write(level, line);
    }

    // ---- the file side: the writer thread, or the game's thread when inline ----

    void writeLoop() {
        using Clock = std::chrono::steady_clock;
        // A failed commit is tried again after a wait that grows, so a full disk is not hammered.
        constexpr auto kFirstRetry = std::chrono::milliseconds(50);
        constexpr auto kLongestRetry = std::chrono::milliseconds(2000);
        std::chrono::milliseconds retryAfter = kFirstRetry;
        bool retrying = false;  // a failed commit waits for retryAt
        Clock::time_point retryAt{};
        std::unique_lock lock(queueMutex_);
        for (;;) {
            // While a retry is due, new writes wait for it with the failed ones, unless a flush
            // or the end asks now.
            auto due = [&] {
                return stop_ || flushTicket_ > doneTicket_ || (retrying ? Clock::now() >= retryAt : !queue_.empty());
            };
            if (retrying)
                work_.wait_until(lock, retryAt, due);
            else
                work_.wait(lock, due);
            if (!due()) continue;
            auto items = std::exchange(queue_, {});
            const std::uint64_t ticket = flushTicket_;
            const bool stopping = stop_;
            lock.unlock();
            // A commit is durable by itself; the WAL is folded back into the main file only at
            // the end, so a save point waits for one sync, not three.
            const bool saved = writeOut(std::move(items), stopping);
            lock.lock();
            retrying = !saved;
            if (saved) {
                retryAfter = kFirstRetry;
            } else {
                retryAt = Clock::now() + retryAfter;
                retryAfter = std::min<std::chrono::milliseconds>(retryAfter * 2, kLongestRetry);
            }
            lastAttemptSaved_ = saved;
            doneTicket_ = ticket;
            done_.notify_all();
            if (stopping) return;
        }
    }

    // Takes the handed writes in order (a key written again keeps only its latest value,
    // moved to the end) and saves all that is unsaved in one transaction.
    bool writeOut(std::vector<Queued> items, bool checkpoint) {
        for (auto& item : items) {
            put(fileValues_, item.key, item.value);
            seqOf_[item.key] = item.seq;
            std::erase(pending_, item.key);
            if (!unsavable(item.key, item.value)) pending_.push_back(std::move(item.key));
        }
        save();
        if (checkpoint && db_) db_->checkpoint();
        return pending_.empty();
    }

    void say(engine::LogLevel level, std::string line) {
        std::lock_guard lock(queueMutex_);
        reports_.lines.emplace_back(level, std::move(line));
    }

    // Opens settings.db, setting aside what cannot be used. Returns why no file could be
    // used (the line to log), else fills `values` from the file and `salvaged` with the keys
    // rescued from a damaged one, which the fresh file does not hold yet. When `retry`,
    // failures are not said again, but whatever is moved aside always is.
    std::optional<std::string> attach(bool retry, ValueMap& values, std::vector<std::string>& salvaged) {
        std::error_code ec;
        fs::create_directories(dataDir_, ec);
        if (ec)
            return "settings: cannot create data directory " + dataDir_.string() + " (" + ec.message() + ")" +
                   kInMemory;

        bool movedSomething = false;
        if (auto stray = strayParts(file_); !stray.empty()) {
            std::string why;
            auto movedTo = moveAside(file_, "orphan", stray, why);
            auto names = [&](const fs::path& base) {
                std::string joined;
                for (auto part : stray)
                    joined += (joined.empty() ? "" : " and ") + withSuffix(base, part).filename().string();
                return joined;
            };
            if (!movedTo)
                return "settings: found " + names(file_) + " in " + dataDir_.string() +
                       " without its settings.db and could not move it aside (" + why + ")" + kInMemory;
            say(engine::LogLevel::Error, "settings: found " + names(file_) + " in " + dataDir_.string() +
                                             " without its settings.db; kept " +
                                             (stray.size() > 1 ? "them as " : "it as ") + names(*movedTo) +
                                             " rather than replay or delete it, and started with fresh settings");
            movedSomething = true;
        }

        std::optional<OpenFailure> failure;
        const auto odd = notARegularFile(file_);
        if (odd) {
            failure = OpenFailure{true, *odd};
        } else {
            if (!retry && !movedSomething && fs::is_regular_file(file_, ec) && fs::file_size(file_, ec) == 0 && !ec)
                say(engine::LogLevel::Error, "settings: " + file_.string() +
                                                 " is empty (0 bytes), so no saved value was read; starting with "
                                                 "fresh settings");
            failure = connect(values);
            if (!failure) return std::nullopt;
        }

        // Only a file SQLite calls damaged is replaced; a permission or I/O problem leaves a
        // possibly good file alone.
        if (!failure->damaged) {
            std::string line = "settings: cannot open " + file_.string() + " for writing (" + failure->why + ")";
            if (retry) return line;
            values = readSaved(file_);
            return line + "; " +
                   (values.empty() ? "" : "using its " + std::to_string(values.size()) + " saved value(s); ") +
                   "changes are kept for this run and saved once the file can be written";
        }

        Salvage rescued;
        if (!odd) rescued = salvage(file_);
        std::string why;
        auto movedTo = moveAside(file_, "corrupt", damagedParts(file_), why);
        if (!movedTo)
            return "settings: " + file_.string() + " is damaged (" + failure->why + ") and could not be moved aside (" +
                   why + ")" + kInMemory;
        const std::string counts = rescued.values.empty() && rescued.lost == 0
                                       ? "no value could be read from it"
                                       : std::to_string(rescued.values.size()) + " value(s) read from it were saved, " +
                                             std::to_string(rescued.lost) + " lost";
        ValueMap fresh;
        if (auto again = connect(fresh)) {
            values = std::move(rescued.values);
            return "settings: " + file_.string() + " was damaged (" + failure->why + ") and was moved to " +
                   movedTo->string() + " (" + counts + "), but a fresh file could not be made (" + again->why + ")" +
                   kInMemory;
        }
        say(engine::LogLevel::Error, "settings: " + file_.string() + " was damaged (" + failure->why +
                                         "); moved it to " + movedTo->string() +
                                         " and started a fresh file: " + counts);
        for (auto& [key, value] : rescued.values) {
            if (unsavable(key, value)) continue;
            salvaged.push_back(key);
            put(values, key, value);
        }
        return std::nullopt;
    }

    std::optional<OpenFailure> connect(ValueMap& values) {
        auto file = std::make_unique<SettingsFile>(file_);
        int ignored = 0;
        ValueMap read;
        if (auto failure = file->open(read, ignored)) return failure;
        if (ignored > 0)
            say(engine::LogLevel::Error, "settings: ignored " + std::to_string(ignored) + " row(s) of " +
                                             file_.string() + " that hold neither an int nor a float");
        values = std::move(read);
        db_ = std::move(file);
        return std::nullopt;
    }

    // Everything not yet in the file goes in one transaction: the held-back values of failed
    // writes travel with the next write that works, so a full disk that frees up loses nothing.
    void save() {
        if (pending_.empty()) return;
        bool reattached = false;
        if (!db_) {
            ValueMap fromFile;
            std::vector<std::string> salvaged;
            if (attach(true, fromFile, salvaged)) {
                ++failedWrites_;
                return;
            }
            // The run's values win; what the file holds beyond them is the player's too.
            ValueMap found;
            for (auto& [key, value] : fromFile)
                if (!fileValues_.count(key)) {
                    fileValues_.emplace(key, value);
                    found.emplace(key, value);
                }
            pending_.clear();
            for (const auto& [key, value] : fileValues_)
                if (!unsavable(key, value)) pending_.push_back(key);
            std::lock_guard lock(queueMutex_);
            for (auto& entry : found) reports_.found.insert(std::move(entry));
            reattached = true;
        }
        if (const int rc = db_->save(fileValues_, pending_); rc != SQLITE_OK) {
            // A full disk fails every write until space returns: one line per episode, not per write.
            if (++failedWrites_ == 1)
                say(engine::LogLevel::Error, "settings: could not save " + platform::quoted(pending_.back()) + " to " +
                                                 file_.string() + " (" + db_->describe(rc) +
                                                 "); changes are kept for this run and saved once saving works again");
            return;
        }
        const std::size_t saved = pending_.size();
        {
            std::lock_guard lock(queueMutex_);
            for (auto& key : std::exchange(pending_, {})) {
                auto seq = seqOf_.find(key);
                reports_.saved.emplace_back(std::move(key), seq == seqOf_.end() ? 0 : seq->second);
            }
        }
        if (reattached)
            say(engine::LogLevel::Info, "settings: " + file_.string() + " can be written now; saved the run's " +
                                            std::to_string(saved) + " value(s) to it");
        else if (failedWrites_ > 0)
            say(engine::LogLevel::Info, "settings: saving to " + file_.string() + " works again; every change since " +
                                            std::to_string(failedWrites_) + " failed write(s) is saved");
        failedWrites_ = 0;
    }

    static constexpr const char* kInMemory = "; settings are kept for this run and saved once the file can be used";

    engine::Log& log_;
    fs::path dataDir_;
    fs::path file_;
    const SettingsWrites mode_;

    // The game's side.
    std::mutex gameMutex_;
    ValueMap values_;
    std::map<std::string, std::uint64_t, std::less<>> latestSeq_;  // of each key's latest write
    std::uint64_t lastSeq_ = 0;
    std::vector<std::string> inTransaction_;  // keys written in the open transaction, in order
    int depth_ = 0;                           // open transactions
    bool flushWanted_ = false;
    SavedObserver observer_;

    // Between the two sides, under queueMutex_.
    struct Reports {
        std::vector<std::pair<engine::LogLevel, std::string>> lines;
        std::vector<std::pair<std::string, std::uint64_t>> saved;  // key and the write it saved
        ValueMap found;  // values a reattached file held that the run never wrote
    };
    std::mutex queueMutex_;
    std::condition_variable work_;  // the writer has something to do
    std::condition_variable done_;  // an attempt the game waits for has been made
    std::vector<Queued> queue_;
    std::uint64_t flushTicket_ = 0;
    std::uint64_t doneTicket_ = 0;
    bool lastAttemptSaved_ = true;
    bool stop_ = false;
    Reports reports_;

    // The file side: the writer thread alone, once it runs.
    std::unique_ptr<SettingsFile> db_;  // null while no file can be used
    ValueMap fileValues_;               // every value of the run, as the file should hold it
    std::map<std::string, std::uint64_t, std::less<>> seqOf_;
    // Keys whose value in `fileValues_` has not reached the file, in the order of their writes.
    std::vector<std::string> pending_;
    int failedWrites_ = 0;  // since the last time everything was saved
    std::thread writer_;
};

}  // namespace

std::unique_ptr<SettingsStore> openSqliteSettingsStore(const fs::path& dataDir, engine::Log& log,
                                                       SettingsWrites writes) {
    auto store = std::make_unique<SqliteSettingsStore>(log, dataDir, writes);
    store->start();
    return store;
}

fs::path defaultDataDir() {
    // XDG counts a relative XDG_DATA_HOME as invalid.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "silent-siege";

    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* pw = getpwuid(getuid());
        home = pw && pw->pw_dir && *pw->pw_dir ? pw->pw_dir : nullptr;
    }
    if (!home) return fs::path("silent-siege");
    return fs::path(home) / ".local" / "share" / "silent-siege";
}

}  // namespace platform
