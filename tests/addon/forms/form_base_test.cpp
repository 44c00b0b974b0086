#include "addon/forms/form_base.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "addon/base/scratch_log.h"
#include "framework/log.h"
#include "platform/com_error.h"

namespace {

// A handler's host error becomes its result, logged with the handler's text: the error's
// description for a "%s", or the text of its code where the handler names that.
TEST(FormGuardTest, AHostErrorIsLoggedWithTheHandlersTextAndBecomesTheResult) {
  struct Case {
    KXHostErrorLog log;
    std::string line;
  };
  const _com_error error(E_INVALIDARG, "The key is missing");
  const Case cases[] = {
      {{}, "Exception caught.\n"},
      {{"Exception caught: %s\n"}, "Exception caught: The key is missing\n"},
      {{"Error: %s\n", true}, "Error: " + xstrerror(E_INVALIDARG) + "\n"},
  };
  for (const Case& c : cases) {
    base_test::ScratchLog log;
    CKXForm::LongScope scope("FormGuardTest", 0, false, 0);
    EXPECT_EQ(CKXForm::Guarded(scope, c.log, [&] { throw error; }), E_INVALIDARG);
    EXPECT_EQ(scope.GetReturnValue(), E_INVALIDARG);
    EXPECT_NE(log.Text().find(c.line), std::string::npos) << c.line << "\n" << log.Text();
  }
}

// A step that ends normally keeps the result it set; any other exception is not a host error
// and goes on to the caller.
TEST(FormGuardTest, AStepKeepsItsResultAndOtherExceptionsPass) {
  base_test::ScratchLog log;
  CKXForm::LongScope scope("FormGuardTest", 0, false, 0);
  EXPECT_EQ(CKXForm::Guarded(scope, [&] { scope.SetReturnValue(7); }), 7);
  EXPECT_THROW(CKXForm::Guarded(scope, [] { throw std::runtime_error("not a host error"); }),
               std::runtime_error);
  EXPECT_EQ(log.Text().find("Exception caught"), std::string::npos) << log.Text();
}

}  // namespace
