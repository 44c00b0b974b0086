/*
 * Builds a message in stages: the id's text is formatted in the application's language, the id is
 * put in front, and the host gets the result with the type as a number. KXStatusBarQuote is not
 * part of that path, so arguments are not shortened there.
 */
#include "addon/base/status_bar.h"

#include "addon/base/common.h"
#include "framework/nq_bstr.h"
#include "framework/text_cut.h"
#include "framework/util.h"
#include "host/ui/application.h"

std::string KXStatusBarQuote(const std::string& text) {
  constexpr std::size_t kQuotedCharacters = 60;
  // 60 characters come back whole; 61 become the first 60 plus three dots.
  if (CountCharacters(text) <= kQuotedCharacters) return text;
  return CutToCharacters(text, kQuotedCharacters) + "...";
}

std::string KXFormatInUserLanguage(const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                                   long id, nq::FormatArgs args) {
  // The application must not be null, since its language picks the text.
  CNQBSTR text(3);
  text.FormatV(application->Language(), id, args);
  return text;
}

long KXShowStatusBarText(const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                         KXStatusBarType type, long id, const std::string& text) {
  return CNQUtil::SetStatusBarMessage(application, static_cast<long>(type),
                                      StatusBarText(id, text));
}

long KXShowStatusBarMessage(const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                            KXStatusBarType type, long id, nq::FormatArgs args) {
  return KXShowStatusBarText(application, type, id, KXFormatInUserLanguage(application, id, args));
}
