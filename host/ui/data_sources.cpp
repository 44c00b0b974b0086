/*
 * Holds a form's values as texts and decides which texts fit a source's type. A value put as text
 * goes through CheckValue, which asks Misfit for what is wrong and throws with that wording; the
 * stored text is the one given, not a normalised one. Dates are read by one parser, used both for
 * checking and for showing a day in the company's form. The company's formats are fetched from the
 * application at each check or display, so a change of company takes effect at once.
 */
#include "host/ui/data_sources.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <vector>

#include "host/ui/application.h"
#include "platform/com_error.h"
#include "platform/ole_date.h"

namespace QELtvuiCOM {

namespace {

using Formats = QELtvbsCOM::DisplayFormats;

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!IsDigit(c)) return false;
  return true;
}

// An optional sign, digits and (unless whole) one decimal mark with digits after it.
bool IsNumber(const std::string& text, bool whole, char decimal_separator) {
  std::size_t at = text[0] == '-' || text[0] == '+' ? 1 : 0;
  // The first "." or company separator splits the text, and both sides must be digits only. So
  // "-12.5" fits, while ".5", "5." and "1.2.3" do not: the last leaves "2.3" after the mark.
  std::size_t mark = text.find_first_of(std::string(".") + decimal_separator, at);
  if (mark == std::string::npos) return AllDigits(text.substr(at));
  return !whole && AllDigits(text.substr(at, mark - at)) && AllDigits(text.substr(mark + 1));
}

std::vector<std::string> Split(const std::string& text, char separator) {
  // Starting with one empty part makes n separators give n + 1 parts. "1..2" becomes "1", "" and
  // "2", and the callers refuse the empty part through AllDigits.
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == separator)
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

// An amount as the company writes it: an optional sign, one to three digits, groups of three
// after each thousands separator, and optionally the decimal separator with digits.
bool IsGroupedAmount(const std::string& text, const Formats& formats) {
  // Split takes a single character, so a company whose thousands separator is empty or longer has
  // no grouped form.
  if (formats.thousands_separator.size() != 1) return false;
  const std::size_t at = text[0] == '-' || text[0] == '+' ? 1 : 0;
  // With "." for thousands and "," for decimals, "-1.234,50" has its mark at 6: "50" must be
  // digits, and "1.234" is split into "1" and "234".
  const std::size_t mark = text.find(formats.decimal_separator, at);
  if (mark != std::string::npos && !AllDigits(text.substr(mark + 1))) return false;
  const std::vector<std::string> groups =
      Split(text.substr(at, mark == std::string::npos ? std::string::npos : mark - at),
            formats.thousands_separator[0]);
  // At least two groups are needed, so "1234" is not a grouped amount; IsNumber accepts that one.
  if (groups.size() < 2 || !AllDigits(groups[0]) || groups[0].size() > 3) return false;
  for (std::size_t i = 1; i < groups.size(); ++i)
    if (!AllDigits(groups[i]) || groups[i].size() != 3) return false;
  return true;
}

bool IsDay(int year, int month, int day) {
  // The month is tested first, so DaysInMonth is asked only about months 1 to 12.
  return month >= 1 && month <= 12 && day >= 1 && day <= platform::DaysInMonth(year, month);
}

struct DatePlaces {
  std::size_t year, month, day;
};

DatePlaces PlacesOf(const Formats& formats) {
  const std::size_t year = formats.date_order == Formats::DateOrder::YearMonthDay ? 0 : 2;
  const std::size_t month = formats.date_order == Formats::DateOrder::MonthDayYear ? 0 : 1;
  // The three places 0, 1 and 2 add up to 3, so the day gets the one left over. Month first gives
  // year 2, month 0 and day 1; year first gives 0, 1 and 2.
  return {year, month, 3 - year - month};
}

