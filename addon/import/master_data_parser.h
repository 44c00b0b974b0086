// CKXMasterDataParser: checks the form of an import line and converts its 67 fields, separated
// by ";" with no quoting, into a CKXMasterDataCntr: fields 0 to 14 the asset and its common
// values, then four area groups of 13 fields (a group with an empty area field is skipped).
// Fields are taken as written, except the codes the import looks up in master data (the asset
// class and the depreciation type), which lose the blanks around them.
// Results are plain codes: 0 success, 1 failure; every failure is logged in the operation's
// scope with the line's number (when the caller set it), the field that failed and why, and
// kept as the refusal (GetRefusal). Nothing throws out of the parser.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "addon/assets/asset_master_record.h"
#include "addon/assets/asset_parameters.h"
#include "addon/assets/asset_year_values.h"
#include "addon/import/import_text.h"
#include "framework/currency.h"
#include "framework/date_time.h"
#include "framework/log.h"

class CKXMasterDataCntr;

class CKXMasterDataParser {
 public:
  static constexpr int kFieldCount = 67;
  static constexpr int kSeparatorCount = kFieldCount - 1;
  static constexpr int kGroupCount = 4;
  static constexpr int kGroupSize = 13;
  static constexpr int kFirstGroupField = 15;
  static constexpr std::size_t kMaxDescription = 100;
  static constexpr std::size_t kMaxShortDescription = 30;
  // The characters of a text a refusal quotes whole; a longer one is cut there.
  static constexpr std::size_t kMaxQuoted = 200;
  // ConvertToInt's answer for a text that is no valid integer field.
  static constexpr int kInvalidInt = -2147483647 - 1;

  using Fields = std::array<std::string, kFieldCount>;

  // `transferDate` is the first day of the import's fiscal year `fisYear`.
  CKXMasterDataParser(const CNQDateTime& transferDate, std::string fisYear);
  virtual ~CKXMasterDataParser() = default;

  // The number of the line in the file that the next calls read (0: none, not logged).
  void SetLineNumber(int line) { line_number_ = line; }
  // Why the last failing call refused its line (the field and the reason).
  // In English, as the log has it; GetRefusalText to be shown in the user's language.
  std::string GetRefusal() const { return refusal_.English(); }
  const KXImportText& GetRefusalText() const { return refusal_; }

  // Separator count, header recognition and the lengths of fields 2 and 3 (in characters).
  long CheckLineDataFormat(const std::string& line) const;
  // The whole conversion; on failure the container may hold part of the line.
  long ConvertData(const std::string& line, CKXMasterDataCntr& data) const;

  long ConvertLineDataInArr(const std::string& line, Fields& fields) const;
  long ConvertArrDataInCntr(const Fields& fields, CKXMasterDataCntr& data) const;
  long ConvertArrDataInAssetCntr(const Fields& fields, CKXFixedAssetsCntr& asset) const;
  long ConvertToParamAndValueCntr(const Fields& fields, int group,
                                  CKXFixedAssetsCntrParamsEx& params,
                                  CKXFixedAssetsCntrValuesEx& values) const;

  // YYYY-MM-DD (also with "." or "/") or YYYYMMDD; fails with the reason as refusal, logging
  // nothing (the caller names the field).
  long ConvertToDate(const std::string& text, CNQDateTime& date) const;
  // Digits with "." as the decimal point, read exactly; empty gives 0; the value stays
  // untouched on failure (the caller logs it with the field).
  long ConvertToDouble(const std::string& text, CNQCurrency& value) const;
  // Decimal digits only, empty gives 0; anything else, or a value beyond 32 bits, kInvalidInt.
  static int ConvertToInt(std::string_view text);
  // A text as a refusal quotes it: whole up to kMaxQuoted characters, else its first kMaxQuoted
  // followed by "… (<n> characters)".
  static KXImportText Quote(std::string_view text);
  // A code without the blanks around it, as master data is looked up by it.
  static std::string TrimCode(std::string_view text);
  static int CountSeparators(std::string_view line, std::string_view separator);

 private:
  // Notes the reason as refusal and logs it with the line number; always 1.
  long Refuse(const CLogScope& scope, const KXImportText& reason) const;

  CNQDateTime transfer_date_;
  std::string fis_year_;
  int line_number_ = 0;
  mutable KXImportText refusal_;
};
