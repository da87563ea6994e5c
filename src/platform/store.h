// The save store: 32-bit int and float keys that survive restarts.
// Reads and writes hit memory; Flush writes the changed keys to disk in one
// transaction.
#pragma once

#include <climits>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sky::store {

enum class ValueType { Int, Float };

struct Entry {
  std::string key;
  ValueType type = ValueType::Int;
  int intValue = 0;
  float floatValue = 0.0f;
};

// How the open store can be used.
enum class Status {
  Writable,  // flushes reach the disk
  ReadOnly,  // the file or its folder cannot be written: play from what was
             // read, changes are not kept
  Unsaved,   // the disk failed (full, I/O error): play from what was read;
             // every flush point tries again
  Busy,      // another program holds the file: nothing read, nothing written
  Closed,    // no file was opened: a memory store by choice (tests, tools),
             // whose flushes succeed at once
};

// The value, or `defaultValue` when the key is absent or holds the other
// type. Never writes the default back.
int GetInt(std::string_view key, int defaultValue);
float GetFloat(std::string_view key, float defaultValue);
bool HasKey(std::string_view key);
// Visible to reads at once; on disk after the next Flush.
void SetInt(std::string_view key, int value);
void SetFloat(std::string_view key, float value);
// Removes every key (balances and keys of every component included).
void Clear();
// Writes what changed since the last flush. True only when every change is
// on disk. A refusal is said once (an error line) until a flush succeeds
// again; the changes stay pending for the next flush.
bool Flush();
// Flushes asked for while a group is open are made once, in one
// transaction, when the outermost group ends: a change that several
// components flush in turn (a level left: upgrades, balance, progress)
// reaches the disk whole or not at all, and waits for the disk once.
// Inside a group, Flush returns false: nothing is on disk yet.
class FlushGroup {
 public:
  FlushGroup();
  ~FlushGroup();
  FlushGroup(const FlushGroup&) = delete;
  FlushGroup& operator=(const FlushGroup&) = delete;
};
// Whether the last flush (or the open, before any flush) left nothing
// unsaved: what a report of a saved result may rely on.
bool Saved();
// One more than a saved counter, held at the int range: a level number at
// its limit stays there rather than wrapping negative.
constexpr int PlusOne(int value) { return value == INT_MAX ? value : value + 1; }

// Every key, sorted by name.
std::vector<Entry> List();

// Opens (or creates) prefs.sqlite3 in this directory. Only a file that is
// not a store (not a database, corrupt, or the wrong tables) is renamed
// aside, with its -wal and -shm, and a fresh store begins; any other
// failure keeps the file untouched and is said once as what it is (see
// Status). True when the store is writable.
bool Open(const std::string& directory);
Status CurrentStatus();
// How long Open waits for another program's lock before it says Busy
// (5 seconds unless set).
void SetOpenLockWait(int milliseconds);
// Flushes and closes; later reads and writes go to a fresh memory store.
void Close();
// The file opened last, "" for a memory-only store.
std::string Path();

// Flushes on SIGINT and SIGTERM (at the next safe point of the play loop)
// and asks it to quit.
void InstallSignalFlush();
bool SignalReceived();

}  // namespace sky::store