// The day of "yyyymmdd", or of day, month and year in the company's order and separator.
std::optional<platform::DateParts> ReadDate(const std::string& text, const Formats& formats) {
  platform::DateParts date;
  // Eight digits are read as year, month, day whatever the company's order is. "20240230" is
  // refused here and not tried in the company's form.
  if (text.size() == 8 && AllDigits(text)) {
    date.year = std::stoi(text.substr(0, 4));
    date.month = std::stoi(text.substr(4, 2));
    date.day = std::stoi(text.substr(6, 2));
    return IsDay(date.year, date.month, date.day) ? std::optional(date) : std::nullopt;
  }
  std::vector<std::string> parts = Split(text, formats.date_separator);
  if (parts.size() != 3) return std::nullopt;
  // The limit of four digits also keeps std::stoi below from overflowing on a long run of digits.
  for (const auto& part : parts)
    if (!AllDigits(part) || part.size() > 4) return std::nullopt;
  const DatePlaces at = PlacesOf(formats);
  const std::string& year = parts[at.year];
  if ((year.size() != 2 && year.size() != 4) || parts[at.month].size() > 2 ||
      parts[at.day].size() > 2)
    return std::nullopt;
  // A two-digit year lies in this century: "24" becomes 2024 and "99" becomes 2099.
  date.year = std::stoi(year) + (year.size() == 2 ? 2000 : 0);
  date.month = std::stoi(parts[at.month]);
  date.day = std::stoi(parts[at.day]);
  return IsDay(date.year, date.month, date.day) ? std::optional(date) : std::nullopt;
}

bool IsDate(const std::string& text, const Formats& formats) {
  return ReadDate(text, formats).has_value();
}

std::string Padded(int number, std::size_t width) {
  std::string text = std::to_string(number);
  // 7 at width 2 gives "07"; a number already wider than the width is kept whole.
  return text.size() < width ? std::string(width - text.size(), '0') + text : text;
}

// The day as the company writes it: two-digit day and month, four-digit year.
std::string WriteDate(const platform::DateParts& date, const Formats& formats) {
  std::string parts[3];
  const DatePlaces at = PlacesOf(formats);
  parts[at.year] = Padded(date.year, 4);
  parts[at.month] = Padded(date.month, 2);
  parts[at.day] = Padded(date.day, 2);
  const char separator = formats.date_separator;
  return parts[0] + separator + parts[1] + separator + parts[2];
}

std::string DateExample(const Formats& formats) {
  const char separator = formats.date_separator;
  switch (formats.date_order) {
    case Formats::DateOrder::MonthDayYear:
      return std::string("12") + separator + "31" + separator + "2024";
    case Formats::DateOrder::YearMonthDay:
      return std::string("2024") + separator + "12" + separator + "31";
    default:
      return std::string("31") + separator + "12" + separator + "2024";
  }
}

std::size_t CharCount(const std::string& text) {
  std::size_t count = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

// The value as a message quotes it: its first 60 characters, "..." when it is longer.
std::string Quoted(const std::string& value) {
  constexpr std::size_t kQuoted = 60;
  std::size_t count = 0;
  for (std::size_t at = 0; at < value.size(); ++at) {
    if ((static_cast<unsigned char>(value[at]) & 0xC0) == 0x80) continue;
    // The cut falls on the first byte of the 61st character, so no UTF-8 character is split. A
    // value of exactly 60 characters comes back whole.
    if (count++ == kQuoted) return value.substr(0, at) + "...";
  }
  return value;
}

// What the value lacks for the type; nothing when it fits.
std::optional<std::string> Misfit(const std::string& value, BoDataType type, int length,
                                  const Formats& formats) {
  // The number helpers below therefore get at least one character to look at for a sign.
  if (value.empty()) return std::nullopt;
  switch (type) {
    case dt_LONG_NUMBER:
    case dt_SHORT_NUMBER:
      if (IsNumber(value, true, formats.decimal_separator)) return std::nullopt;
      return std::string("a whole number");
    case dt_DATE:
      if (IsDate(value, formats)) return std::nullopt;
      return "a date as " + DateExample(formats) + " or 20241231";
    case dt_LONG_TEXT:
    case dt_SHORT_TEXT:
      if (length <= 0 || CharCount(value) <= static_cast<std::size_t>(length)) return std::nullopt;
      return "at most " + std::to_string(length) + " characters";
    default:
      // Two spellings are accepted: plain digits with one decimal mark, or digits grouped as the
      // company writes them.
      if (IsNumber(value, false, formats.decimal_separator) || IsGroupedAmount(value, formats))
        return std::nullopt;
      return std::string("a number");
  }
}

}  // namespace

IUserDataSource::IUserDataSource(std::string uid, BoDataType type, int length,
                                 std::weak_ptr<IApplication> app)
    : uid_(std::move(uid)), type_(type), length_(length), app_(std::move(app)) {}

