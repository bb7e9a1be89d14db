/*
 * Runs settings stores through the SettingsStore interface and compares what they return, log and
 * leave on disk with expected maps, error counts and file bytes. One parameterized suite puts the
 * memory store and the SQLite store, inline and in the background, through the same checks,
 * reopening the SQLite ones so values must come from the file. The later tests arrange trouble
 * around a SQLite store: a held lock, a blocked or unwritable directory, damaged or stray files, a
 * full disk. They share a pattern: cause the trouble, write, check that values still read back and
 * that errors are counted as expected, then close the store and inspect what is left. Background
 * stores need a flush before a test may expect a value on disk or a call to the saved observer.
 */
#include "platform/settings_store.hpp"

#include "engine/log.hpp"
#include "tests/platform/integrity.hpp"
#include "tests/platform/temp_dir.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

using testing::EnvOverride;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// The ends of the int range and the float values that need special treatment. kIntMax has no exact
// float: the nearest one is 2147483648.0f, one higher, which is what the conversion test expects
// for it.
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Adds each comparison as 0 or 1, so lines of other levels are left out. Tests rely on that when
// they find a message such as "works again" in the log and still expect the error count not to
// have moved.
std::size_t errorCount(const engine::LogCapture& capture) {
    std::size_t n = 0;
    for (const auto& line : capture.lines()) n += line.level == engine::LogLevel::Error;
    return n;
}

// Expected values are built in the member order type, int, float, with 0 in the number the type
// does not use, as plannedWrite also does.
StoredValue intValue(std::int32_t v) { return {StoredValue::Type::Int, v, 0}; }
StoredValue floatValue(float v) { return {StoredValue::Type::Float, 0, v}; }

// The behaviour every store shares. For the SQLite store (writing inline or in the
// background) every check reads from a store reopened on the same directory, so it is also a
// check that values reach the disk.
enum class Kind { Memory, Inline, Background };

// Holds one store of the kind under test, together with the directory and log it uses. A test
// writes through store() and reads through reopened(), so the same body works for the kinds that
// have a file and the one that has none.
class SettingsContract : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override { store_ = open(); }
    // The log is shared by the stores a test opens one after another, so an error from the first
    // store or the reopened one fails the test here, without a check in its body.
    void TearDown() override { EXPECT_EQ(errorCount(capture_), 0u); }

    bool persistent() const { return GetParam() != Kind::Memory; }
    bool background() const { return GetParam() == Kind::Background; }
    SettingsStore& store() { return *store_; }
    // Gives the store to read back from. The old store is destroyed before the new one opens;
    // assigning open() alone would build the second while the first still had the file. A
    // reference taken from store() earlier dangles after this call for the SQLite kinds. The
    // memory store is handed back as it is, since a new one would hold none of the values.
    SettingsStore& reopened() {
        if (persistent()) {
            store_.reset();
            store_ = open();
        }
        return *store_;
    }

private:
    std::unique_ptr<SettingsStore> open() {
        if (!persistent()) return std::make_unique<MemorySettingsStore>();
        return openSqliteSettingsStore(dir_.path() / "data", log_,
                                       background() ? SettingsWrites::Background : SettingsWrites::Inline);
    }

    // Declared in the order of need: capture_ is built on log_, and the store is given both the
    // directory and the log. Members are destroyed in reverse, so the store closes before the log
    // and directory go. Keep store_ last.
    TempDir dir_;
    engine::Log log_;
    engine::LogCapture capture_{log_};
    std::unique_ptr<SettingsStore> store_;
};

// The lambda supplies the last part of the test names. GoogleTest requires these to be unique and
// free of spaces and punctuation, so a new Kind needs a name here as well as an entry in Values.
INSTANTIATE_TEST_SUITE_P(Stores, SettingsContract, ::testing::Values(Kind::Memory, Kind::Inline, Kind::Background),
                         [](const auto& info) {
                             return info.param == Kind::Memory   ? "Memory"
                                    : info.param == Kind::Inline ? "Sqlite"
                                                                 : "SqliteInTheBackground";
                         });

// One key is written so that the lookups run against a store that is not empty. The final size of
// 1 also shows that asking for a missing key with a default does not add that key.
TEST_P(SettingsContract, AbsentKeysReadTheGivenDefault) {
    store().setInt("present", 1);
    SettingsStore& s = reopened();
    EXPECT_EQ(s.getInt("absent", 42), 42);
    EXPECT_EQ(s.getInt("absent", -7), -7);
    EXPECT_EQ(s.getFloat("absent", 1.25f), 1.25f);
    EXPECT_EQ(s.lookup("absent"), std::nullopt);
    EXPECT_EQ(s.lookup("Present"), std::nullopt) << "keys are case-sensitive";
    EXPECT_EQ(s.all().size(), 1u);
}

// Covers zero, both signs and the ends of each range. NaN is left out because the SQLite store
// does not save it; it has tests of its own below.
TEST_P(SettingsContract, ValuesRoundTripExactly) {
    const std::vector<std::int32_t> ints = {0, 1, -1, 123456, kIntMin, kIntMax};
    const std::vector<float> floats = {0.0f,
                                       -0.0f,
                                       0.1f,
                                       -123.456f,
                                       3.0f,
                                       std::numeric_limits<float>::min(),
                                       std::numeric_limits<float>::denorm_min(),
                                       std::numeric_limits<float>::max(),
                                       kInf,
                                       -kInf};
    // Separate prefixes keep the two lists from overwriting one another, so the 6 ints and 10
    // floats must come back as 16 entries.
    for (std::size_t i = 0; i < ints.size(); ++i) store().setInt("int" + std::to_string(i), ints[i]);
    for (std::size_t i = 0; i < floats.size(); ++i) store().setFloat("float" + std::to_string(i), floats[i]);
    store().flush();

    SettingsStore& s = reopened();
    for (std::size_t i = 0; i < ints.size(); ++i) {
        const std::string key = "int" + std::to_string(i);
        EXPECT_EQ(s.getInt(key, 99), ints[i]) << key;
        EXPECT_EQ(s.lookup(key), intValue(ints[i])) << key;
    }
    for (std::size_t i = 0; i < floats.size(); ++i) {
        const std::string key = "float" + std::to_string(i);
        // Bit patterns, so -0 and denormals cannot pass by comparing equal to something else.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(s.getFloat(key, 99.0f)), std::bit_cast<std::uint32_t>(floats[i])) << key;
        // getFloat would also convert a stored int, so the number alone does not prove the type.
        // The lookup does: 3.0f must return as a float and not turn into the int 3 on its way
        // through the file.
        auto v = s.lookup(key);
        ASSERT_TRUE(v) << key;
        EXPECT_EQ(v->type, StoredValue::Type::Float) << key;
    }
    EXPECT_EQ(s.all().size(), ints.size() + floats.size());
}

