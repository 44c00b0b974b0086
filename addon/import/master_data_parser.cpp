/*
 * Checks one semicolon-separated import line and turns it into an asset row plus a parameter and a
 * year-value row for each depreciation group that is filled in. ConvertData splits the line into
 * fields, after the format check, and then converts the fields into the container. The steps
 * return 0 for success and 1 for a refusal, whose reason stays in refusal_. CheckLineDataFormat
 * empties that reason and the later steps only set it, so the return value, not refusal_, tells
 * whether a step succeeded.
 */
#include "addon/import/master_data_parser.h"

#include <cstdint>
#include <utility>

#include "addon/base/common.h"
#include "addon/import/import_messages.h"
#include "addon/import/master_data_cntr.h"
#include "framework/log.h"
#include "framework/text_cut.h"

namespace {

constexpr long kImportedStatus = 3;
constexpr const char* kHeaderField0 = "Inventory Number";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(std::string_view text) {
  for (char c : text)
    if (!IsDigit(c)) return false;
  return true;
}

bool IsDateSeparator(char c) { return c == '-' || c == '.' || c == '/'; }

// The field between the n-th and the (n+1)-th separator (n from 1), when both are there.
bool FieldBetweenSeparators(std::string_view line, int n, std::string_view& field) {
  std::size_t start = std::string_view::npos;
  std::size_t at = 0;
  // For n = 2 in "A;B;C;D" the separators are at 1, 3 and 5: the second sets start to 4, the third
  // ends the field, and "C" comes back. So n is also the field's index counted from 0.
  for (int seen = 0; seen <= n; ++seen) {
    at = line.find(';', at);
    if (at == std::string_view::npos) return false;
    if (seen == n - 1) start = at + 1;
    if (seen == n) {
      field = line.substr(start, at - start);
      return true;
    }
    ++at;
  }
  return false;
}

// An amount text of a user field: empty is 0.
bool ParseUserAmount(const std::string& text, CNQCurrency& value) {
  // Zero must be assigned here: the caller uses one variable for two user fields, and an empty
  // second field would otherwise take over the first one's amount.
  if (text.empty()) {
    value = CNQCurrency();
    return true;
  }
  return CNQCurrency::TryParse(text, value);
}

// "Invalid value of <name> (field index <index>): '<text>'".
KXImportText InvalidValue(KXMessageId name, int index, std::string_view text) {
  return KXImportText(kxmsg::kInvalidFieldValue, {KXImportText(name), std::to_string(index),
                                                  CKXMasterDataParser::Quote(text)});
}

}  // namespace

CKXMasterDataParser::CKXMasterDataParser(const CNQDateTime& transferDate, std::string fisYear)
    : transfer_date_(transferDate), fis_year_(std::move(fisYear)) {}

// Returns the error code 1 so that callers can pass it straight on. refusal_ holds one reason, the
// latest, while the log gets each of them.
long CKXMasterDataParser::Refuse(const CLogScope& scope, const KXImportText& reason) const {
  refusal_ = reason;
  if (line_number_ > 0) {
    scope.LogError("Line %d: %s", line_number_, reason.English());
  } else {
    scope.LogError("%s", reason.English());
  }
  return 1;
}

int CKXMasterDataParser::CountSeparators(std::string_view line, std::string_view separator) {
  // An empty separator would be found again at the same place without end.
  if (separator.empty()) return 0;
  int count = 0;
  for (std::size_t at = line.find(separator); at != std::string_view::npos;
       at = line.find(separator, at + separator.size()))
    ++count;
  return count;
}

KXImportText CKXMasterDataParser::Quote(std::string_view text) {
  const std::size_t characters = CountCharacters(text);
  if (characters <= kMaxQuoted) return std::string(text);
  return KXImportText(kxmsg::kQuotedCut,
                      {CutToCharacters(text, kMaxQuoted), std::to_string(characters)});
}

