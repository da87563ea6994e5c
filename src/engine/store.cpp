// The save store on SQLite: WAL journal, synchronous FULL, a validation
// query on open, and a corrupt file set aside instead of overwritten.
#include "platform/store.h"

#include <sqlite3.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>

#include <fmt/format.h>

#include "platform/log.h"

namespace sky::store {
namespace {

struct Value {
  ValueType type = ValueType::Int;
  int i = 0;
  float f = 0.0f;
};

struct State {
  sqlite3* db = nullptr;
  std::string path;
  std::map<std::string, Value, std::less<>> values;
  std::set<std::string, std::less<>> dirty;
  bool cleared = false;  // a Clear since the last flush
  // Prepared once per open file: preparing is most of a small flush's cost.
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* remove = nullptr;
};

State& S() {
  static State s;
  return s;
}

volatile std::sig_atomic_t g_signal = 0;

bool Exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  if (message) sqlite3_free(message);
  return rc == SQLITE_OK;
}

std::string UtcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
  return text;
}

// Reads every row; false when the file is not a store we can trust.
bool ReadAll(sqlite3* db, std::map<std::string, Value, std::less<>>& out) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &st, nullptr) != SQLITE_OK) return false;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    if (!key) continue;
    Value v;
    v.type = sqlite3_column_int(st, 1) == 1 ? ValueType::Float : ValueType::Int;
    if (v.type == ValueType::Int) {
      const sqlite3_int64 raw = sqlite3_column_int64(st, 2);
      v.i = static_cast<int>(raw);
    } else {
      v.f = static_cast<float>(sqlite3_column_double(st, 2));
    }
    out[key] = v;
  }
  sqlite3_finalize(st);
  return rc == SQLITE_DONE;
}

sqlite3* OpenDatabase(const std::string& path, std::map<std::string, Value, std::less<>>& values) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, 2000);
  // A file that is not a database only fails on its first statement, so
  // the validation query comes before anything that could write.
  const bool ok = Exec(db, "SELECT count(*) FROM sqlite_master") &&
                  Exec(db, "PRAGMA journal_mode=WAL") && Exec(db, "PRAGMA synchronous=FULL") &&
                  Exec(db,
                       "CREATE TABLE IF NOT EXISTS prefs ("
                       "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value NOT NULL)") &&
                  ReadAll(db, values);
  if (!ok) {
    sqlite3_close(db);
    values.clear();
    return nullptr;
  }
  return db;
}

// Renames the file and its journal files; returns the new name.
std::string SetAside(const std::string& path) {
  const std::string stamp = UtcStamp();
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const std::string from = path + suffix;
    std::error_code ec;
    if (!std::filesystem::exists(from, ec)) continue;
    const std::string to = fmt::format("{}.corrupt-{}{}", path, stamp, suffix);
    std::filesystem::rename(from, to, ec);
    if (ec) log::Error("Cannot move the damaged save {} aside: {}", from, ec.message());
  }
  return fmt::format("{}.corrupt-{}", path, stamp);
}

void Set(std::string_view key, Value v) {
  State& s = S();
  auto it = s.values.find(key);
  if (it == s.values.end()) {
    s.values.emplace(std::string(key), v);
  } else {
    it->second = v;
  }
  if (s.dirty.find(key) == s.dirty.end()) s.dirty.emplace(key);
}

bool WriteRow(sqlite3_stmt* st, const std::string& key, const Value& v) {
  sqlite3_reset(st);
  sqlite3_bind_text(st, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(st, 2, v.type == ValueType::Float ? 1 : 0);
  if (v.type == ValueType::Float) {
    sqlite3_bind_double(st, 3, v.f);
  } else {
    sqlite3_bind_int(st, 3, v.i);
  }
  return sqlite3_step(st) == SQLITE_DONE;
}

extern "C" void OnSignal(int) { g_signal = 1; }

}  // namespace