// Writes twice to each of three keys: int over int, float over int and int over float. Comparing
// the whole map shows that the second write replaced the first, in both number and type, and left
// no second row for the same key.
TEST_P(SettingsContract, OverwritingReplacesValueAndType) {
    store().setInt("volume", 3);
    store().setInt("volume", -4);
    store().setInt("level", 2);
    store().setFloat("level", 0.5f);
    store().setFloat("sensitivity", 1.5f);
    store().setInt("sensitivity", 8);

    EXPECT_EQ(reopened().all(),
              (std::map<std::string, StoredValue>{
                  {"volume", intValue(-4)}, {"level", floatValue(0.5f)}, {"sensitivity", intValue(8)}}));
}

// Pins down reading a value as the other type. Halves go away from zero, so 2.5 reads as 3 and
// -2.5 as -3, while -0.4 reads as 0. Floats beyond the int range stop at its ends: 1e10 reads as
// kIntMax and minus infinity as kIntMin.
TEST_P(SettingsContract, ReadingAcrossTypesConverts) {
    struct Case {
        const char* name;
        std::optional<std::int32_t> storedInt;
        float storedFloat;
        std::int32_t asInt;
        float asFloat;
    };
    const std::vector<Case> cases = {
        {"int_as_float", 7, 0, 7, 7.0f},
        {"negative_int_as_float", -3, 0, -3, -3.0f},
        {"int_max_as_float", kIntMax, 0, kIntMax, 2147483648.0f},
        {"float_rounds_down", std::nullopt, 2.4f, 2, 2.4f},
        {"float_half_rounds_away_from_zero", std::nullopt, 2.5f, 3, 2.5f},
        {"negative_half_rounds_away_from_zero", std::nullopt, -2.5f, -3, -2.5f},
        {"small_negative_rounds_to_zero", std::nullopt, -0.4f, 0, -0.4f},
        {"huge_clamps_high", std::nullopt, 1e10f, kIntMax, 1e10f},
        {"huge_negative_clamps_low", std::nullopt, -1e10f, kIntMin, -1e10f},
        {"infinity_clamps_high", std::nullopt, kInf, kIntMax, kInf},
        {"negative_infinity_clamps_low", std::nullopt, -kInf, kIntMin, -kInf},
    };
    for (const auto& c : cases) {
        // storedInt decides which setter runs; when it is set, the 0 in storedFloat is a filler
        // and is not written.
        if (c.storedInt)
            store().setInt(c.name, *c.storedInt);
        else
            store().setFloat(c.name, c.storedFloat);
    }
    SettingsStore& s = reopened();
    for (const auto& c : cases) {
        // 12345 is not the expected result of any case, so a store that lost the value and
        // returned the default is caught.
        EXPECT_EQ(s.getInt(c.name, 12345), c.asInt) << c.name;
        EXPECT_EQ(s.getFloat(c.name, 12345.0f), c.asFloat) << c.name;
    }
}

// The keys hold quotes, SQL text, a parameter name, format markers, non-ASCII letters and nothing
// at all. They must act as plain data: a key that became part of a statement would change the
// table or come back altered, and the comparison of whole maps would show it.
TEST_P(SettingsContract, KeysAreStoredVerbatim) {
    const std::vector<std::string> keys = {
        "'); DROP TABLE settings; --",
        "it's",
        "\"double\" quotes",
        "key with spaces",
        "?1",
        "%s %d {}",
        "clé-ünïcode-鍵",
        "",
        "Robert'); DELETE FROM settings WHERE ('1'='1",
    };
    std::map<std::string, StoredValue> expected;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Alternates the types and derives each value from the index, so that swapped keys are
        // noticed: key 2 holds the int 20 and key 3 the float 3.5.
        if (i % 2) {
            store().setFloat(keys[i], static_cast<float>(i) + 0.5f);
            expected[keys[i]] = floatValue(static_cast<float>(i) + 0.5f);
        } else {
            store().setInt(keys[i], static_cast<std::int32_t>(i) * 10);
            expected[keys[i]] = intValue(static_cast<std::int32_t>(i) * 10);
        }
    }
    SettingsStore& s = reopened();
    EXPECT_EQ(s.all(), expected);
    // This is key 0, whose stored value is 0 * 10 = 0. The default of -1 tells that stored zero
    // apart from a missing row.
    EXPECT_EQ(s.getInt("'); DROP TABLE settings; --", -1), 0);
}

