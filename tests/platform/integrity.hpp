#pragma once
// SQLite's own full check of a settings file, for tests after a crash, and where its key
// index lies, for tests that damage it.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <sqlite3.h>

namespace platform::testing {

// The rows of PRAGMA integrity_check ({"ok"} for a sound file), or the reason it could not
// run. The file's log is left as found, so a store opened next still recovers from it.
inline std::vector<std::string> integrityReport(const std::filesystem::path& file) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
    } else {
        rows.emplace_back(sqlite3_errmsg(db));
    }
    sqlite3_close_v2(db);
    return rows;
}

// Where a settings file's key index lies: the byte offset of its page and the page size,
// so a test can damage the index while every row stays readable. Throws when there is none.
inline std::pair<std::size_t, std::size_t> settingsIndexPage(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    int page = 0, pageSize = 0;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_prepare_v2(db,
                       "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_schema"
                       " WHERE type = 'index' AND tbl_name = 'settings'",
                       -1, &stmt, nullptr);
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        page = sqlite3_column_int(stmt, 0);
        pageSize = sqlite3_column_int(stmt, 1);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    if (page < 2 || pageSize <= 0) throw std::runtime_error("no index page found in " + file.string());
    const auto size = static_cast<std::size_t>(pageSize);
    return {static_cast<std::size_t>(page - 1) * size, size};
}

}  // namespace platform::testing
