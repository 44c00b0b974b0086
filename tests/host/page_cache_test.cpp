// The page cache of a company's connection enlarged for a scope and given back after it.
#include "host/data/page_cache.h"

#include <gtest/gtest.h>

#include "hostdata_fixture.h"

namespace {

using host::data::PageCacheScope;

TEST(PageCacheTest, EnlargedForTheScopeAndBackAfterIt) {
  hostdata_test::TempFolder folder;
  auto company = hostdata_test::CreateCompany(folder.File("c.db"));
  const std::int64_t before = PageCacheScope::SizeKib(*company);
  {
    const PageCacheScope larger(*company, before + 4096);
    EXPECT_EQ(PageCacheScope::SizeKib(*company), before + 4096);
    // A scope inside asking for less changes nothing, nor does its end.
    { const PageCacheScope smaller(*company, before); }
    EXPECT_EQ(PageCacheScope::SizeKib(*company), before + 4096);
  }
  EXPECT_EQ(PageCacheScope::SizeKib(*company), before);
}

}  // namespace