TEST_P(SettingsContract, ATransactionReadsItsOwnWritesAndIsSavedWholeAtItsEnd) {
    std::vector<std::string> saved;
    store().setSavedObserver([&](std::string_view key) { saved.emplace_back(key); });
    store().setInt("before", 1);
    // In the background a write is saved soon; a flush waits for it.
    if (background()) {
        EXPECT_TRUE(store().flush());
    }
    EXPECT_EQ(saved, std::vector<std::string>{"before"}) << "a write outside a transaction is saved on its own";
    saved.clear();
    {
        // The transaction ends when this object leaves the block, so the braces decide when saving
        // may happen. The checks inside the block run before that moment and the ones after it run
        // once it has passed.
        SettingsTransaction purchase(store());
        store().setInt("Gun4Unlocked", 2);
        EXPECT_EQ(store().getInt("Gun4Unlocked", 1), 2) << "reads inside see the pending value";
        {
            // When this inner object is destroyed the outer one is still open, so Money must stay
            // pending. The check for an empty list further down would fail if the inner end saved
            // anything.
            SettingsTransaction nested(store());  // joins the outer one
            store().setFloat("Money", 500.0f);
        }
        store().flush();  // waits for the end, as a raise of "UnlockedLevel" inside a win does
        store().setFloat("Money", 250.0f);
        EXPECT_TRUE(saved.empty()) << "nothing is saved before the end";
    }
    if (background()) {
        EXPECT_TRUE(store().flush());
    }
    // Money was written twice inside the transaction, 500 and then 250, yet its key is told once,
    // and after Gun4Unlocked.
    EXPECT_EQ(saved, (std::vector<std::string>{"Gun4Unlocked", "Money"})) << "in the order of the last writes";
    // The observer refers to the local vector, but the store is a member of the fixture and
    // outlives this function. Taking the observer off first keeps a later save from calling into a
    // vector that is gone.
    store().setSavedObserver(nullptr);
    EXPECT_EQ(reopened().all(),
              (std::map<std::string, StoredValue>{
                  {"before", intValue(1)}, {"Gun4Unlocked", intValue(2)}, {"Money", floatValue(250.0f)}}));
}

TEST(MemorySettingsStore, KeepsNaN) {
    MemorySettingsStore store;
    store.setFloat("broken", kNaN);
    // NaN compares unequal even to itself, so EXPECT_EQ could not pass here and isnan is used
    // instead.
    EXPECT_TRUE(std::isnan(store.getFloat("broken", 1.0f)));
    EXPECT_EQ(store.getInt("broken", 5), 5) << "NaN has no int value, so the default comes back";
}

// Gives each test a directory and a captured log but no store: tests open and close their own,
// since many must prepare files beforehand or look at them afterwards. There is no error check at
// teardown, because a good part of these tests cause errors on purpose and count them in place.
class SqliteSettings : public ::testing::Test {
protected:
    // The space, #, ? and % have a meaning in URIs. A path that was treated as a URI on its way to
    // SQLite would lead to another file, and the checks on dbFile() would not find it.
    std::filesystem::path dataDir() const { return dir_.path() / "data dir #1?%"; }
    std::filesystem::path dbFile() const { return dataDir() / "settings.db"; }
    // Inline unless asked: these checks look at the file right after a write.
    std::unique_ptr<SettingsStore> open(SettingsWrites writes = SettingsWrites::Inline) {
        return openSqliteSettingsStore(dataDir(), log_, writes);
    }

    TempDir dir_;
    engine::Log log_;
    engine::LogCapture capture_{log_};
};

TEST_F(SqliteSettings, CreatesTheDataDirectoryAndFile) {
    auto store = open();
    store->setInt("x", 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(dbFile()));
    EXPECT_EQ(errorCount(capture_), 0u);
}

TEST_F(SqliteSettings, WriteIsOnDiskBeforeTheStoreCloses) {
    auto first = open();
    first->setInt("coins", 250);
    first->setFloat("volume", 0.75f);
    // A second connection sees only committed data: nothing may wait for close or flush.
    auto second = open();
    EXPECT_EQ(second->getInt("coins", 0), 250);
    EXPECT_EQ(second->getFloat("volume", 0), 0.75f);
    EXPECT_EQ(errorCount(capture_), 0u);
}

// SQLite has no stored form for NaN and turns one into NULL. The store is expected to name the key
// in one error and keep the value in memory, so it reads back until the block ends; the store
// opened afterwards finds no such key.
TEST_F(SqliteSettings, NaNIsKeptForTheRunButNotSaved) {
    {
        auto store = open();
        store->setFloat("broken", kNaN);
        EXPECT_TRUE(std::isnan(store->getFloat("broken", 1.0f)));
        EXPECT_EQ(errorCount(capture_), 1u);
        EXPECT_TRUE(capture_.contains("broken"));
    }
    EXPECT_EQ(open()->lookup("broken"), std::nullopt);
}

TEST_F(SqliteSettings, FailedWriteIsLoggedAndStillReadsBackThisRun) {
    auto store = open();
    store->setInt("kept", 1);

    // Another connection holding the write lock makes our write give up after the busy timeout.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dbFile().c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock straight away without changing any data, so the
    // ROLLBACK below just releases it. The lock is held across a single setInt, which makes that
    // write the one that fails.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    store->setInt("lost", 5);
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    EXPECT_EQ(errorCount(capture_), 1u);
    EXPECT_TRUE(capture_.contains("\"lost\""));
    EXPECT_EQ(store->getInt("lost", 0), 5);

    store->setInt("after", 2);  // the store keeps working once the lock is gone
    // Still one error: the line saying that writing works again is logged at another level.
    EXPECT_EQ(errorCount(capture_), 1u);
    EXPECT_TRUE(capture_.contains("works again"));

    // The value the lock held back is saved along with the next write that works.
    store.reset();
    auto reopened = open();
    EXPECT_EQ(reopened->all(), (std::map<std::string, StoredValue>{
                                   {"kept", intValue(1)}, {"lost", intValue(5)}, {"after", intValue(2)}}));
}

