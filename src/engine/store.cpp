// The save store on SQLite: WAL journal (a rollback journal in a browser page), synchronous FULL, a validation
// query on open, and a file that is not a store set aside instead of
// overwritten. Every other failure (a lock, a full disk, a read-only
// folder) leaves the file exactly as it is: the player's progress is worth
// more than this run's.
#include "platform/store.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>
#include <set>

#include <fmt/format.h>

#include "engine/persist.h"
#include "platform/log.h"

namespace sky::store {
namespace {

namespace fs = std::filesystem;

// Long enough for another copy of the game to finish a flush or a backup
// tool to copy the file; a lock held longer is another program's.
int g_openLockWaitMs = 5000;
// A flush in the middle of play waits less: the frame is held meanwhile.
constexpr int kFlushLockWaitMs = 1000;

struct Value {
  ValueType type = ValueType::Int;
  int i = 0;
  float f = 0.0f;
};

using Values = std::map<std::string, Value, std::less<>>;

struct State {
  sqlite3* db = nullptr;
  std::string path;
  Values values;
  std::set<std::string, std::less<>> dirty;
  bool cleared = false;  // a Clear since the last flush
  Status status = Status::Closed;
  // Unsaved only: whether what was read is the file's content, so that a
  // later flush may write into it. A file that could not be read is never
  // written: its keys would be mixed with the defaults this run played.
  bool retryOpen = false;
  bool saved = false;         // see Saved()
  bool failureSaid = false;   // a flush refusal has been said since the last success
  // Prepared once per open file: preparing is most of a small flush's cost.
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* remove = nullptr;
};

State& S() {
  static State s;
  return s;
}

volatile std::sig_atomic_t g_signal = 0;

// What an attempt to open and read the file ran into.
enum class Failure { None, NotAStore, Busy, Other };

struct Attempt {
  sqlite3* db = nullptr;
  Failure failure = Failure::None;
  std::string why;
};

bool IsBusy(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

Failure Classify(int code) {
  const int primary = code & 0xff;
  if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) return Failure::NotAStore;
  if (IsBusy(code)) return Failure::Busy;
  return Failure::Other;
}

bool Fail(sqlite3* db, Attempt& a, Failure kind = Failure::None) {
  const int code = sqlite3_extended_errcode(db);
  a.failure = kind == Failure::None ? Classify(code) : kind;
  a.why = sqlite3_errmsg(db);
  return false;
}

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

std::string UtcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
  return text;
}

// A stored integer outside the 32-bit range (written by another tool)
// reads as the nearest value the game can hold.
int SaturatedInt(sqlite3_int64 raw) {
  if (raw > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (raw < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(raw);
}

// Reads every row into `out`; false (with the failure) when the table
// cannot be read. A table of another shape is not our store.
bool ReadRows(sqlite3* db, Values& out, Attempt& a) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &st, nullptr) != SQLITE_OK) {
    const int primary = sqlite3_extended_errcode(db) & 0xff;
    return Fail(db, a, primary == SQLITE_ERROR ? Failure::NotAStore : Failure::None);
  }
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    if (!key) continue;
    Value v;
    v.type = sqlite3_column_int(st, 1) == 1 ? ValueType::Float : ValueType::Int;
    if (v.type == ValueType::Int) {
      v.i = SaturatedInt(sqlite3_column_int64(st, 2));
    } else {
      const double d = sqlite3_column_double(st, 2);
      if (std::isnan(d)) {
        log::Warning("The saved key {} holds no number; it reads as its default", key);
        continue;
      }
      const double limit = std::numeric_limits<float>::max();
      v.f = static_cast<float>(std::fmax(-limit, std::fmin(limit, d)));
    }
    out[key] = v;
  }
  if (rc != SQLITE_DONE) Fail(db, a);
  sqlite3_finalize(st);
  return rc == SQLITE_DONE;
}

