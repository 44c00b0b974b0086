/*
 * Checks the helpers that run an allocation for a named thing: KXAllocate turns std::bad_alloc
 * into a thrown _com_error, KXTryAllocate turns it into a returned HRESULT, and the name reaches
 * the log only on failure.
 */
#include "addon/base/allocation.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "addon/base/scratch_log.h"
#include "framework/log.h"
#include "platform/com_error.h"

namespace {

class AllocationTest : public ::testing::Test {
 protected:
  std::string Log() const { return log_.Text(); }

  base_test::ScratchLog log_;
  // Declared after log_, so the log file is already open when this scope is built and still open
  // when it is destroyed.
  CLogBase<CReturnValue<void>> scope_{"AllocationTest", 0, false};
};

// A failed allocation is logged with what was made and thrown or given as E_OUTOFMEMORY; one
// that succeeds logs nothing.
TEST_F(AllocationTest, FailuresAreLoggedAndReported) {
  const auto fails = []() -> int { throw std::bad_alloc(); };
  try {
    KXAllocate(scope_, "Thing", fails);
    // Without this line a call that returned normally would pass unnoticed.
    ADD_FAILURE() << "no exception";
  } catch (const _com_error& error) {
    EXPECT_EQ(error.Error(), E_OUTOFMEMORY);
  }
  EXPECT_EQ(KXTryAllocate(scope_, "Other", fails), E_OUTOFMEMORY);
  const std::string log = Log();
  EXPECT_NE(log.find("Out of memory: Thing"), std::string::npos) << log;
  EXPECT_NE(log.find("Out of memory: Other"), std::string::npos) << log;

  EXPECT_EQ(*KXMakeUnique<int>(scope_, "Made", 7), 7);
  int made = 0;
  EXPECT_EQ(KXTryAllocate(scope_, "Made", [&] { made = 8; }), S_OK);
  EXPECT_EQ(made, 8);
  EXPECT_EQ(Log().find("Made"), std::string::npos);
}

}  // namespace