// Ends with three views of the same writes: the first store's own reads, the keys its observer was
// told, and a second store reading the committed file while the first is still open.
TEST_F(SqliteSettings, InTheBackgroundAWriteIsOnDiskOnceAFlushSaysSo) {
    auto first = open(SettingsWrites::Background);
    std::vector<std::string> saved;
    first->setSavedObserver([&](std::string_view key) { saved.emplace_back(key); });
    for (int i = 0; i < 300; ++i) first->setInt("coins", i);
    first->setFloat("volume", 0.75f);
    EXPECT_EQ(first->getInt("coins", 0), 299) << "reads see every write at once";
    EXPECT_TRUE(first->flush());
    // Each key is told once its latest value is in the file, the last write's key last.
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.back(), "volume");
    // How often coins is told depends on how the 300 writes fall into commits, so the test asks
    // for at least one call. Volume is written once and must be told exactly once.
    EXPECT_GE(std::count(saved.begin(), saved.end(), "coins"), 1);
    EXPECT_EQ(std::count(saved.begin(), saved.end(), "volume"), 1);
    // A second connection sees only committed data.
    auto second = open();
    EXPECT_EQ(second->getInt("coins", 0), 299);
    EXPECT_EQ(second->getFloat("volume", 0), 0.75f);
    // The vector was declared after the store and so is destroyed before it. Without this line the
    // store would close while its observer still referred to a dead vector.
    first->setSavedObserver(nullptr);
    EXPECT_EQ(errorCount(capture_), 0u);
}

TEST_F(SqliteSettings, InTheBackgroundAFailedCommitIsRetriedAndNeverCalledSaved) {
    auto store = open(SettingsWrites::Background);
    std::vector<std::string> saved;
    store->setSavedObserver([&](std::string_view key) { saved.emplace_back(key); });
    store->setInt("kept", 1);
    // Gets the first value committed before the lock is taken. From here on, any key added to the
    // saved list while the lock is held would be a false report.
    ASSERT_TRUE(store->flush());

    // Another connection holding the write lock makes every commit give up after the busy timeout.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dbFile().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    store->setInt("lost", 5);
    EXPECT_EQ(store->getInt("lost", 0), 5) << "the write reads back while the file is locked";
    // Two separate flushes must return false while the lock is held: the second shows that the
    // store does not forget the held-back values after reporting the failure once. Both together
    // add a single error.
    EXPECT_FALSE(store->flush());
    store->setInt("later", 6);
    EXPECT_FALSE(store->flush()) << "still locked";
    EXPECT_EQ(errorCount(capture_), 1u) << "said once for the episode";
    EXPECT_TRUE(capture_.contains("\"lost\"") || capture_.contains("\"later\""));
    EXPECT_EQ(saved, std::vector<std::string>{"kept"}) << "nothing held back is called saved";
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    EXPECT_TRUE(store->flush());
    EXPECT_TRUE(capture_.contains("works again"));
    // Sorted because the test does not fix the order in which the retried keys are told. The
    // comparison still catches a key that is missing or told twice.
    std::sort(saved.begin(), saved.end());
    EXPECT_EQ(saved, (std::vector<std::string>{"kept", "later", "lost"}));
    store->setSavedObserver(nullptr);
    store.reset();
    EXPECT_EQ(open()->all(), (std::map<std::string, StoredValue>{
                                 {"kept", intValue(1)}, {"lost", intValue(5)}, {"later", intValue(6)}}));
    EXPECT_EQ(errorCount(capture_), 1u);
}

TEST_F(SqliteSettings, ATransactionReachesTheFileOnlyWholeAndAtItsEnd) {
    auto store = open();
    store->setInt("UnlockedLevel", 1);
    // Each call opens a store of its own on the same file and returns a copy of its values, then
    // closes it. It therefore sees what is committed at that moment and nothing held in the memory
    // of the store under test.
    auto onDisk = [&] { return openSqliteSettingsStore(dataDir(), log_)->all(); };
    {
        SettingsTransaction win(*store);
        store->setInt("UnlockedLevel", 2);
        // A flush inside a transaction must not split it. If it committed here, the check below
        // would find UnlockedLevel at 2 without the rating and the money that belong with it.
        store->flush();
        store->setFloat("Level Rating0", 80.0f);
        store->setFloat("Money", 2000.0f);
        EXPECT_EQ(onDisk(), (std::map<std::string, StoredValue>{{"UnlockedLevel", intValue(1)}}))
            << "a second connection sees none of it before the end, the flush inside included";
    }
    EXPECT_EQ(onDisk(), (std::map<std::string, StoredValue>{{"UnlockedLevel", intValue(2)},
                                                            {"Level Rating0", floatValue(80.0f)},
                                                            {"Money", floatValue(2000.0f)}}));
    EXPECT_EQ(errorCount(capture_), 0u);
}

// Starts with a directory that cannot be created, writes both outside and inside a transaction,
// then clears the way. The values from the blocked time must reach the file along with the first
// write after it, in both write modes.
TEST_F(SqliteSettings, AStoreThatCouldNotOpenTriesAgainAndThenSavesEveryValueOfTheRun) {
    for (const auto writes : {SettingsWrites::Inline, SettingsWrites::Background}) {
        const bool background = writes == SettingsWrites::Background;
        SCOPED_TRACE(background ? "in the background" : "inline");
        // The capture is shared by both passes, so it is emptied to let each one count its errors
        // from zero.
        capture_.clear();
        // A file where the data directory's parent should be: nothing can be created until it goes.
        const auto blocked = dir_.path() / (background ? "blocked-b" : "blocked-i");
        writeFile(blocked, "not a folder");
        const auto data = blocked / "data";
        std::vector<std::string> saved;
        auto store = openSqliteSettingsStore(data, log_, writes);
        store->setSavedObserver([&](std::string_view key) { saved.emplace_back(key); });
        EXPECT_EQ(errorCount(capture_), 1u);
        store->setInt("TotalEnergy", 10);
        {
            SettingsTransaction purchase(*store);
            store->setInt("Gun4Unlocked", 2);
            store->setFloat("Money", 3000.0f);
        }
        EXPECT_FALSE(store->flush()) << "a flush that saved nothing says so";
        EXPECT_TRUE(saved.empty()) << "nothing reached a disk";
        EXPECT_EQ(store->getFloat("Money", 0), 3000.0f);
        EXPECT_EQ(errorCount(capture_), 1u) << "one line for the whole episode";

        std::filesystem::remove(blocked);
        // This write gives the store its reason to try opening again. Inline, the earlier values
        // must be saved by the time setInt returns; in the background, the flush below waits for
        // them.
        store->setInt("FTU", 1);
        if (background) {
            EXPECT_TRUE(store->flush());
        }
        std::sort(saved.begin(), saved.end());
        EXPECT_EQ(saved, (std::vector<std::string>{"FTU", "Gun4Unlocked", "Money", "TotalEnergy"}));
        EXPECT_TRUE(capture_.contains("can be written now")) << capture_.lines().back().message;
        store->setSavedObserver(nullptr);
        store.reset();
        EXPECT_EQ(openSqliteSettingsStore(data, log_)->all(),
                  (std::map<std::string, StoredValue>{{"FTU", intValue(1)},
                                                      {"Gun4Unlocked", intValue(2)},
                                                      {"Money", floatValue(3000.0f)},
                                                      {"TotalEnergy", intValue(10)}}));
        EXPECT_EQ(errorCount(capture_), 1u);
    }
}