int GetInt(std::string_view key, int defaultValue) {
  auto& values = S().values;
  auto it = values.find(key);
  return it != values.end() && it->second.type == ValueType::Int ? it->second.i : defaultValue;
}

float GetFloat(std::string_view key, float defaultValue) {
  auto& values = S().values;
  auto it = values.find(key);
  return it != values.end() && it->second.type == ValueType::Float ? it->second.f : defaultValue;
}

bool HasKey(std::string_view key) { return S().values.count(key) > 0; }

void SetInt(std::string_view key, int value) { Set(key, {ValueType::Int, value, 0.0f}); }
void SetFloat(std::string_view key, float value) { Set(key, {ValueType::Float, 0, value}); }

void Clear() {
  State& s = S();
  s.values.clear();
  s.dirty.clear();
  s.cleared = true;
}

bool Flush() {
  State& s = S();
  if (!s.db) {
    s.dirty.clear();
    s.cleared = false;
    return true;
  }
  if (s.dirty.empty() && !s.cleared) return true;
  bool ok = Exec(s.db, "BEGIN IMMEDIATE");
  if (ok && s.cleared) ok = Exec(s.db, "DELETE FROM prefs");
  for (auto it = s.dirty.begin(); ok && it != s.dirty.end(); ++it) {
    auto v = s.values.find(*it);
    if (v != s.values.end()) {
      ok = WriteRow(s.upsert, *it, v->second);
    } else {
      sqlite3_reset(s.remove);
      sqlite3_bind_text(s.remove, 1, it->c_str(), static_cast<int>(it->size()), SQLITE_TRANSIENT);
      ok = sqlite3_step(s.remove) == SQLITE_DONE;
    }
  }
  ok = ok && Exec(s.db, "COMMIT");
  if (!ok) {
    log::Error("Cannot save progress to {}: {}", s.path, sqlite3_errmsg(s.db));
    Exec(s.db, "ROLLBACK");
    return false;
  }
  s.dirty.clear();
  s.cleared = false;
  return true;
}

std::vector<Entry> List() {
  std::vector<Entry> out;
  for (auto& [key, v] : S().values) out.push_back({key, v.type, v.i, v.f});
  return out;
}

bool Open(const std::string& directory) {
  Close();
  State& s = S();
  std::error_code ec;
  std::filesystem::create_directories(directory, ec);
  const std::string path = directory + "/prefs.sqlite3";
  std::map<std::string, Value, std::less<>> values;
  sqlite3* db = OpenDatabase(path, values);
  if (!db) {
    const std::string kept = SetAside(path);
    log::Warning("The save file {} is not a readable store; it was kept as {} and a new save begins", path, kept);
    db = OpenDatabase(path, values);
  }
  if (!db) {
    log::Error("Cannot open a save store in {}; progress will not be kept", directory);
    return false;
  }
  if (sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?, ?, ?)", -1, &s.upsert,
                         nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, "DELETE FROM prefs WHERE key = ?", -1, &s.remove, nullptr) != SQLITE_OK) {
    log::Error("Cannot use the save store {}: {}", path, sqlite3_errmsg(db));
    sqlite3_finalize(s.upsert);
    sqlite3_finalize(s.remove);
    s.upsert = s.remove = nullptr;
    sqlite3_close(db);
    return false;
  }
  s.db = db;
  s.path = path;
  s.values = std::move(values);
  return true;
}

void Close() {
  State& s = S();
  if (s.db) {
    Flush();
    sqlite3_finalize(s.upsert);
    sqlite3_finalize(s.remove);
    sqlite3_close(s.db);
  }
  s.upsert = s.remove = nullptr;
  s.db = nullptr;
  s.path.clear();
  s.values.clear();
  s.dirty.clear();
  s.cleared = false;
}

std::string Path() { return S().path; }

void InstallSignalFlush() {
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
}

bool SignalReceived() { return g_signal != 0; }

}  // namespace sky::store
