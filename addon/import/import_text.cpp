/*
 * Renders a message and its nested arguments as text in one language, innermost arguments first.
 */
#include "addon/import/import_text.h"

#include "framework/languages.h"
#include "framework/nq_bstr.h"
#include "framework/printf_format.h"

std::string KXImportText::In(long language) const {
  // Id 0 marks a literal, which reads the same in every language and ends the recursion.
  if (id_ == 0) return literal_;
  std::vector<std::string> texts;
  texts.reserve(args_.size());
  // Arguments are rendered in the same language as the message around them.
  for (const KXImportText& arg : args_) texts.push_back(arg.In(language));
  const std::vector<nq::FormatArg> args(texts.begin(), texts.end());
  CNQBSTR text;
  text.FormatV(language, id_, args);
  return text.str();
}

std::string KXImportText::English() const { return In(nq::kLanguageEnglish); }