void IUserDataSource::CheckValue(const std::string& value) const {
  auto app = app_.lock();
  const Formats formats = app ? app->Company().Formats : Formats{};
  if (auto wanted = Misfit(value, type_, length_, formats))
    throw _com_error(E_INVALIDARG,
                     "Invalid value '" + Quoted(value) + "' for " + uid_ + ": expected " + *wanted);
}

std::string ShownDate(const std::string& value, const QELtvbsCOM::DisplayFormats& formats) {
  const std::optional<platform::DateParts> date = ReadDate(value, formats);
  // With day first and "." as separator, "1.2.24" is shown as "01.02.2024".
  return date ? WriteDate(*date, formats) : value;
}

std::string IUserDataSource::Shown(const std::string& value) const {
  if (type_ != dt_DATE) return value;
  auto app = app_.lock();
  return ShownDate(value, app ? app->Company().Formats : Formats{});
}

void IUserDataSource::SetValue(const std::string& value) {
  // The check has to come before the assignment: it throws on a misfit, and value_ then still
  // holds the old text.
  CheckValue(value);
  value_ = value;
}

void IUserDataSource::SetTypedValue(const _variant_t& value) {
  if (value.vt() != VT_DATE) {
    SetValue(value.ToString());
    return;
  }
  platform::DateParts parts;
  // A date that cannot be turned into year, month and day empties the source instead of throwing.
  if (!platform::OleDateToParts(value.ToDate(), parts)) {
    value_.clear();
    return;
  }
  char text[16];
  // This form does not depend on the company's date order, so ReadDate still understands it after
  // the formats change.
  std::snprintf(text, sizeof text, "%04d%02d%02d", parts.year, parts.month, parts.day);
  value_ = text;
}

IUserDataSourcePtr IUserDataSources::Find(const std::string& uid) const {
  for (const auto& source : sources_)
    if (source->UID() == uid) return source;
  return nullptr;
}

IUserDataSourcePtr IUserDataSources::Item(const std::string& uid) const {
  auto source = Find(uid);
  if (!source) throw _com_error(E_INVALIDARG, "Data source not found: " + uid);
  return source;
}

IUserDataSourcePtr IUserDataSources::ItemAt(int index) const {
  if (index < 0 || index >= Count())
    throw _com_error(E_INVALIDARG, "Data source index out of range: " + std::to_string(index));
  return sources_[static_cast<std::size_t>(index)];
}

IUserDataSourcePtr IUserDataSources::Add(const std::string& uid, BoDataType type, int length) {
  if (uid.empty() || uid.size() > 254)
    throw _com_error(E_INVALIDARG, "Invalid data source uid: '" + uid + "'");
  // The range test relies on the host's data types being numbered without gaps between these two.
  if (type < dt_LONG_NUMBER || type > dt_DATE)
    throw _com_error(E_INVALIDARG, "Invalid data source type " + std::to_string(type) + ": " + uid);
  if (Find(uid)) throw _com_error(E_INVALIDARG, "Data source already exists: " + uid);
  // The source gets the list's weak reference to the application, so it can follow the company's
  // formats without keeping the application alive.
  auto source = std::make_shared<IUserDataSource>(uid, type, length, app_);
  sources_.push_back(source);
  return source;
}

IDBDataSourcePtr IDBDataSources::Item(const std::string& table) const {
  for (const auto& source : sources_)
    if (source->TableName() == table) return source;
  throw _com_error(E_INVALIDARG, "Database data source not found: " + table);
}

IDBDataSourcePtr IDBDataSources::ItemAt(int index) const {
  if (index < 0 || index >= Count())
    throw _com_error(E_INVALIDARG, "Data source index out of range: " + std::to_string(index));
  return sources_[static_cast<std::size_t>(index)];
}

IDBDataSourcePtr IDBDataSources::Add(const std::string& table) {
  if (table.empty()) throw _com_error(E_INVALIDARG, "Database data source without table");
  // EventRules looks at the count of these sources: button "1" sends form data events only when
  // the form has at least one.
  for (const auto& source : sources_)
    if (source->TableName() == table) return source;
  auto source = std::make_shared<IDBDataSource>(table);
  sources_.push_back(source);
  return source;
}

}  // namespace QELtvuiCOM
