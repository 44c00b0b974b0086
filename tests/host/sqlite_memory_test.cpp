// SQLite's blocks come from the block cache: sizes by class, contents kept when a block grows
// or shrinks, and blocks freed by another thread than the one that took them.
#include "host/data/sqlite_memory.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "hostdata_fixture.h"

namespace {

using host::data::SqliteMemoryClassSize;

TEST(SqliteMemoryTest, RequestsGetTheSizeOfTheirClass) {
  const struct {
    std::size_t bytes;
    std::size_t size;
  } cases[] = {{1, 16},      {16, 16},       {17, 32},       {512, 512},
               {513, 640},   {1024, 1024},   {1025, 1280},   {4000, 4096},
               {4097, 5120}, {40000, 40960}, {65536, 65536}, {65537, 0}};
  for (const auto& c : cases) EXPECT_EQ(SqliteMemoryClassSize(c.bytes), c.size) << c.bytes;
}

class SqliteMemoryUseTest : public ::testing::Test {
 protected:
  // A company opened installs the cache before SQLite's first use.
  void SetUp() override { company_ = hostdata_test::CreateCompany(folder_.File("m.db")); }

  hostdata_test::TempFolder folder_;
  QELtvbsCOM::ICompanyPtr company_;
};

TEST_F(SqliteMemoryUseTest, BlocksKeepTheirContentsWhenTheyGrowAndShrink) {
  auto* block = static_cast<char*>(sqlite3_malloc(100));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(sqlite3_msize(block), 112u);
  std::memset(block, 'a', 100);
  for (const int size : {5000, 70000, 300, 90}) {
    block = static_cast<char*>(sqlite3_realloc(block, size));
    ASSERT_NE(block, nullptr);
    EXPECT_GE(sqlite3_msize(block), static_cast<sqlite3_uint64>(size));
    EXPECT_EQ(std::string(block, 90), std::string(90, 'a')) << size;
  }
  sqlite3_free(block);
}

TEST_F(SqliteMemoryUseTest, BlocksFreedByAnotherThreadServeItsRequests) {
  std::vector<void*> blocks;
  for (int i = 0; i < 1000; ++i) blocks.push_back(sqlite3_malloc(48 + i % 3000));
  std::thread freer([&] {
    for (void* block : blocks) sqlite3_free(block);
    // Taken again from what this thread keeps, then written whole.
    for (int i = 0; i < 1000; ++i) {
      auto* block = static_cast<char*>(sqlite3_malloc(48 + i % 3000));
      ASSERT_NE(block, nullptr);
      std::memset(block, 'x', 48 + i % 3000);
      sqlite3_free(block);
    }
  });
  freer.join();
  // The connection works on with blocks of both threads.
  company_->Execute("CREATE TABLE t (x TEXT)");
  company_->Execute("INSERT INTO t VALUES (printf('%.*c', 20000, 'y'))");
  EXPECT_EQ(hostdata_test::Query(*company_, "SELECT length(x) FROM t")[0][0], "20000");
}

}  // namespace