bool HasPrefsTable(sqlite3* db, bool& has, Attempt& a) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'prefs'", -1, &st,
                         nullptr) != SQLITE_OK)
    return Fail(db, a);
  const int rc = sqlite3_step(st);
  has = rc == SQLITE_ROW;
  sqlite3_finalize(st);
  return rc == SQLITE_ROW || rc == SQLITE_DONE || Fail(db, a);
}

#ifdef __EMSCRIPTEN__
// A browser page has no shared memory for WAL's index; a rollback journal
// keeps each flush atomic there, and is gone by the time the folder is
// copied to the browser's storage.
constexpr const char* kJournalMode = "PRAGMA journal_mode=DELETE";
#else
constexpr const char* kJournalMode = "PRAGMA journal_mode=WAL";
#endif

// Validates, sets the journal up (when writable) and reads. A file that is
// not a database only fails on its first statement, so the validation
// query comes before anything that could write.
bool PrepareAndRead(sqlite3* db, bool configure, Values& values, Attempt& a) {
  if (!Exec(db, "SELECT count(*) FROM sqlite_master")) return Fail(db, a);
  const bool writable = configure && !sqlite3_db_readonly(db, "main");
  if (writable && !(Exec(db, kJournalMode) && Exec(db, "PRAGMA synchronous=FULL"))) return Fail(db, a);
  bool has = false;
  if (!HasPrefsTable(db, has, a)) return false;
  if (!has && writable &&
      !Exec(db,
            "CREATE TABLE IF NOT EXISTS prefs ("
            "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value NOT NULL)"))
    return Fail(db, a);
  return !has || ReadRows(db, values, a);
}

Attempt OpenDatabase(const std::string& path, Values& values) {
  Attempt a;
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(db, g_openLockWaitMs);
    // Closing the last connection folds the journal into the file and
    // deletes it: not before the file is known to be ours, or a damaged
    // store would lose the journal that goes aside with it.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  }
  if (rc != SQLITE_OK || !PrepareAndRead(db, true, values, a)) {
    if (rc != SQLITE_OK) Fail(db, a);
    sqlite3_close(db);
    values.clear();
    return a;
  }
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  a.db = db;
  return a;
}

std::string UriPath(const std::string& path) {
  std::string out = "file:";
  for (const char c : path) {
    if (c == '%' || c == '?' || c == '#')
      out += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    else
      out += c;
  }
  return out;
}

bool ReadWith(const std::string& name, int flags, const char* firstPragma, Values& values) {
  sqlite3* db = nullptr;
  Attempt a;
  bool ok = sqlite3_open_v2(name.c_str(), &db, flags | SQLITE_OPEN_URI, nullptr) == SQLITE_OK;
  if (ok && firstPragma) ok = Exec(db, firstPragma);
  ok = ok && PrepareAndRead(db, false, values, a);
  sqlite3_close(db);
  if (!ok) values.clear();
  return ok;
}

// Reads what it can of a file that cannot be opened for writing. A full
// disk has no room for the shared-memory index, which an exclusive
// connection does without; a read-only folder cannot hold one either,
// where an immutable read does, as long as no journal holds newer rows.
bool ReadDespite(const std::string& path, Values& values) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return !ec;
  if (ReadWith(path, SQLITE_OPEN_READWRITE, "PRAGMA locking_mode=EXCLUSIVE", values)) return true;
  const std::string uri = UriPath(path);
  if (ReadWith(uri + "?mode=ro", SQLITE_OPEN_READONLY, nullptr, values)) return true;
  const auto walSize = fs::file_size(path + "-wal", ec);
  if (!ec && walSize > 0) return false;
  return ReadWith(uri + "?immutable=1", SQLITE_OPEN_READONLY, nullptr, values);
}

bool CannotWrite(const std::string& path) {
  std::error_code ec;
  const std::string dir = fs::path(path).parent_path().string();
  if (::access(dir.c_str(), W_OK) != 0) return true;
  return fs::exists(path, ec) && ::access(path.c_str(), W_OK) != 0;
}

