#pragma once
// SQLite's own full check of a settings file, for tests after a crash.

#include <filesystem>
#include <string>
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
        while (sqlite3_step(stmt) == SQLITE_ROW) rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
    } else {
        rows.emplace_back(sqlite3_errmsg(db));
    }
    sqlite3_close_v2(db);
    return rows;
}

}  // namespace platform::testing
