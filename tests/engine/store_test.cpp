// The save store: defaults, types, flushes that survive a kill, damaged
// files set aside, and a save kept byte for byte through a lock, a full
// disk and a read-only folder.
#include "platform/store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/log.h"

namespace sky::test {
namespace {

namespace fs = std::filesystem;

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / fmt::format("skyhoop-store-{}-{}", getpid(), counter_++);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    store::Close();
    fs::remove_all(dir_);
  }
  std::string Dir() const { return dir_.string(); }
  std::string File() const { return (dir_ / "prefs.sqlite3").string(); }
  // Runs SQL on the file through a connection of its own.
  void Sql(const std::string& sql) const {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
  }
  // A closed store on disk holding CURRENT_LEVEL 3.
  void SaveLevelThree() const {
    ASSERT_TRUE(store::Open(Dir()));
    store::SetInt("CURRENT_LEVEL", 3);
    ASSERT_TRUE(store::Flush());
    store::Close();
  }
  // The key's int as another program reads it from the file now, -1 when
  // the file does not hold it.
  int OnDisk(const std::string& key) const {
    sqlite3* db = nullptr;
    int value = -1;
    if (sqlite3_open_v2(File().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?", -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) value = sqlite3_column_int(st, 0);
      }
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return value;
  }
  std::string Bytes(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  int CorruptCopies() const {
    int n = 0;
    // The set-aside stores themselves, not the journal files beside them.
    for (auto& e : fs::directory_iterator(dir_)) {
      const std::string name = e.path().filename().string();
      n += name.rfind("prefs.sqlite3.corrupt-", 0) == 0 && name.find("-wal") == std::string::npos &&
           name.find("-shm") == std::string::npos;
    }
    return n;
  }

  fs::path dir_;
  static inline int counter_ = 0;
};

TEST_F(StoreTest, ReadsWithDefaultsAndKeepsTypesApart) {
  ASSERT_TRUE(store::Open(Dir()));
  EXPECT_EQ(store::GetInt("LEVEL_INDEX", 2), 2);
  EXPECT_FALSE(store::HasKey("LEVEL_INDEX"));  // the default is never written back
  store::SetInt("ATTEMPT_NUMBER", 3);
  store::SetFloat("CURRENT_MAX_SCORE", 12.5f);
  EXPECT_EQ(store::GetInt("ATTEMPT_NUMBER", 1), 3);
  EXPECT_EQ(store::GetInt("CURRENT_MAX_SCORE", 7), 7);  // a float read as an int
  EXPECT_FLOAT_EQ(store::GetFloat("ATTEMPT_NUMBER", 0.5f), 0.5f);
  ASSERT_TRUE(store::Flush());
  store::Close();
  ASSERT_TRUE(store::Open(Dir()));
  EXPECT_EQ(store::GetInt("ATTEMPT_NUMBER", 1), 3);
  EXPECT_FLOAT_EQ(store::GetFloat("CURRENT_MAX_SCORE", 0.0f), 12.5f);
}

TEST_F(StoreTest, ClearRemovesEveryKeyOnDisk) {
  ASSERT_TRUE(store::Open(Dir()));
  store::SetInt("cash", 100);
  store::SetInt("LEVEL_INDEX", 3);
  store::Flush();
  store::Clear();
  store::SetInt("LEVEL_INDEX", 4);
  store::Flush();
  store::Close();
  ASSERT_TRUE(store::Open(Dir()));
  EXPECT_FALSE(store::HasKey("cash"));
  EXPECT_EQ(store::GetInt("LEVEL_INDEX", 0), 4);
}

TEST_F(StoreTest, AValueSetToWhatItHoldsWritesNothing) {
  SaveLevelThree();
  ASSERT_TRUE(store::Open(Dir()));
  const std::string wal = File() + "-wal";
  store::SetInt("CURRENT_LEVEL", 3);
  EXPECT_TRUE(store::Flush());
  EXPECT_EQ(fs::file_size(wal), 0u);
  // The other type under the same name is a change, and so is a value set
  // back after a change that was not flushed yet.
  store::SetFloat("CURRENT_LEVEL", 3.0f);
  store::SetInt("CURRENT_LEVEL", 3);
  EXPECT_TRUE(store::Flush());
  EXPECT_GT(fs::file_size(wal), 0u);
  EXPECT_EQ(OnDisk("CURRENT_LEVEL"), 3);
  store::Clear();
  store::SetInt("CURRENT_LEVEL", 3);
  EXPECT_TRUE(store::Flush());
  store::Close();
  ASSERT_TRUE(store::Open(Dir()));
  EXPECT_EQ(store::List().size(), 1u);
}

TEST_F(StoreTest, AFlushGroupWritesOnceWhenItEnds) {
  ASSERT_TRUE(store::Open(Dir()));
  {
    store::FlushGroup outer;
    store::SetInt("JUMP_UPGRADE_INDEX", 0);
    EXPECT_FALSE(store::Flush());
    {
      store::FlushGroup inner;
      store::SetInt("CURRENT_LEVEL", 4);
      EXPECT_FALSE(store::Flush());
    }
    EXPECT_EQ(OnDisk("CURRENT_LEVEL"), -1);  // the inner group is not the last
    EXPECT_EQ(OnDisk("JUMP_UPGRADE_INDEX"), -1);
  }
  EXPECT_TRUE(store::Saved());
  EXPECT_EQ(OnDisk("CURRENT_LEVEL"), 4);
  EXPECT_EQ(OnDisk("JUMP_UPGRADE_INDEX"), 0);
  // A group nobody flushed in leaves its changes for the next flush.
  {
    store::FlushGroup group;
    store::SetInt("CURRENT_LEVEL", 5);
  }
  EXPECT_EQ(OnDisk("CURRENT_LEVEL"), 4);
  EXPECT_TRUE(store::Flush());
  EXPECT_EQ(OnDisk("CURRENT_LEVEL"), 5);
}

TEST_F(StoreTest, FlushedValuesSurviveAKill) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    log::SetQuiet(true);
    store::Open(Dir());
    for (int i = 0; i < 25; ++i) store::SetInt(fmt::format("key_{}", i), i * 7);
    store::Flush();
    store::SetInt("unflushed", 1);
    kill(getpid(), SIGKILL);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_TRUE(store::Open(Dir()));
  for (int i = 0; i < 25; ++i) EXPECT_EQ(store::GetInt(fmt::format("key_{}", i), -1), i * 7);
  EXPECT_FALSE(store::HasKey("unflushed"));
  EXPECT_EQ(CorruptCopies(), 0);
}

TEST_F(StoreTest, DamagedFilesAreSetAside) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> damage;
  };
  const std::vector<Case> cases = {
      {"garbage", [](const std::string& f) { std::ofstream(f) << "this is not a store at all\n"; }},
      {"truncated",
       [this](const std::string& f) {
         store::Open(Dir());
         for (int i = 0; i < 200; ++i) store::SetInt(fmt::format("key_{}", i), i);
         store::Flush();
         store::Close();
         fs::resize_file(f, fs::file_size(f) / 2 + 100);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.damage(File());
    log::Recorder logs;
    ASSERT_TRUE(store::Open(Dir()));
    EXPECT_TRUE(logs.Contains(LogLevel::Warning, "not a readable store"));
    EXPECT_EQ(CorruptCopies(), 1);
    EXPECT_EQ(store::GetInt("key_3", -1), -1);
    store::SetInt("LEVEL_INDEX", 2);
    EXPECT_TRUE(store::Flush());
    store::Close();
  }
}

TEST_F(StoreTest, GarbageGoesAsideWithItsJournalFiles) {
  std::ofstream(File()) << "this is not a store at all\n";
  std::ofstream(File() + "-wal") << "old journal";
  std::ofstream(File() + "-shm") << "old index";
  ASSERT_TRUE(store::Open(Dir()));
  store::Close();
  int aside = 0;
  for (auto& e : fs::directory_iterator(dir_)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("prefs.sqlite3.corrupt-", 0) != 0) continue;
    ++aside;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, "-wal") == 0) {
      EXPECT_EQ(Bytes(e.path().string()), "old journal");
    }
  }
  EXPECT_EQ(aside, 3);
}