std::string CKXMasterDataParser::TrimCode(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::string();
  // For two blanks, "A1" and a blank, first is 2 and the last kept position is 3, so 3 - 2 + 1 = 2
  // characters remain.
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// Takes digits only, so a sign, a blank or a point gives kInvalidInt, while an empty text gives 0.
// "007" becomes 7 and "2147483648" is refused as one above INT32_MAX; testing after each digit
// also keeps a long run of digits from overflowing the 64-bit value.
int CKXMasterDataParser::ConvertToInt(std::string_view text) {
  if (!AllDigits(text)) return kInvalidInt;
  std::int64_t value = 0;
  for (char c : text) {
    value = value * 10 + (c - '0');
    if (value > INT32_MAX) return kInvalidInt;
  }
  return static_cast<int>(value);
}

long CKXMasterDataParser::CheckLineDataFormat(const std::string& line) const {
  CLogBase<CReturnValue<long>> scope("CKXMasterDataParser::CheckLineDataFormat", GetLogContext(),
                                     false, 0);
  refusal_ = {};
  if (line.empty()) {
    return scope.SetReturnValue(Refuse(scope, KXImportText(kxmsg::kLineEmpty)));
  }
  const int separators = CountSeparators(line, ";");
  // The checks go on after this refusal: scope keeps the 1, and a description that is too long
  // then replaces the separator count as the reason in refusal_.
  if (separators != kSeparatorCount) {
    scope.SetReturnValue(Refuse(
        scope, KXImportText(kxmsg::kLineSeparators, {std::to_string(separators), Quote(line)})));
  }
  const std::size_t first = line.find(';');
  // A heading line, whose first field is exactly kHeaderField0, skips the length checks. A wrong
  // separator count still refuses it, because the value returned is the one set above.
  if (first != 0 && first != std::string::npos && line.compare(0, first, kHeaderField0) == 0)
    return scope.GetReturnValue();
  std::string_view field;
  if (FieldBetweenSeparators(line, 2, field) && CountCharacters(field) > kMaxDescription) {
    scope.SetReturnValue(Refuse(scope, KXImportText(kxmsg::kDescriptionTooLong, {Quote(field)})));
  }
  if (FieldBetweenSeparators(line, 3, field) && CountCharacters(field) > kMaxShortDescription) {
    scope.SetReturnValue(
        Refuse(scope, KXImportText(kxmsg::kShortDescriptionTooLong, {Quote(field)})));
  }
  return scope.GetReturnValue();
}

// A line refused while it is split leaves `data` as it was; once the fields are being converted,
// its former content is gone.
long CKXMasterDataParser::ConvertData(const std::string& line, CKXMasterDataCntr& data) const {
  CLogBase<CReturnValue<long>> scope("CKXMasterDataParser::ConvertData", GetLogContext(), false, 0);
  Fields fields;
  if (ConvertLineDataInArr(line, fields) != 0) return scope.SetReturnValue(1);
  return scope.SetReturnValue(ConvertArrDataInCntr(fields, data));
}

long CKXMasterDataParser::ConvertLineDataInArr(const std::string& line, Fields& fields) const {
  CLogBase<CReturnValue<long>> scope("CKXMasterDataParser::ConvertLineDataInArr", GetLogContext(),
                                     false, 0);
  // The loop below stops when no text is left, so fields it does not reach must already be empty:
  // a line ending in a separator gets its empty last field this way.
  for (std::string& field : fields) field.clear();
  if (CheckLineDataFormat(line) != 0) return scope.SetReturnValue(1);
  std::string_view rest = line;
  for (int i = 0; !rest.empty() && i < kFieldCount; ++i) {
    const std::size_t at = rest.find(';');
    if (at == std::string_view::npos) {
      if (i != kFieldCount - 1) {
        return scope.SetReturnValue(Refuse(scope, KXImportText(kxmsg::kLineFewerFields)));
      }
      fields[kFieldCount - 1] = rest;
      break;
    }
    fields[static_cast<std::size_t>(i)] = rest.substr(0, at);
    rest.remove_prefix(at + 1);
  }
  return scope.GetReturnValue();
}

long CKXMasterDataParser::ConvertArrDataInCntr(const Fields& fields,
                                               CKXMasterDataCntr& data) const {
  CLogBase<CReturnValue<long>> scope("CKXMasterDataParser::ConvertArrDataInCntr", GetLogContext(),
                                     false, 0);
  // After a refusal `data` still holds the asset and the groups converted so far, so it may be
  // used only when 0 is returned.
  data.Clear();
  if (ConvertArrDataInAssetCntr(fields, data.GetAsset()) != 0) return scope.SetReturnValue(1);
  for (int group = 0; group < kGroupCount; ++group) {
    // The area field alone decides whether a group is there; an empty one skips the group even if
    // its other fields are filled, and the next groups are still read.
    if (fields[static_cast<std::size_t>(kFirstGroupField + kGroupSize * group)].empty()) continue;
    CKXFixedAssetsCntrParamsEx params;
    CKXFixedAssetsCntrValuesEx values;
    if (ConvertToParamAndValueCntr(fields, group, params, values) != 0)
      return scope.SetReturnValue(1);
    // Two groups with the same area leave one row of each kind, the later group's, at the earlier
    // one's place.
    data.AddParams(params);
    data.AddValues(values);
  }
  return scope.GetReturnValue();
}

long CKXMasterDataParser::ConvertArrDataInAssetCntr(const Fields& fields,
                                                    CKXFixedAssetsCntr& asset) const {
  CLogBase<CReturnValue<long>> scope("CKXMasterDataParser::ConvertArrDataInAssetCntr",
                                     GetLogContext(), false, 0);
  asset.Clear();
  asset.SetInvNum(fields[0]);
  asset.SetItemCode(TrimCode(fields[1]));
  asset.SetDesc(fields[2]);
  asset.SetDescS(fields[3]);
  CNQDateTime capDate;
  // ConvertToDate leaves its own reason in refusal_, which is copied in as an argument before
  // Refuse overwrites it with the fuller message.
  if (ConvertToDate(fields[4], capDate) != 0) {
    return scope.SetReturnValue(
        Refuse(scope, KXImportText(kxmsg::kInvalidCapitalizationDate, {refusal_})));
  }
  asset.SetCapDate(capDate);
  asset.SetVendCode(fields[5]);
  asset.SetVendDesc(fields[6]);
  asset.SetSerNum(fields[7]);
  asset.SetUser01(fields[8]);
  asset.SetUser02(fields[9]);
  CNQCurrency user;
  if (!ParseUserAmount(fields[10], user)) {
    return scope.SetReturnValue(Refuse(scope, InvalidValue(kxmsg::kFieldUser3, 10, fields[10])));
  }
  asset.SetUser03(user);
  if (!ParseUserAmount(fields[11], user)) {
    return scope.SetReturnValue(Refuse(scope, InvalidValue(kxmsg::kFieldUser4, 11, fields[11])));
  }
  asset.SetUser04(user);
  asset.SetDxDate(transfer_date_);
  asset.SetAcqDate(transfer_date_);
  asset.SetStatusID(kImportedStatus);
  return scope.GetReturnValue();
}

// Reads one group, whose fields are counted from b: area, depreciation start, useful life,
// remaining life, type, two accumulated amounts, then three pairs of special key and amount. The
// area and fiscal year go into both rows, which ties the parameters to their values.
long CKXMasterDataParser::ConvertToParamAndValueCntr(const Fields& fields, int group,
                                                     CKXFixedAssetsCntrParamsEx& params,
                                                     CKXFixedAssetsCntrValuesEx& values) const {
  CLogBase<CReturnValue<long>> scope("CKXMasterDataParser::ConvertToParamAndValueCntr",
                                     GetLogContext(), false, 0);
  const int b = kFirstGroupField + kGroupSize * group;
  const auto field = [&fields](int index) -> const std::string& {
    return fields[static_cast<std::size_t>(index)];
  };
  // A number field into the row; false (logged) when it is no number.
  // Refuses the line for the field's value.
  const auto invalidField = [&](const CLogScope& at, KXMessageId name, int index) {
    return Refuse(at, InvalidValue(name, index, field(index)));
  };
  // It refuses the line itself, so callers only return 1; another Refuse would hide which field
  // was wrong.
  const auto number = [&](int index, KXMessageId name,
                          void (CKXFixedAssetsCntrValues::*set)(const CNQCurrency&)) {
    CNQCurrency value;
    if (ConvertToDouble(field(index), value) != 0) {
      invalidField(scope, name, index);
      return false;
    }
    (values.*set)(value);
    return true;
  };
  params.Clear();
  values.Clear();
  // These three amounts belong to the whole line, so each group's value row gets the same ones.
  // The first bad field ends the reading and is the one reported.
  if (!number(12, kxmsg::kFieldAPC, &CKXFixedAssetsCntrValues::SetAPC) ||
      !number(13, kxmsg::kFieldQuantity, &CKXFixedAssetsCntrValues::SetQty) ||
      !number(14, kxmsg::kFieldAPCHistory, &CKXFixedAssetsCntrValues::SetAPCHist))
    return scope.SetReturnValue(1);
  params.SetFisYear(fis_year_);
  values.SetFisYear(fis_year_);

  const int area = ConvertToInt(field(b));
  if (area == kInvalidInt)
    return scope.SetReturnValue(invalidField(scope, kxmsg::kFieldDepreciationArea, b));
  params.SetDprArID(area);
  values.SetDprArID(area);
  CNQDateTime start;
  if (ConvertToDate(field(b + 1), start) != 0) {
    return scope.SetReturnValue(Refuse(
        scope, KXImportText(kxmsg::kInvalidDepreciationStart, {std::to_string(b + 1), refusal_})));
  }
  params.SetDprDate(start);
  const int useLife = ConvertToInt(field(b + 2));
  if (useLife == kInvalidInt)
    return scope.SetReturnValue(invalidField(scope, kxmsg::kFieldUsefulLife, b + 2));
  params.SetUseLife(useLife);
  const int remLife = ConvertToInt(field(b + 3));
  if (remLife == kInvalidInt) {
    return scope.SetReturnValue(invalidField(scope, kxmsg::kFieldRemainingLife, b + 3));
  }
  params.SetRemLife(remLife);
  params.SetDprTypID(TrimCode(field(b + 4)));
  if (!number(b + 5, kxmsg::kFieldAccumulatedOrdinary, &CKXFixedAssetsCntrValues::SetOrDpAcc) ||
      !number(b + 6, kxmsg::kFieldAccumulatedUnplanned, &CKXFixedAssetsCntrValues::SetUnDpAcc))
    return scope.SetReturnValue(1);

  struct Special {
    KXMessageId name;
    void (CKXFixedAssetsCntrValues::*setKey)(const std::string&);
    void (CKXFixedAssetsCntrValues::*setAmount)(const CNQCurrency&);
  };
  static constexpr std::array<Special, 3> kSpecials = {{
      {kxmsg::kFieldSpecial1, &CKXFixedAssetsCntrValues::SetSpDpKey1,
       &CKXFixedAssetsCntrValues::SetSpDpAcc1},
      {kxmsg::kFieldSpecial2, &CKXFixedAssetsCntrValues::SetSpDpKey2,
       &CKXFixedAssetsCntrValues::SetSpDpAcc2},
      {kxmsg::kFieldSpecial3, &CKXFixedAssetsCntrValues::SetSpDpKey3,
       &CKXFixedAssetsCntrValues::SetSpDpAcc3},
  }};
  for (std::size_t i = 0; i < kSpecials.size(); ++i) {
    // Keys and amounts alternate from b + 7: for i = 2 the key is field b + 11 and its amount b +
    // 12.
    const int keyField = b + 7 + 2 * static_cast<int>(i);
    // A pair without a key is passed over with its amount unread; a key with an empty amount gets
    // 0.
    if (field(keyField).empty()) continue;
    (values.*kSpecials[i].setKey)(field(keyField));
    if (!number(keyField + 1, kSpecials[i].name, kSpecials[i].setAmount))
      return scope.SetReturnValue(1);
  }
  return scope.GetReturnValue();
}

// Puts the reason into refusal_ without logging it, since the callers wrap it in a message naming
// the field. `date` is written on failure too, so it says nothing about success.
long CKXMasterDataParser::ConvertToDate(const std::string& text, CNQDateTime& date) const {
  const auto refuse = [&](const KXImportText& reason, const CNQDateTime& kept) {
    date = kept;
    refusal_ = reason;
    return 1L;
  };
  if (text.empty()) return refuse(KXImportText(kxmsg::kNoDate), CNQDateTime(0.0));
  std::string stripped;
  for (char c : text)
    if (!IsDateSeparator(c)) stripped += c;
  // "2024-03-15" has 10 characters and 8 once stripped, "20240315" has 8 both times. "15.03.2024"
  // passes these lengths too, but has no separator at position 4 and is refused below; the
  // separators themselves may differ from each other.
  const bool tenCharacterForm = text.size() == 10 && stripped.size() == 8;
  const bool eightDigitForm = text.size() == 8 && stripped.size() == 8;
  const auto quoted = [&text] { return KXImportText(kxmsg::kQuoted, {Quote(text)}); };
  // The ten-character form has its separators after the year and the month.
  if ((!tenCharacterForm && !eightDigitForm) || !AllDigits(stripped) ||
      (tenCharacterForm && !(IsDateSeparator(text[4]) && IsDateSeparator(text[7])))) {
    return refuse(KXImportText(kxmsg::kDateNotInForm, {quoted()}), CNQDateTime());
  }
  const auto number = [&stripped](std::size_t at, std::size_t length) {
    return ConvertToInt(std::string_view(stripped).substr(at, length));
  };
  CNQDateTime result;
  // Text in the right form can still name no day, such as 20240230, so the date class has the last
  // word.
  if (!result.SetDate(number(0, 4), number(4, 2), number(6, 2)) || !result.IsValid() ||
      result.IsNull()) {
    return refuse(KXImportText(kxmsg::kNoCalendarDate, {quoted()}), result);
  }
  date = result;
  return 0;
}

// Only digits and points pass, so an amount with a sign, a blank or a comma is refused. On failure
// `value` keeps what it had; an empty text sets it to 0.
long CKXMasterDataParser::ConvertToDouble(const std::string& text, CNQCurrency& value) const {
  CLogBase<CReturnValue<long>> scope("CKXMasterDataParser::ConvertToDouble", GetLogContext(), false,
                                     0);
  if (text.empty()) {
    value = CNQCurrency();
    return scope.GetReturnValue();
  }
  for (char c : text)
    if (c != '.' && !IsDigit(c)) return scope.SetReturnValue(1);
  // The leading number: reading stops at a second point.
  std::string number = text.substr(0, text.find('.', text.find('.') + 1));
  // "12.50.3" has been cut to "12.50" by now. Without any point the inner search gives npos, npos
  // + 1 wraps to 0, and the whole text is kept. The next two steps complete a bare point at either
  // end: ".5" becomes "0.5", "7." becomes "7", and "." alone becomes "0".
  if (number.front() == '.') number.insert(0, "0");
  if (number.back() == '.') number.pop_back();
  CNQCurrency parsed;
  if (!CNQCurrency::TryParse(number, parsed)) return scope.SetReturnValue(1);
  value = parsed;
  return scope.GetReturnValue();
}
