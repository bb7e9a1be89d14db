#include "platform/settings_store.hpp"

#include "engine/log.hpp"

#include <sqlite3.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <set>
#include <system_error>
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

void MemorySettingsStore::setInt(std::string_view key, std::int32_t value) { put(values_, key, intValue(value)); }

float MemorySettingsStore::getFloat(std::string_view key, float defaultValue) {
    auto v = find(values_, key);
    return v ? v->asFloat() : defaultValue;
}

void MemorySettingsStore::setFloat(std::string_view key, float value) { put(values_, key, floatValue(value)); }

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
// there) are counted in `ignored`. Returns SQLITE_OK or the failing step's code.
int loadRows(sqlite3* db, ValueMap& values, int& ignored) {
    Statement select;
    int rc = select.prepare(db, kSelectAll);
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

class SqliteSettingsStore final : public SettingsStore {
public:
    SqliteSettingsStore(engine::Log& log, fs::path file) : log_(log), file_(std::move(file)) {}

    ~SqliteSettingsStore() override {
        // Statements must go before the connection; closing the last connection
        // checkpoints the WAL into the main file.
        upsert_.reset();
        sqlite3_close_v2(db_);
    }

    std::optional<OpenFailure> open() {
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

        if (auto failure = load()) return failure;
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        return std::nullopt;
    }

    std::int32_t getInt(std::string_view key, std::int32_t defaultValue) override {
        std::lock_guard lock(mutex_);
        auto v = find(values_, key);
        return v ? v->asInt(defaultValue) : defaultValue;
    }

    void setInt(std::string_view key, std::int32_t value) override { write(key, intValue(value)); }

    float getFloat(std::string_view key, float defaultValue) override {
        std::lock_guard lock(mutex_);
        auto v = find(values_, key);
        return v ? v->asFloat() : defaultValue;
    }

    void setFloat(std::string_view key, float value) override { write(key, floatValue(value)); }

    void flush() override {
        // Every write is already committed and synced, but for those a failure held back;
        // this tries them again, then folds the WAL back into the main file when nobody is
        // reading, and never waits for that.
        std::lock_guard lock(mutex_);
        saveHeldBack();
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }

    std::optional<StoredValue> lookup(std::string_view key) override {
        std::lock_guard lock(mutex_);
        return find(values_, key);
    }

    std::map<std::string, StoredValue> all() override {
        std::lock_guard lock(mutex_);
        return {values_.begin(), values_.end()};
    }

private:
    std::optional<OpenFailure> fail(int code) { return OpenFailure{isDamage(code), describe(db_, code)}; }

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

    // Reads come from this copy: the game is the file's only writer, and a value whose
    // write failed must still read back for the rest of the run.
    std::optional<OpenFailure> load() {
        int ignored = 0;
        const int rc = loadRows(db_, values_, ignored);
        if (rc != SQLITE_OK) return fail(rc);
        if (ignored > 0)
            log_.error("settings: ignored " + std::to_string(ignored) + " row(s) of " + file_.string() +
                       " that hold neither an int nor a float");
        return std::nullopt;
    }

    void write(std::string_view key, StoredValue value) {
        std::lock_guard lock(mutex_);
        put(values_, key, value);

        if (auto why = unsavable(key, value)) {
            // Bad input, not a storage problem: say so each time, and drop any older unsaved value.
            if (auto it = unsaved_.find(key); it != unsaved_.end()) unsaved_.erase(it);
            log_.error("settings: not saving " + *why + "; it lasts for this run only");
            return;
        }

        const int rc = save(key, value);
        if (rc != SQLITE_OK) {
            unsaved_.emplace(key);
            ++failedWrites_;
            // A full disk fails every write until space returns: one line per episode, not per write.
            if (failedWrites_ == 1)
                log_.error("settings: could not save " + quoted(key) + " to " + file_.string() + " (" +
                           describe(db_, rc) + "); changes last for this run only until saving works again");
            return;
        }
        if (auto it = unsaved_.find(key); it != unsaved_.end()) unsaved_.erase(it);
        saveHeldBack();
    }

    // Why a value cannot go into the file, if it cannot.
    static std::optional<std::string> unsavable(std::string_view key, StoredValue value) {
        // SQLite turns NaN into NULL, which the table refuses.
        if (value.type == StoredValue::Type::Float && std::isnan(value.f)) return "NaN under " + quoted(key);
        if (key.size() > kMaxSettingsKeyBytes)
            return "a key of " + std::to_string(key.size()) + " bytes (at most " + std::to_string(kMaxSettingsKeyBytes) +
                   "), " + quoted(key);
        return std::nullopt;
    }

    // One autocommit statement: its own transaction, synced before step returns.
    int save(std::string_view key, StoredValue value) {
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

    // After a failed write, the keys it left unsaved go to the file with the next write that
    // works (or a flush), so a full disk that frees up loses nothing of the run.
    void saveHeldBack() {
        while (!unsaved_.empty()) {
            auto it = unsaved_.begin();
            if (save(*it, values_.find(*it)->second) != SQLITE_OK) return;
            unsaved_.erase(it);
        }
        if (failedWrites_ > 0)
            log_.info("settings: saving to " + file_.string() + " works again; every change since " +
                      std::to_string(failedWrites_) + " failed write(s) is saved");
        failedWrites_ = 0;
    }

    engine::Log& log_;
    fs::path file_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<Statement> upsert_;
    std::mutex mutex_;
    ValueMap values_;
    // Keys whose value in `values_` has not reached the file, and the failed writes since the
    // last time everything was saved.
    std::set<std::string, std::less<>> unsaved_;
    int failedWrites_ = 0;
};

fs::path withSuffix(const fs::path& file, std::string_view suffix) {
    fs::path p = file;
    p += suffix;
    return p;
}

// The files SQLite keeps beside settings.db; "" is the database itself.
constexpr std::string_view kAllParts[] = {"", "-wal", "-shm"};

// Moves the given parts of settings.db to settings.db.<label>-<n><part>, never replacing
// an earlier copy of any part. Returns the new base path, or sets `why`.
std::optional<fs::path> moveAside(const fs::path& file, std::string_view label, const std::vector<std::string_view>& parts,
                                  std::string& why) {
    for (int n = 1; n <= 1000; ++n) {
        const fs::path target = withSuffix(file, "." + std::string(label) + "-" + std::to_string(n));
        std::error_code ec;
        bool taken = false;
        for (auto part : kAllParts) taken = taken || fs::exists(fs::symlink_status(withSuffix(target, part), ec));
        if (taken) continue;

        for (auto part : parts) {
            fs::rename(withSuffix(file, part), withSuffix(target, part), ec);
            if (ec) {
                why = part == parts.front() ? ec.message()
                                            : "moved " + target.string() + " but not its " + std::string(part) +
                                                  " file: " + ec.message();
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

std::unique_ptr<SettingsStore> inMemory(engine::Log& log, const std::string& message) {
    log.error(message + "; settings will only last for this run");
    return std::make_unique<MemorySettingsStore>();
}

// When settings.db is sound but cannot be written (say, a read-only directory), the
// player's saved values still apply for this run. Returns how many were read.
std::size_t readSaved(const fs::path& file, SettingsStore& into) {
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
    ValueMap values;
    // A WAL file cannot be read without its -shm index, which a read-only directory cannot
    // get; "immutable" reads the main file alone, missing at worst the last writes of a crash.
    for (const char* query : {"?mode=ro", "?mode=ro&immutable=1"}) {
        sqlite3* db = nullptr;
        int ignored = 0;
        int rc = sqlite3_open_v2((uri + query).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (rc == SQLITE_OK) rc = loadRows(db, values, ignored);
        sqlite3_close_v2(db);
        if (rc == SQLITE_OK) break;
        values.clear();
    }
    for (const auto& [key, value] : values) {
        if (value.type == StoredValue::Type::Int)
            into.setInt(key, value.i);
        else
            into.setFloat(key, value.f);
    }
    return values.size();
}

}  // namespace

std::unique_ptr<SettingsStore> openSqliteSettingsStore(const fs::path& dataDir, engine::Log& log) {
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) return inMemory(log, "settings: cannot create data directory " + dataDir.string() + " (" + ec.message() + ")");

    const fs::path file = dataDir / "settings.db";
    if (auto stray = strayParts(file); !stray.empty()) {
        std::string why;
        auto movedTo = moveAside(file, "orphan", stray, why);
        auto names = [&](const fs::path& base) {
            std::string joined;
            for (auto part : stray) joined += (joined.empty() ? "" : " and ") + withSuffix(base, part).filename().string();
            return joined;
        };
        if (!movedTo)
            return inMemory(log, "settings: found " + names(file) + " in " + dataDir.string() +
                                     " without its settings.db and could not move it aside (" + why + ")");
        log.error("settings: found " + names(file) + " in " + dataDir.string() + " without its settings.db; kept " +
                  (stray.size() > 1 ? "them as " : "it as ") + names(*movedTo) +
                  " rather than replay or delete it, and started with fresh settings");
    }

    auto store = std::make_unique<SqliteSettingsStore>(log, file);
    auto failure = store->open();
    if (!failure) return store;
    store.reset();  // close before moving the file

    // Only a file SQLite calls damaged is replaced; a permission or I/O problem leaves a
    // possibly good file alone.
    if (!failure->damaged) {
        auto memory = std::make_unique<MemorySettingsStore>();
        const std::size_t saved = readSaved(file, *memory);
        log.error("settings: cannot open " + file.string() + " for writing (" + failure->why + "); " +
                  (saved ? "using its " + std::to_string(saved) + " saved value(s), but " : "") +
                  "changes will only last for this run");
        return memory;
    }

    std::string why;
    auto movedTo = moveAside(file, "corrupt", damagedParts(file), why);
    if (!movedTo)
        return inMemory(log, "settings: " + file.string() + " is damaged (" + failure->why + ") and could not be moved aside (" +
                                 why + ")");

    store = std::make_unique<SqliteSettingsStore>(log, file);
    if (auto again = store->open()) {
        store.reset();
        return inMemory(log, "settings: " + file.string() + " was damaged (" + failure->why + ") and was moved to " +
                                 movedTo->string() + ", but a fresh file could not be made (" + again->why + ")");
    }
    log.error("settings: " + file.string() + " was damaged (" + failure->why + "); moved it to " + movedTo->string() +
              " and started with fresh settings");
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