TEST_F(StoreTest, ATableOfAnotherShapeIsNotOurStore) {
  Sql("CREATE TABLE prefs(name TEXT, amount REAL)");
  log::Recorder logs;
  ASSERT_TRUE(store::Open(Dir()));
  EXPECT_TRUE(logs.Contains(LogLevel::Warning, "not a readable store"));
  EXPECT_EQ(CorruptCopies(), 1);
}

TEST_F(StoreTest, ValuesOutsideTheGamesRangeReadAsTheNearestOne) {
  SaveLevelThree();
  Sql("INSERT INTO prefs VALUES('big', 0, 1099511627776), ('small', 0, -1099511627776), "
      "('huge', 1, 1e300), ('tiny', 1, -1e300)");
  ASSERT_TRUE(store::Open(Dir()));
  EXPECT_EQ(store::GetInt("big", 0), INT_MAX);
  EXPECT_EQ(store::GetInt("small", 0), INT_MIN);
  EXPECT_EQ(store::GetFloat("huge", 0.0f), FLT_MAX);
  EXPECT_EQ(store::GetFloat("tiny", 0.0f), -FLT_MAX);
  store::Close();
  // Reading is no reason to rewrite what another tool stored.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = 'big'", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int64(st, 0), 1099511627776LL);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

// Another program holds the file: the game waits a while, then gives up
// without renaming or writing anything; a lock let go in time is waited out.
TEST_F(StoreTest, ALockedSaveIsLeftAlone) {
  SaveLevelThree();
  const std::string before = Bytes(File());
  store::SetOpenLockWait(300);
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(File().c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; SELECT * FROM prefs;", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  {
    log::Recorder logs;
    EXPECT_FALSE(store::Open(Dir()));
    EXPECT_EQ(store::CurrentStatus(), store::Status::Busy);
    EXPECT_EQ(logs.Count(LogLevel::Error), 1);
    EXPECT_TRUE(logs.Contains(LogLevel::Error, File()));
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "in use by another program"));
    store::SetInt("CURRENT_LEVEL", 1);
    EXPECT_FALSE(store::Flush());
    store::Close();
  }
  EXPECT_EQ(CorruptCopies(), 0);
  EXPECT_EQ(Bytes(File()), before);

  store::SetOpenLockWait(3000);
  std::thread release([holder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
  });
  EXPECT_TRUE(store::Open(Dir()));
  release.join();
  EXPECT_EQ(store::GetInt("CURRENT_LEVEL", 1), 3);
  store::Close();
  store::SetOpenLockWait(5000);
  EXPECT_EQ(CorruptCopies(), 0);
}

