// The save store: 32-bit int and float keys that survive restarts.
// Reads and writes hit memory; Flush writes the changed keys to disk in one
// transaction.
#pragma once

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
// Writes what changed since the last flush. False (with an error line)
// when the disk refused; the changes stay pending for the next flush.
bool Flush();
// Every key, sorted by name.
std::vector<Entry> List();

// Opens (or creates) prefs.sqlite3 in this directory. A file that is not a
// readable store is renamed aside and a fresh store begins. False only when
// no store can be opened at all; the game then runs on memory alone.
bool Open(const std::string& directory);
// Flushes and closes; later reads and writes go to a fresh memory store.
void Close();
// The file in use, "" for a memory-only store.
std::string Path();

// Flushes on SIGINT and SIGTERM (at the next safe point of the play loop)
// and asks it to quit.
void InstallSignalFlush();
bool SignalReceived();

}  // namespace sky::store
