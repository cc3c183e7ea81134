// locked_database: another connection holding the write lock of a database file, so that
// storing through the pipeline fails (after the store's busy timeout) until it is released.
//
// Test-only; one object per thread.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "store/store.h"

namespace feltwise {

class LockedDatabase {
 public:
  // Creates the schema of `db` when missing, then takes its write lock.
  explicit LockedDatabase(const std::filesystem::path& db) {
    open_store(db).close();  // the schema exists before the lock is taken
    EXPECT_EQ(sqlite3_open(db.c_str(), &conn_), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(conn_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  ~LockedDatabase() { release(); }
  LockedDatabase(const LockedDatabase&) = delete;
  LockedDatabase& operator=(const LockedDatabase&) = delete;

  // Gives the lock up; later calls do nothing.
  void release() {
    if (conn_ == nullptr) return;
    sqlite3_exec(conn_, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(conn_);
    conn_ = nullptr;
  }

 private:
  sqlite3* conn_ = nullptr;
};

}  // namespace feltwise