// A real settings file of some pages, closed (so all of it is in the main file).
std::string savedFile(const std::filesystem::path& scratch) {
    engine::Log log;
    {
        auto store = openSqliteSettingsStore(scratch, log);
        // The long keys make the file span several pages: 400 keys of 34 to 36 bytes come to 14290
        // bytes of key text, before the values and the key index. Each value equals the number at
        // the end of its key, so a rescued row can be checked from its key alone.
        for (int i = 0; i < 400; ++i) store->setInt("some fairly long key name number " + std::to_string(i), i);
    }
    return readFile(scratch / "settings.db");
}

// A real settings file whose key index has been overwritten while its rows are intact, so
// reading every row works and only a check of the whole file notices.
std::string fileWithDamagedIndex(const std::filesystem::path& scratch) {
    // Called for the file it writes; the bytes it returns are not needed, as the file is read
    // again below once the index page has been located.
    savedFile(scratch);
    const auto file = scratch / "settings.db";
    const auto [begin, pageSize] = testing::settingsIndexPage(file);
    std::string bytes = readFile(file);
    if (bytes.size() < begin + pageSize) throw std::runtime_error("no index page found");
    // The first 8 bytes stay, where SQLite keeps the page's type and cell count, so it still
    // presents itself as an index page with ruined contents. If the index began on page 3 of 4096
    // bytes, begin would be 8192 and bytes 8200 to 12287 would be overwritten.
    for (std::size_t i = begin + 8; i < begin + pageSize; ++i) bytes[i] = static_cast<char>(0xA5);
    return bytes;
}