// Renames the file and its journal files. False, with the reason, when
// any of them stays: a fresh store beside an old journal is not safe.
bool SetAside(const std::string& path, std::string& kept, std::string& why) {
  const std::string stamp = UtcStamp();
  kept = fmt::format("{}.corrupt-{}", path, stamp);
  bool ok = true;
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const std::string from = path + suffix;
    std::error_code ec;
    if (!fs::exists(from, ec)) continue;
    fs::rename(from, kept + suffix, ec);
    if (ec) {
      ok = false;
      why = fmt::format("{}: {}", from, ec.message());
    }
  }
  return ok;
}

bool PrepareStatements(State& s) {
  if (sqlite3_prepare_v2(s.db, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?, ?, ?)", -1, &s.upsert,
                         nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(s.db, "DELETE FROM prefs WHERE key = ?", -1, &s.remove, nullptr) == SQLITE_OK)
    return true;
  sqlite3_finalize(s.upsert);
  sqlite3_finalize(s.remove);
  s.upsert = s.remove = nullptr;
  return false;
}

void CloseDatabase(State& s) {
  sqlite3_finalize(s.upsert);
  sqlite3_finalize(s.remove);
  sqlite3_close(s.db);
  s.upsert = s.remove = nullptr;
  s.db = nullptr;
}

// Takes a connection for a store that was read elsewhere; false when it
// cannot write after all.
bool Adopt(State& s, sqlite3* db) {
  s.db = db;
  if (!PrepareStatements(s)) {
    CloseDatabase(s);
    return false;
  }
  sqlite3_busy_timeout(db, kFlushLockWaitMs);
  s.status = Status::Writable;
  return true;
}

bool SameValue(const Value& a, const Value& b) {
  if (a.type != b.type) return false;
  return a.type == ValueType::Int ? a.i == b.i : a.f == b.f;
}