// A folder or a file the game may not write: the saved progress plays, the
// changes are refused once, the file keeps its bytes. Runs in a child that
// drops root, for whom permissions are no obstacle.
TEST_F(StoreTest, AReadOnlySaveIsPlayedButNotChanged) {
  struct Case {
    const char* name;
    bool folder;
  };
  for (const Case c : {Case{"folder", true}, Case{"file", false}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    SaveLevelThree();
    const std::string before = Bytes(File());
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::others_all | fs::perms::group_all);
    fs::permissions(File(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    if (c.folder) fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                            fs::perms::others_exec);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      log::SetQuiet(true);
      if (geteuid() == 0 && setresgid(65534, 65534, 65534) != 0) _exit(10);
      if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0) _exit(10);
      log::Recorder logs;
      int fault = 0;
      if (store::Open(Dir())) fault |= 1;
      if (store::CurrentStatus() != store::Status::ReadOnly) fault |= 2;
      if (store::GetInt("CURRENT_LEVEL", 1) != 3) fault |= 4;
      if (!logs.Contains(LogLevel::Warning, "changes will not be kept")) fault |= 8;
      store::SetInt("CURRENT_LEVEL", 4);
      if (store::Flush() || store::Saved()) fault |= 16;
      store::Close();
      if (logs.Count(LogLevel::Warning) + logs.Count(LogLevel::Error) != 1) fault |= 32;
      _exit(fault);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "fault bits";
    fs::permissions(dir_, fs::perms::owner_all);
    EXPECT_EQ(Bytes(File()), before);
    EXPECT_EQ(CorruptCopies(), 0);
  }
}

// Garbage in a folder the game may not write: it cannot go aside, and
// saying it went would be a lie; nothing is written over it.
TEST_F(StoreTest, AFailedSetAsideIsSaidAsFailed) {
  std::ofstream(File()) << "this is not a store at all\n";
  const std::string before = Bytes(File());
  fs::permissions(File(), fs::perms::owner_all | fs::perms::others_read);
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                            fs::perms::others_exec);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    log::SetQuiet(true);
    if (geteuid() == 0 && (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)) _exit(10);
    log::Recorder logs;
    int fault = 0;
    if (store::Open(Dir())) fault |= 1;
    if (!logs.Contains(LogLevel::Error, "cannot be moved aside")) fault |= 2;
    if (logs.Contains("it was kept as")) fault |= 4;
    store::SetInt("CURRENT_LEVEL", 1);
    if (store::Flush()) fault |= 8;
    store::Close();
    _exit(fault);
  }
  int status = 0;
  waitpid(child, &status, 0);
  fs::permissions(dir_, fs::perms::owner_all);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "fault bits";
  EXPECT_EQ(Bytes(File()), before);
  EXPECT_EQ(CorruptCopies(), 0);
}

