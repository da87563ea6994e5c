// The save store: defaults, types, flushes that survive a kill, and damaged
// files set aside.
#include "platform/store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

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
  int CorruptCopies() const {
    int n = 0;
    for (auto& e : fs::directory_iterator(dir_))
      n += e.path().filename().string().rfind("prefs.sqlite3.corrupt-", 0) == 0;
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
    store::SetInt("LEVEL_INDEX", 2);
    EXPECT_TRUE(store::Flush());
    store::Close();
  }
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