// A key set to the value it already holds is not a change: the game
// writes its settings and counters back at every start and round end, and
// each flush that has something to write waits for the disk. What memory
// holds for a key that is not pending is what the file holds, so skipping
// it loses nothing.
void Set(std::string_view key, Value v) {
  State& s = S();
  auto it = s.values.find(key);
  if (it == s.values.end()) {
    s.values.emplace(std::string(key), v);
  } else if (SameValue(it->second, v)) {
    return;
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

bool WritePending(State& s) {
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
  return ok && Exec(s.db, "COMMIT");
}

// A store that could not be written at open gets a new connection at
// every flush point, so that freeing space is enough to save again.
void TryReopen(State& s) {
  if (s.status != Status::Unsaved || !s.retryOpen || s.db) return;
  Values ignored;  // the memory map already holds the file's rows and this run's changes
  Attempt a = OpenDatabase(s.path, ignored);
  if (a.db && !Adopt(s, a.db)) a.db = nullptr;
}

void SayFlushFailure(State& s, const std::string& why) {
  if (s.failureSaid) return;
  s.failureSaid = true;
  log::Error("Cannot save progress to {}: {}; the game goes on and tries again at the next save point", s.path, why);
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

namespace {

// Open FlushGroups, and whether a flush was asked for inside them. Kept
// apart from the store's state: a Close inside a group starts a fresh
// store, not a fresh group.
int g_groupDepth = 0;
bool g_groupFlushOwed = false;

bool FlushNow() {
  State& s = S();
  if (s.dirty.empty() && !s.cleared) return s.saved = true;
  if (s.status == Status::Closed) {
    // No file was ever asked for: memory is all this store is.
    s.dirty.clear();
    s.cleared = false;
    return s.saved = true;
  }
  TryReopen(s);
  if (!s.db) {
    // The read-only and memory stores said so when they opened.
    if (s.status == Status::Unsaved && s.retryOpen) SayFlushFailure(s, "the file cannot be opened for writing");
    return s.saved = false;
  }
  if (!WritePending(s)) {
    SayFlushFailure(s, sqlite3_errmsg(s.db));
    Exec(s.db, "ROLLBACK");
    return s.saved = false;
  }
  if (s.failureSaid) log::Info("Progress is saved again to {}", s.path);
  s.failureSaid = false;
  s.dirty.clear();
  s.cleared = false;
  PersistSaveFiles();
  return s.saved = true;
}

}  // namespace

bool Flush() {
  if (g_groupDepth > 0) {
    g_groupFlushOwed = true;
    return false;  // not on disk until the group ends
  }
  return FlushNow();
}

FlushGroup::FlushGroup() { ++g_groupDepth; }

FlushGroup::~FlushGroup() {
  if (--g_groupDepth > 0 || !g_groupFlushOwed) return;
  g_groupFlushOwed = false;
  FlushNow();
}

bool Saved() { return S().saved; }

std::vector<Entry> List() {
  std::vector<Entry> out;
  for (auto& [key, v] : S().values) out.push_back({key, v.type, v.i, v.f});
  return out;
}

// The store could not be opened for writing: play from whatever of it can
// still be read, and say whether the game will try to save again.
void PlayWithoutDatabase(State& s, const std::string& path, const std::string& why) {
  Values values;
  const bool read = ReadDespite(path, values);
  s.values = std::move(values);
  if (read && CannotWrite(path)) {
    s.status = Status::ReadOnly;
    log::Warning("The save {} is read-only ({}); the game plays from it, but changes will not be kept", path, why);
    return;
  }
  s.status = Status::Unsaved;
  s.retryOpen = read;
  s.failureSaid = true;
  if (read)
    log::Error("Cannot save progress to {}: {}; the game goes on from the saved progress and tries again at the "
               "next save point",
               path, why);
  else
    log::Error("Cannot read the save {}: {}; the game starts from the beginning and leaves the file as it is", path,
               why);
}

bool Open(const std::string& directory) {
  Close();
  State& s = S();
  std::error_code ec;
  fs::create_directories(directory, ec);
  const std::string path = directory + "/prefs.sqlite3";
  s.path = path;
  Values values;
  Attempt a = OpenDatabase(path, values);
  if (a.failure == Failure::NotAStore) {
    std::string kept, why;
    if (!SetAside(path, kept, why)) {
      log::Error("The save file {} is not a readable store ({}) and cannot be moved aside ({}); progress will not "
                 "be kept this run",
                 path, a.why, why);
      s.status = Status::Unsaved;
      return false;
    }
    log::Warning("The save file {} is not a readable store ({}); it was kept as {} and a new save begins", path,
                 a.why, kept);
    a = OpenDatabase(path, values);
  }
  if (a.failure == Failure::Busy) {
    log::Error("The save {} is in use by another program (is the game already running?); nothing was changed",
               path);
    s.status = Status::Busy;
    return false;
  }
  if (!a.db) {
    PlayWithoutDatabase(s, path, a.why);
    return false;
  }
  s.values = std::move(values);
  if (sqlite3_db_readonly(a.db, "main")) {
    sqlite3_close(a.db);
    s.status = Status::ReadOnly;
    log::Warning("The save {} is read-only; the game plays from it, but changes will not be kept", path);
    return false;
  }
  if (!Adopt(s, a.db)) {
    log::Error("Cannot use the save store {}; progress will not be kept", path);
    s.status = Status::Unsaved;
    return false;
  }
  s.saved = true;
  return true;
}

Status CurrentStatus() { return S().status; }

void SetOpenLockWait(int milliseconds) { g_openLockWaitMs = milliseconds; }

void Close() {
  State& s = S();
  if (s.db || s.status == Status::Unsaved) FlushNow();
  if (s.db) CloseDatabase(s);
  s = State{};
}

std::string Path() { return S().path; }

void InstallSignalFlush() {
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
}

bool SignalReceived() { return g_signal != 0; }

}  // namespace sky::store