// A disk that is full from one moment on, for machines that refuse to
// mount a small file system: a file layer over the default one whose
// writes, and whose shared-memory index, fail with SQLITE_FULL while armed.
// Reads pass, as they do on a real full disk.
namespace fulldisk {

bool g_armed = false;
sqlite3_vfs* g_base = nullptr;
sqlite3_vfs g_vfs{};

struct File {
  sqlite3_file base;  // our methods; the real file follows
  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

File* F(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

int Close(sqlite3_file* f) { return F(f)->real()->pMethods->xClose(F(f)->real()); }
int Read(sqlite3_file* f, void* p, int n, sqlite3_int64 at) {
  return F(f)->real()->pMethods->xRead(F(f)->real(), p, n, at);
}
int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
  if (g_armed) return SQLITE_FULL;
  return F(f)->real()->pMethods->xWrite(F(f)->real(), p, n, at);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) { return F(f)->real()->pMethods->xTruncate(F(f)->real(), size); }
int Sync(sqlite3_file* f, int flags) { return F(f)->real()->pMethods->xSync(F(f)->real(), flags); }
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return F(f)->real()->pMethods->xFileSize(F(f)->real(), size); }
int Lock(sqlite3_file* f, int level) { return F(f)->real()->pMethods->xLock(F(f)->real(), level); }
int Unlock(sqlite3_file* f, int level) { return F(f)->real()->pMethods->xUnlock(F(f)->real(), level); }
int CheckReservedLock(sqlite3_file* f, int* out) {
  return F(f)->real()->pMethods->xCheckReservedLock(F(f)->real(), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
  return F(f)->real()->pMethods->xFileControl(F(f)->real(), op, arg);
}
int SectorSize(sqlite3_file* f) { return F(f)->real()->pMethods->xSectorSize(F(f)->real()); }
int DeviceCharacteristics(sqlite3_file* f) {
  return F(f)->real()->pMethods->xDeviceCharacteristics(F(f)->real());
}
// A full disk has no room to grow the index a second connection shares.
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  if (g_armed) return SQLITE_FULL;
  return F(f)->real()->pMethods->xShmMap(F(f)->real(), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return F(f)->real()->pMethods->xShmLock(F(f)->real(), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { F(f)->real()->pMethods->xShmBarrier(F(f)->real()); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) { return F(f)->real()->pMethods->xShmUnmap(F(f)->real(), deleteFlag); }

const sqlite3_io_methods kMethods = {
    2,        Close,     Read,      Write,  Truncate, Sync,       FileSize,  Lock,     Unlock, CheckReservedLock,
    FileControl, SectorSize, DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap, nullptr, nullptr};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  File* file = F(f);
  file->base.pMethods = nullptr;
  const int rc = g_base->xOpen(g_base, name, file->real(), flags, outFlags);
  // A file the real layer did not open is not closed again through ours.
  if (rc == SQLITE_OK) file->base.pMethods = &kMethods;
  return rc;
}

// Registered as the default while a test uses it, so the store opens
// through it unchanged.
void Install() {
  g_base = sqlite3_vfs_find(nullptr);
  g_vfs = *g_base;
  g_vfs.iVersion = std::min(g_base->iVersion, 3);
  g_vfs.zName = "skyhoop-full-disk";
  g_vfs.szOsFile = static_cast<int>(sizeof(File)) + g_base->szOsFile;
  g_vfs.pNext = nullptr;
  g_vfs.xOpen = Open;
  sqlite3_vfs_register(&g_vfs, 1);
}

void Uninstall() {
  g_armed = false;
  sqlite3_vfs_unregister(&g_vfs);
}

}  // namespace fulldisk

// A disk that fills while the game runs: the saved progress is read and
// played, a flush is refused once and said, and once there is room again
// the next flush point saves everything. Where a small file system can be
// mounted the disk is real; the injected one runs everywhere.
enum class Disk { Tmpfs, Injected };

class FullDiskTest : public StoreTest, public ::testing::WithParamInterface<Disk> {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    if (GetParam() == Disk::Injected) {
      fulldisk::Install();
      injected_ = true;
      return;
    }
    if (mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=256k") != 0)
      GTEST_SKIP() << "cannot mount a small file system here (the injected case covers it): "
                   << std::strerror(errno);
    mounted_ = true;
  }
  void TearDown() override {
    fulldisk::g_armed = false;
    store::Close();
    if (injected_) fulldisk::Uninstall();
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
    StoreTest::TearDown();
  }
  void Fill() {
    if (injected_) {
      fulldisk::g_armed = true;
      return;
    }
    std::ofstream fill(dir_ / "fill", std::ios::binary);
    const std::string block(4096, 'x');
    while (fill.write(block.data(), block.size())) {
    }
  }
  void MakeRoom() {
    if (injected_) {
      fulldisk::g_armed = false;
      return;
    }
    fs::remove(dir_ / "fill");
  }
  bool mounted_ = false;
  bool injected_ = false;
};

INSTANTIATE_TEST_SUITE_P(Disks, FullDiskTest, ::testing::Values(Disk::Tmpfs, Disk::Injected),
                         [](const ::testing::TestParamInfo<Disk>& info) {
                           return info.param == Disk::Tmpfs ? "Tmpfs" : "Injected";
                         });

TEST_P(FullDiskTest, OpenOnAFullDiskPlaysOnAndSavesWhenThereIsRoom) {
  SaveLevelThree();
  const std::string before = Bytes(File());
  Fill();
  log::Recorder logs;
  EXPECT_FALSE(store::Open(Dir()));
  EXPECT_EQ(store::CurrentStatus(), store::Status::Unsaved);
  EXPECT_EQ(store::GetInt("CURRENT_LEVEL", 1), 3);
  EXPECT_EQ(logs.Count(LogLevel::Error), 1);
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "Cannot save progress"));
  store::SetInt("CURRENT_LEVEL", 4);
  EXPECT_FALSE(store::Flush());
  EXPECT_FALSE(store::Saved());
  EXPECT_EQ(logs.Count(LogLevel::Error), 1);  // said once
  EXPECT_EQ(Bytes(File()), before);
  EXPECT_EQ(CorruptCopies(), 0);
  MakeRoom();
  EXPECT_TRUE(store::Flush());
  EXPECT_TRUE(logs.Contains(LogLevel::Info, "saved again"));
  store::Close();
  ASSERT_TRUE(store::Open(Dir()));
  EXPECT_EQ(store::GetInt("CURRENT_LEVEL", 1), 4);
}