TEST_F(SqliteSettings, DamagedFileIsMovedAsideAndEveryReadableRowCarriedOver) {
    std::string longGarbage;
    for (int i = 0; i < 300; ++i) longGarbage += "this is not a database " + std::to_string(i) + "\n";
    const std::string saved = savedFile(dir_.path() / "saved");
    // The cuts below are computed with a page size of 4096. These two checks make sure the file
    // fits that and has at least 8 pages, so that half of it still includes rows.
    ASSERT_EQ(saved.size() % 4096, 0u);
    ASSERT_GE(saved.size(), 8u * 4096);
    constexpr std::size_t kRows = 400;  // what savedFile wrote
    enum class Rescued { None, Some, All };
    struct Case {
        const char* name;
        std::string bytes;
        Rescued rescued;
    };
    // The two cuts differ in where they end. For a file of 11 pages, 45056 bytes, the first keeps
    // 22528 + 1000 = 23528 bytes and ends inside the sixth page; the second rounds down to 5 whole
    // pages, 20480 bytes.
    const std::vector<Case> cases = {
        {"text", longGarbage, Rescued::None},
        {"short", "oops", Rescued::None},
        // Every row is still in the table; only the key index is gone.
        {"damaged index", fileWithDamagedIndex(dir_.path() / "scratch"), Rescued::All},
        {"cut mid-page", saved.substr(0, saved.size() / 2 + 1000), Rescued::Some},
        {"cut at a page boundary", saved.substr(0, saved.size() / 4096 / 2 * 4096), Rescued::Some},
        {"only its first page", saved.substr(0, 4096), Rescued::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty directory. A copy left by the case before would take the
        // name corrupt-1, and the new one would get another number than the checks expect.
        std::filesystem::remove_all(dataDir());
        std::filesystem::create_directories(dataDir());
        writeFile(dbFile(), c.bytes);
        capture_.clear();

        std::map<std::string, StoredValue> rescued;
        {
            auto store = open();
            ASSERT_EQ(errorCount(capture_), 1u);
            EXPECT_TRUE(capture_.contains("settings.db.corrupt-1"));
            rescued = store->all();
            // However many rows come back, none may be invented or altered: the key must start
            // with the text savedFile used, and the value must equal the number after it. A row
            // "... number 123" has to hold 123.
            for (const auto& [key, value] : rescued) {
                const std::string prefix = "some fairly long key name number ";
                ASSERT_EQ(key.rfind(prefix, 0), 0u) << key;
                EXPECT_EQ(value, intValue(std::stoi(key.substr(prefix.size())))) << key;
            }
            switch (c.rescued) {
                case Rescued::None:
                    EXPECT_TRUE(rescued.empty());
                    break;
                case Rescued::Some:
                    EXPECT_GT(rescued.size(), 0u);
                    EXPECT_LT(rescued.size(), kRows);
                    break;
                case Rescued::All:
                    EXPECT_EQ(rescued.size(), kRows);
                    EXPECT_TRUE(capture_.contains(std::to_string(kRows) + " value(s) read from it were saved, 0 lost"))
                        << capture_.lines().front().message;
                    break;
            }
            // The count in the message must agree with what the store really holds, which matters
            // for the partly cut files, where the number is not known in advance.
            if (!rescued.empty()) {
                EXPECT_TRUE(capture_.contains(std::to_string(rescued.size()) + " value(s) read from it were saved"))
                    << capture_.lines().front().message;
            }
            store->setInt("fresh", 9);
        }
        // The damaged file must be kept byte for byte. It is compared after the store has closed,
        // so that reading rows from it and closing are both covered.
        EXPECT_EQ(readFile(dataDir() / "settings.db.corrupt-1"), c.bytes);
        for (const auto& line : capture_.lines()) EXPECT_EQ(line.message.find('\n'), std::string::npos) << line.message;
        // What was carried over is in the fresh file, not just in memory.
        auto reopened = open();
        rescued["fresh"] = intValue(9);
        EXPECT_EQ(reopened->all(), rescued);
        EXPECT_EQ(errorCount(capture_), 1u);
    }
}

TEST_F(SqliteSettings, DamagedFileIsMovedWithItsLogUntouched) {
    const auto scratch = dir_.path() / "scratch";
    std::string db, wal;
    {
        // The preparation logs to its own object, so that nothing it says can count towards the
        // single error expected in capture_.
        engine::Log quiet;
        auto store = openSqliteSettingsStore(scratch, quiet, SettingsWrites::Inline);
        for (int i = 0; i < 400; ++i) store->setInt("some fairly long key name number " + std::to_string(i), i);
        store->flush();
        for (int i = 0; i < 50; ++i) store->setInt("later " + std::to_string(i), i);
        // Taken while the store is open, as after a crash: recent writes live only in the log.
        db = readFile(scratch / "settings.db");
        wal = readFile(scratch / "settings.db-wal");
    }
    ASSERT_GT(db.size(), 2u * 4096);
    ASSERT_FALSE(wal.empty());
    // SQLite numbers pages from 1, so this range is page 2. Page 1, with the file header and the
    // schema, stays whole, and the size check above guarantees that page 2 exists.
    for (std::size_t i = 4096; i < 2 * 4096; ++i) db[i] = static_cast<char>(0xA5);
    std::filesystem::create_directories(dataDir());
    writeFile(dbFile(), db);
    writeFile(dataDir() / "settings.db-wal", wal);

    auto store = open();
    EXPECT_EQ(errorCount(capture_), 1u);
    // Whatever could still be read is what the file and its log held.
    for (const auto& [key, value] : store->all()) {
        // Both kinds of key end in a space and their number, so "later 7" and "some fairly long
        // key name number 7" each give 7, the value written for them.
        const auto number = key.substr(key.find_last_of(' ') + 1);
        EXPECT_EQ(value, intValue(std::stoi(number))) << key;
    }
    store.reset();
    // Closing a connection normally folds its log into the file; a damaged one must be kept as found.
    EXPECT_EQ(readFile(dataDir() / "settings.db.corrupt-1"), db);
    EXPECT_EQ(readFile(dataDir() / "settings.db.corrupt-1-wal"), wal);
}

// The two numbers already in use are taken in different ways: 1 by a database file and 2 by
// nothing but a log. A name is free only if neither exists, since moving a database to 2 would
// pair it with a log that belongs to something else. That leaves 3.
TEST_F(SqliteSettings, EarlierDamagedCopiesAreNeverOverwritten) {
    std::filesystem::create_directories(dataDir());
    writeFile(dataDir() / "settings.db.corrupt-1", "first copy");
    writeFile(dataDir() / "settings.db.corrupt-2-wal", "log of the second name");
    writeFile(dbFile(), std::string(5000, 'x'));
    writeFile(dataDir() / "settings.db-wal", "stale log");

    auto store = open();
    store->setInt("fresh", 1);

    EXPECT_EQ(readFile(dataDir() / "settings.db.corrupt-1"), "first copy");
    EXPECT_EQ(readFile(dataDir() / "settings.db.corrupt-2-wal"), "log of the second name");
    EXPECT_EQ(readFile(dataDir() / "settings.db.corrupt-3"), std::string(5000, 'x'));
    // The old log travels with its file so it is never replayed onto the fresh one.
    EXPECT_EQ(readFile(dataDir() / "settings.db.corrupt-3-wal"), "stale log");
    EXPECT_EQ(store->getInt("fresh", 0), 1);
    EXPECT_EQ(errorCount(capture_), 1u);
}

TEST_F(SqliteSettings, LogLeftWithoutItsDatabaseIsKeptAsideNotReplayed) {
    // The companions of a real file taken while its store was open, as after a crash.
    const auto scratch = dir_.path() / "scratch";
    std::string wal, shm;
    {
        engine::Log quiet;
        auto store = openSqliteSettingsStore(scratch, quiet, SettingsWrites::Inline);
        for (int i = 0; i < 50; ++i) store->setInt("old " + std::to_string(i), i);
        // Read inside the block because SQLite normally removes both companions when the last
        // connection closes.
        wal = readFile(scratch / "settings.db-wal");
        shm = readFile(scratch / "settings.db-shm");
    }
    ASSERT_FALSE(wal.empty());
    ASSERT_FALSE(shm.empty());
    struct Case {
        const char* name;
        std::optional<std::string> db;  // nullopt: no settings.db at all
        bool withWal, withShm;
    };
    // The last case has a settings.db of zero bytes. It must be treated like a missing one: SQLite
    // accepts an empty file as a new database, so the log beside it cannot be its own.
    const std::vector<Case> cases = {
        {"log alone", std::nullopt, true, false},
        {"log and index", std::nullopt, true, true},
        {"index alone", std::nullopt, false, true},
        {"log beside an empty database", "", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dataDir());
        std::filesystem::create_directories(dataDir());
        if (c.db) writeFile(dbFile(), *c.db);
        if (c.withWal) writeFile(dataDir() / "settings.db-wal", wal);
        if (c.withShm) writeFile(dataDir() / "settings.db-shm", shm);
        capture_.clear();

        {
            auto store = open();
            ASSERT_EQ(errorCount(capture_), 1u);
            EXPECT_TRUE(capture_.contains("without its settings.db")) << capture_.lines().front().message;
            // With a log present the message is expected to name the moved log, and the index file
            // when that was the only one found. Both keep their suffix behind the same orphan
            // number.
            EXPECT_TRUE(capture_.contains(c.withWal ? "settings.db.orphan-1-wal" : "settings.db.orphan-1-shm"));
            EXPECT_EQ(store->all().size(), 0u) << "nothing of the stray log reached the fresh file";
            store->setInt("fresh", 9);
        }
        if (c.withWal) {
            EXPECT_EQ(readFile(dataDir() / "settings.db.orphan-1-wal"), wal);
        }
        if (c.withShm) {
            EXPECT_EQ(readFile(dataDir() / "settings.db.orphan-1-shm"), shm);
        }
        auto reopened = open();
        EXPECT_EQ(reopened->all(), (std::map<std::string, StoredValue>{{"fresh", intValue(9)}}));
        EXPECT_EQ(errorCount(capture_), 1u);
    }
}

TEST_F(SqliteSettings, LogLeftWithoutItsDatabaseWhereNothingMovesIsLeftAlone) {
    std::filesystem::create_directories(dataDir());
    writeFile(dataDir() / "settings.db-wal", std::string(5000, 'w'));
    testing::UnwritableDir unwritable(dataDir());
    if (!unwritable.binds()) GTEST_SKIP() << "neither permissions nor the immutable attribute bind this user here";

    auto store = open();
    store->setInt("volume", 4);
    EXPECT_EQ(store->getInt("volume", 0), 4);
    ASSERT_EQ(errorCount(capture_), 1u);
    EXPECT_TRUE(capture_.contains("could not move it aside")) << capture_.lines().front().message;
    EXPECT_EQ(readFile(dataDir() / "settings.db-wal"), std::string(5000, 'w'));
    // No database may appear beside a log that could not be moved, since a later open would then
    // take the two for a pair. The value just written is readable from memory alone.
    EXPECT_FALSE(std::filesystem::exists(dbFile()));
}

TEST_F(SqliteSettings, OverlongKeyLastsForTheRunOnly) {
    // The limit counts bytes and is inclusive: a key of exactly kMaxSettingsKeyBytes is saved
    // without complaint, and one more byte makes it last for the run only.
    const std::string longest(kMaxSettingsKeyBytes, 'k');
    const std::string tooLong = longest + "!";
    {
        auto store = open();
        store->setInt(longest, 1);
        EXPECT_EQ(errorCount(capture_), 0u);
        store->setInt(tooLong, 2);
        store->setFloat(tooLong, 2.5f);
        EXPECT_EQ(errorCount(capture_), 2u) << "bad input is named at each write";
        EXPECT_TRUE(capture_.contains(std::to_string(tooLong.size()) + " bytes"));
        EXPECT_EQ(store->getFloat(tooLong, 0), 2.5f);
        // A message may give the size of a long key but not all of its text. The full-disk test
        // below saves keys of more than 3000 bytes, so quoting a rejected key whole could not stay
        // under 300.
        for (const auto& line : capture_.lines()) EXPECT_LT(line.message.size(), 300u);
    }
    auto reopened = open();
    EXPECT_EQ(reopened->all(), (std::map<std::string, StoredValue>{{longest, intValue(1)}}));
}

TEST_F(SqliteSettings, UnusableDataDirectoryFallsBackToMemory) {
    const auto readOnly = dir_.path() / "read-only #1?%";  // odd characters on purpose
    struct Case {
        const char* name;
        std::filesystem::path dataDir;
        bool withExistingFile;
    };
    const std::vector<Case> cases = {
        {"empty read-only directory", readOnly, false},
        {"read-only directory with settings", readOnly, true},
        {"missing directory below a read-only one", readOnly / "below", false},
    };
    for (const auto writes : {SettingsWrites::Inline, SettingsWrites::Background})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) +
                         (writes == SettingsWrites::Background ? ", in the background" : ", inline"));
            // The directory is reused from case to case. Its owner gets full permissions back
            // first, as remove_all could not empty it without them.
            if (std::filesystem::exists(readOnly))
                std::filesystem::permissions(readOnly, std::filesystem::perms::owner_all);
            std::filesystem::remove_all(readOnly);
            std::filesystem::create_directories(readOnly);
            std::string saved;
            if (c.withExistingFile) {
                // The temporary store closes at the end of this statement, so the value is in the
                // main file before the next line copies its bytes for the later comparison.
                openSqliteSettingsStore(readOnly, log_)->setInt("saved", 3);
                saved = readFile(readOnly / "settings.db");
            }
            testing::UnwritableDir unwritable(readOnly);
            if (!unwritable.binds())
                GTEST_SKIP() << "neither permissions nor the immutable attribute bind this user here";
            // Emptied after the setup, which used the same log, so that what is counted from here
            // on comes from the store under test.
            capture_.clear();

            auto store = openSqliteSettingsStore(c.dataDir, log_, writes);
            ASSERT_TRUE(store);
            EXPECT_EQ(errorCount(capture_), 1u);
            // What was saved before the directory turned read-only still applies.
            EXPECT_EQ(store->getInt("saved", -1), c.withExistingFile ? 3 : -1);
            store->setInt("volume", 4);
            store->setFloat("sensitivity", 0.25f);
            EXPECT_FALSE(store->flush()) << "nothing could be saved";
            EXPECT_EQ(store->getInt("volume", 0), 4);
            EXPECT_EQ(store->getFloat("sensitivity", 0), 0.25f);
            EXPECT_EQ(errorCount(capture_), 1u) << "one error for the whole run, not one per write";
            // Closed before the comparison, so that the unchanged bytes also cover whatever
            // closing does to the file.
            store.reset();
            if (c.withExistingFile) {
                EXPECT_EQ(readFile(readOnly / "settings.db"), saved) << "a good file is left alone";
            }
        }
}

