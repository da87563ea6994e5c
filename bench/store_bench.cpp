// The save store: a flush of 25 changed keys against a bare SQLite
// transaction writing the same rows, and a read of a cached key against a
// plain map lookup.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench_support.h"
#include "platform/log.h"
#include "platform/store.h"

namespace {

namespace fs = std::filesystem;

std::string TempDir(const char* name) {
  const fs::path dir = fs::temp_directory_path() / fmt::format("skyhoop-bench-{}-{}", name, getpid());
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

std::vector<std::string> Keys() {
  std::vector<std::string> keys;
  for (int i = 0; i < 25; ++i) keys.push_back(fmt::format("KEY_{:02d}", i));
  return keys;
}

void StoreFlush25(benchmark::State& state) {
  sky::log::SetQuiet(true);
  const std::string dir = TempDir("store");
  sky::store::Open(dir);
  const auto keys = Keys();
  int round = 0;
  for (auto _ : state) {
    ++round;
    for (size_t i = 0; i < keys.size(); ++i) sky::store::SetInt(keys[i], round + static_cast<int>(i));
    benchmark::DoNotOptimize(sky::store::Flush());
  }
  sky::store::Close();
  fs::remove_all(dir);
}
BENCHMARK(StoreFlush25)->Unit(benchmark::kMicrosecond);

// The baseline: the same 25 rows in one transaction, straight through SQLite
// with the same journal settings.
void RawSqliteTransaction25(benchmark::State& state) {
  const std::string dir = TempDir("raw");
  sqlite3* db = nullptr;
  sqlite3_open((dir + "/raw.sqlite3").c_str(), &db);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                   "CREATE TABLE prefs(key TEXT PRIMARY KEY, type INTEGER, value)",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs VALUES(?, 0, ?)", -1, &st, nullptr);
  const auto keys = Keys();
  int round = 0;
  for (auto _ : state) {
    ++round;
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (size_t i = 0; i < keys.size(); ++i) {
      sqlite3_reset(st);
      sqlite3_bind_text(st, 1, keys[i].c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_int(st, 2, round + static_cast<int>(i));
      sqlite3_step(st);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  fs::remove_all(dir);
}
BENCHMARK(RawSqliteTransaction25)->Unit(benchmark::kMicrosecond);

void StoreCachedRead(benchmark::State& state) {
  sky::store::Close();
  sky::store::SetInt("CURRENT_LEVEL", 7);
  for (auto _ : state) benchmark::DoNotOptimize(sky::store::GetInt("CURRENT_LEVEL", 1));
  sky::store::Close();
}
BENCHMARK(StoreCachedRead);

// The baseline for a cached read: a lookup in an ordered map of strings.
void MapRead(benchmark::State& state) {
  std::map<std::string, int, std::less<>> values{{"CURRENT_LEVEL", 7}};
  for (auto _ : state) benchmark::DoNotOptimize(values.find(std::string_view("CURRENT_LEVEL"))->second);
}
BENCHMARK(MapRead);

[[maybe_unused]] const bool kRatios = sky::bench::CompareTo("StoreFlush25", "RawSqliteTransaction25") &&
                                     sky::bench::CompareTo("StoreCachedRead", "MapRead");

}  // namespace