TEST_P(FullDiskTest, AFlushRefusedMidRunKeepsTheChangesForTheNextOne) {
  SaveLevelThree();
  ASSERT_TRUE(store::Open(Dir()));
  const std::string before = Bytes(File());
  Fill();
  log::Recorder logs;
  std::string big(2000, 'k');
  for (int i = 0; i < 200; ++i) store::SetInt(fmt::format("{}{}", big.substr(0, 100), i), i);
  store::SetInt("CURRENT_LEVEL", 4);
  EXPECT_FALSE(store::Flush());
  EXPECT_FALSE(store::Saved());
  EXPECT_FALSE(store::Flush());
  EXPECT_EQ(logs.Count(LogLevel::Error), 1);
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "Cannot save progress"));
  EXPECT_EQ(store::GetInt("CURRENT_LEVEL", 1), 4);
  EXPECT_EQ(Bytes(File()), before);
  MakeRoom();
  EXPECT_TRUE(store::Flush());
  EXPECT_TRUE(store::Saved());
  EXPECT_TRUE(logs.Contains(LogLevel::Info, "saved again"));
  store::Close();
  ASSERT_TRUE(store::Open(Dir()));
  EXPECT_EQ(store::GetInt("CURRENT_LEVEL", 1), 4);
  EXPECT_EQ(store::GetInt(fmt::format("{}{}", big.substr(0, 100), 199), 0), 199);
  EXPECT_EQ(CorruptCopies(), 0);
}

TEST_F(StoreTest, EmptyFileIsAValidStore) {
  std::ofstream(File()).close();
  log::Recorder logs;
  ASSERT_TRUE(store::Open(Dir()));
  EXPECT_EQ(logs.Count(LogLevel::Warning), 0);
  EXPECT_EQ(CorruptCopies(), 0);
}

}  // namespace
}  // namespace sky::test