// A small tmpfs at `dir`, in a mount namespace of this process's own, so it never shows
// outside the test and cannot outlive it. failure() says why it could not be made.
class SmallDisk {
public:
    // The order of the steps matters. A new mount namespace can still share mount events with the
    // one it was copied from, so mounts are made private before the tmpfs is added; otherwise it
    // could show up outside. Each step needs rights the user may lack, and the first to fail
    // leaves its reason, with errno read at once, in failure_.
    SmallDisk(const std::filesystem::path& dir, const char* size) : dir_(dir) {
        std::filesystem::create_directories(dir_);
        if (unshare(CLONE_NEWNS) != 0)
            failure_ = std::string("no private mount namespace: ") + std::strerror(errno);
        else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            failure_ = std::string("mounts cannot be made private: ") + std::strerror(errno);
        else if (mount("tmpfs", dir_.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) != 0)
            failure_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        else
            mounted_ = true;
    }
    // MNT_DETACH takes the mount away even if a file on it is still open, so a test that stops
    // early can be cleaned up. Nothing is unmounted if the constructor did not get as far as
    // mounting.
    ~SmallDisk() {
        if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
    }
    // Empty when the disk is mounted. Callers must check it before using the directory, which
    // exists in either case but would otherwise lie on the ordinary disk.
    const std::string& failure() const { return failure_; }

    // Writes a file until the disk has no byte left.
    void fill(const std::filesystem::path& file) const {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const std::string block(64 * 1024, 'f');
        // Each size is written until nothing more goes in, then the next smaller one takes what is
        // left. Large blocks alone could leave a gap big enough for a small write to succeed.
        for (std::size_t chunk : {block.size(), std::size_t{512}, std::size_t{1}})
            while (::write(fd, block.data(), chunk) > 0) {
            }
        ::close(fd);
    }

private:
    std::filesystem::path dir_;
    bool mounted_ = false;
    std::string failure_;
};

// Reads one value straight from the file over a separate read-only connection, so values a store
// merely holds in memory cannot be mistaken for saved ones. The result is empty when there is no
// row, and also when the file cannot be opened: the statement then stays null and sqlite3_step
// returns no row.
std::optional<std::int64_t> rawInt(const std::filesystem::path& file, const std::string& key) {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    std::optional<std::int64_t> value;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = ?1", -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) == SQLITE_ROW) value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
    return value;
}

TEST(SqliteSettingsFullDisk, SaidOnceNothingSavedIsLostAndSavingResumesWithSpace) {
    for (const auto writes : {SettingsWrites::Inline, SettingsWrites::Background}) {
        const bool background = writes == SettingsWrites::Background;
        SCOPED_TRACE(background ? "in the background" : "inline");
        // The directory comes first, then the disk, then the log and the store. Destruction runs
        // the other way round, so the store closes before the disk is unmounted, and the disk is
        // gone before its directory is removed.
        TempDir dir;
        SmallDisk disk(dir / "disk", "1m");
        if (!disk.failure().empty()) GTEST_SKIP() << disk.failure();
        engine::Log log;
        engine::LogCapture capture(log);
        const auto data = dir / "disk" / "data";

        auto store = openSqliteSettingsStore(data, log, writes);
        store->setInt("saved before", 1);
        store->setFloat("volume", 0.5f);
        if (background) {
            EXPECT_TRUE(store->flush());
        }
        // Done after the first two values are saved, so the store has a working file and the
        // trouble starts with the next write.
        disk.fill(dir / "disk" / "filler");

        // Long keys, so each write needs log pages the disk no longer has.
        const std::string pad(3000, '.');
        // Lists what the file must hold at the very end, so "saved before" already stands at 2
        // although that write comes after the loop. With the 20 long keys and "after", the final
        // map has 23 entries.
        std::map<std::string, StoredValue> expected = {{"saved before", intValue(2)}, {"volume", floatValue(0.5f)}};
        for (int i = 0; i < 20; ++i) {
            store->setInt("while full " + std::to_string(i) + pad, i);
            expected["while full " + std::to_string(i) + pad] = intValue(i);
        }
        store->setInt("saved before", 2);
        EXPECT_FALSE(store->flush()) << "a flush never calls unsaved values saved";
        ASSERT_EQ(errorCount(capture), 1u) << "one line for the whole episode, not one per write";
        EXPECT_TRUE(capture.contains("database or disk is full")) << capture.lines().front().message;
        EXPECT_LT(capture.lines().front().message.size(), 300u);
        EXPECT_EQ(store->getInt("while full 7" + pad, -1), 7) << "values still read back for the run";
        EXPECT_EQ(store->getInt("saved before", -1), 2);
        // The same key gives 2 from the store and 1 from the file: the failed overwrite must leave
        // the earlier committed value readable on disk.
        EXPECT_EQ(rawInt(data / "settings.db", "saved before"), 1) << "what was saved stays saved";

        std::filesystem::remove(dir / "disk" / "filler");
        // With the space back, this one write must bring along the 21 held back while the disk was
        // full.
        store->setInt("after", 3);
        expected["after"] = intValue(3);
        if (background) {
            EXPECT_TRUE(store->flush());
        }
        EXPECT_TRUE(capture.contains("works again"));
        store.reset();

        EXPECT_EQ(openSqliteSettingsStore(data, log)->all(), expected);
        EXPECT_EQ(errorCount(capture), 1u);
    }
}

// XDG_DATA_HOME counts only when it holds an absolute path. Unset, empty and relative values lead
// to the same directory under HOME, and the first case sets both variables to show which one wins.
TEST(DefaultDataDir, FollowsXdgDataHomeElseHome) {
    struct Case {
        const char* name;
        std::optional<std::string> xdg;
        std::optional<std::string> home;
        std::filesystem::path expected;
    };
    const std::vector<Case> cases = {
        {"xdg set", "/data/xdg", "/home/p", "/data/xdg/silent-siege"},
        {"xdg empty", "", "/home/p", "/home/p/.local/share/silent-siege"},
        {"xdg unset", std::nullopt, "/home/p", "/home/p/.local/share/silent-siege"},
        {"xdg relative", "relative/dir", "/home/p", "/home/p/.local/share/silent-siege"},
    };
    for (const auto& c : cases) {
        EnvOverride xdg("XDG_DATA_HOME", c.xdg);
        EnvOverride home("HOME", c.home);
        EXPECT_EQ(defaultDataDir(), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace platform
