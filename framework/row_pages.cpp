#include "framework/row_pages.h"

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "host/data/company.h"

namespace Persistence {
namespace {

thread_local CNQRowPages* active_pages = nullptr;

// A key as the stored texts compare: trailing blanks do not count.
std::string_view Trimmed(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

// A key column's value as the stored texts compare (trailing blanks do not count); a text
// read as it stands, any other value as its text.
class KeyText {
 public:
  explicit KeyText(const _variant_t& value) {
    if (value.vt() == VT_BSTR) {
      view_ = Trimmed(value.TextView());
    } else {
      text_ = value.ToString();
      view_ = Trimmed(text_);
    }
  }
  // The view may point into the object itself: it is used where it is made, never copied.
  KeyText(const KeyText&) = delete;
  KeyText& operator=(const KeyText&) = delete;
  operator std::string_view() const { return view_; }

 private:
  std::string text_;
  std::string_view view_;
};

// The offset of each "?" of the text, in order (quoted names and literals skipped).
std::vector<std::size_t> Placeholders(const std::string& sql) {
  std::vector<std::size_t> at;
  char quote = 0;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '?') {
      at.push_back(i);
    }
  }
  return at;
}

// What stands before a placeholder: the compared column's field name, the operator, and the
// offset of the operator. An empty field when the text is no "<column> <operator> ?".
struct Comparison {
  std::string field;
  std::string op;
  std::size_t op_at = 0;
};

Comparison ComparisonBefore(const std::string& sql, std::size_t placeholder) {
  Comparison found;
  std::size_t i = placeholder;
  while (i > 0 && sql[i - 1] == ' ') --i;
  std::size_t op_end = i;
  while (i > 0 && std::string_view("=<>!").find(sql[i - 1]) != std::string_view::npos) --i;
  found.op = sql.substr(i, op_end - i);
  found.op_at = i;
  while (i > 0 && sql[i - 1] == ' ') --i;
  if (found.op.empty() || i == 0 || sql[i - 1] != '"') return {};
  const std::size_t open = sql.rfind('"', i - 2);
  if (open == std::string::npos) return {};
  found.field = sql.substr(open + 1, i - 2 - open);
  return found;
}

// The text between the outermost parentheses when they enclose the whole of it.
std::string_view Unwrapped(std::string_view text) {
  while (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
    int depth = 0;
    bool whole = true;
    for (std::size_t i = 0; i < text.size() && whole; ++i) {
      if (text[i] == '(') ++depth;
      if (text[i] == ')' && --depth == 0 && i + 1 < text.size()) whole = false;
    }
    if (!whole) break;
    text = text.substr(1, text.size() - 2);
  }
  return text;
}

// The parts of the text between `separator`s outside parentheses and quotes.
std::vector<std::string_view> SplitTopLevel(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> parts;
  int depth = 0;
  char quote = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') quote = c;
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (depth == 0 && text.compare(i, separator.size(), separator) == 0) {
      parts.push_back(text.substr(start, i - start));
      start = i + separator.size();
      i = start - 1;
    }
  }
  parts.push_back(text.substr(start));
  return parts;
}

// The row's columns a key must be found in for the row to belong to the key: per AND term of
// the WHERE that holds key comparisons, the columns of its OR-ed comparisons.
using KeyTerms = std::vector<std::vector<std::size_t>>;

// The query's LIMIT, taken off its text; 0 without one.
long TakeLimit(std::string& sql) {
  const std::size_t at = sql.rfind(" LIMIT ");
  if (at == std::string::npos) return 0;
  const std::string digits = sql.substr(at + 7);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  sql.erase(at);
  return std::stol(digits);
}

// The page's key of a SELECT: its form and its values outside the key comparisons.
std::string ShapeKey(std::size_t form, const detail::SqlText& query,
                     const std::vector<std::size_t>& keyBinds) {
  std::string key = std::to_string(form);
  for (std::size_t i = 0; i < query.binds.size(); ++i) {
    key += '\x1e';
    if (std::find(keyBinds.begin(), keyBinds.end(), i) != keyBinds.end()) {
      key += '\x1d';
      continue;
    }
    key += std::to_string(static_cast<int>(query.binds[i].vt()));
    key += ':';
    key += query.binds[i].ToString();
  }
  return key;
}

// Beyond this count of SELECT texts the forms are all dropped (IN lists of varying length
// would otherwise pile up).
constexpr std::size_t kMaxForms = 256;

}  // namespace

CNQRowPages::CNQRowPages(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                         std::vector<std::string> key_columns)
    : company_(company), key_columns_(std::move(key_columns)), outer_(active_pages) {
  active_pages = this;
}

CNQRowPages::~CNQRowPages() { active_pages = outer_; }

void CNQRowPages::SetPage(const std::vector<std::string>& keys) {
  pages_.clear();
  refused_.clear();
  keys_ = keys;
  trimmed_keys_.clear();
  key_places_.clear();
  for (const std::string& key : keys_) {
    const auto [place, added] = key_places_.try_emplace(std::string(Trimmed(key)), 0);
    if (!added) continue;
    place->second = trimmed_keys_.size();
    trimmed_keys_.push_back(place->first);
  }
  current_place_ = PlaceOf(current_);
}

void CNQRowPages::SetCurrent(const std::string& key) {
  current_ = Trimmed(key);
  current_place_ = PlaceOf(current_);
}

std::size_t CNQRowPages::PlaceOf(std::string_view key) const {
  if (key.empty()) return kNoKey;
  const auto place = key_places_.find(key);
  return place == key_places_.end() ? kNoKey : place->second;
}

std::shared_ptr<const detail::TyRowSet> CNQRowPages::Supplied(QELtvbsCOM::ICompany& company,
                                                              detail::StatementCache& statements,
                                                              const detail::SqlText& query) {
  CNQRowPages* pages = active_pages;
  if (pages == nullptr || pages->company_.get() != &company) return nullptr;
  return pages->Answer(statements, query);
}

bool CNQRowPages::Unchanged() {
  QELtvbsCOM::ICompany& company = *company_;
  const detail::TyDataStamp now{sqlite3_total_changes64(company.Connection()),
                                company.DataVersion(), company.SchemaVersion(),
                                company.RollbackCount()};
  const bool same = now == stamp_;
  stamp_ = now;
  return same;
}

std::shared_ptr<const detail::TyRowSet> CNQRowPages::Answer(detail::StatementCache& statements,
                                                            const detail::SqlText& query) {
  if (current_place_ == kNoKey) return nullptr;
  // Step 1: the binds that compare a key column with the current key; any other use of the
  // current key leaves the read to the database.
  std::vector<std::size_t> keyBinds;
  for (std::size_t i = 0; i < query.binds.size(); ++i) {
    const _variant_t& value = query.binds[i];
    if (value.vt() == VT_BSTR && Trimmed(value.TextView()) == current_) keyBinds.push_back(i);
  }
  if (keyBinds.empty()) return nullptr;
  const Form& form = FormOf(query.sql);
  if (form.key_equal.size() != query.binds.size()) return nullptr;
  for (std::size_t i : keyBinds)
    if (!form.key_equal[i]) return nullptr;
  // Step 2: the page of the SELECT, read at its first use.
  if (!Unchanged()) {
    pages_.clear();
    refused_.clear();
  }
  const std::string shape = ShapeKey(form.id, query, keyBinds);
  auto page = pages_.find(shape);
  if (page == pages_.end()) {
    if (refused_.contains(shape)) return nullptr;
    detail::SqlText text = query;
    const long limit = TakeLimit(text.sql);
    std::optional<Page> read;
    try {
      read = ReadPage(statements, text, keyBinds, limit);
    } catch (...) {
      // A WHERE the page cannot span, or a page that cannot be read: the keys read one by one.
      refused_.insert(shape);
      return nullptr;
    }
    page = pages_.emplace(shape, std::move(*read)).first;
    Unchanged();
  }
  return HandOut(page->second, current_place_);
}

const CNQRowPages::Form& CNQRowPages::FormOf(const std::string& sql) {
  if (const auto known = forms_.find(sql); known != forms_.end()) return known->second;
  if (forms_.size() >= kMaxForms) forms_.clear();
  Form form;
  form.id = next_form_++;
  for (std::size_t placeholder : Placeholders(sql)) {
    const Comparison comparison = ComparisonBefore(sql, placeholder);
    form.key_equal.push_back(comparison.op == "=" &&
                             std::find(key_columns_.begin(), key_columns_.end(),
                                       comparison.field) != key_columns_.end());
  }
  return forms_.emplace(sql, std::move(form)).first->second;
}

std::shared_ptr<const detail::TyRowSet> CNQRowPages::HandOut(Page& page, std::size_t key) {
  std::shared_ptr<const detail::TyRowSet>& handed = page.handed[key];
  if (handed) return handed;
  auto rows = std::make_shared<detail::TyRowSet>();
  rows->columns = page.all.columns;
  std::vector<std::size_t>& of = page.rows_of[key];
  rows->rows.reserve(of.size());
  for (std::size_t index : of) {
    if (--page.owners[index] == 0)
      rows->rows.push_back(std::move(page.all.rows[index]));
    else
      rows->rows.push_back(page.all.rows[index]);
  }
  of = {};
  handed = std::move(rows);
  return handed;
}

CNQRowPages::Page CNQRowPages::ReadPage(detail::StatementCache& statements,
                                        const detail::SqlText& query,
                                        const std::vector<std::size_t>& keyBinds,
                                        long limit) const {
  const std::vector<std::size_t> placeholders = Placeholders(query.sql);
  const auto keyBind = [&](std::size_t offset) {
    const auto at = std::find(placeholders.begin(), placeholders.end(), offset);
    const auto index = static_cast<std::size_t>(at - placeholders.begin());
    return at != placeholders.end() &&
           std::find(keyBinds.begin(), keyBinds.end(), index) != keyBinds.end();
  };
  const auto offsetOf = [&](std::string_view part) {
    return static_cast<std::size_t>(part.data() - query.sql.data());
  };
  // Step 1: the WHERE is AND-ed terms, and a term with a key comparison holds nothing but OR-ed
  // key comparisons: a row belongs to a key when every such term names the key.
  const std::size_t where = query.sql.find(" WHERE ");
  const std::size_t order = query.sql.rfind(" ORDER BY ");
  if (where == std::string::npos || placeholders[keyBinds.front()] < where)
    throw std::invalid_argument("a key outside the WHERE");
  const std::size_t end = order == std::string::npos || order < where ? query.sql.size() : order;
  const std::string_view clause =
      Unwrapped(std::string_view(query.sql).substr(where + 7, end - where - 7));
  // OR-ed at the top, the WHERE is one term.
  const std::vector<std::string_view> conjuncts = SplitTopLevel(clause, " OR ").size() > 1
                                                      ? std::vector<std::string_view>{clause}
                                                      : SplitTopLevel(clause, " AND ");
  std::vector<std::vector<std::string>> termFields;
  std::size_t keysSeen = 0;
  for (const std::string_view conjunct : conjuncts) {
    const std::size_t begin = offsetOf(conjunct);
    const auto keys = std::count_if(keyBinds.begin(), keyBinds.end(), [&](std::size_t bind) {
      return placeholders[bind] >= begin && placeholders[bind] < begin + conjunct.size();
    });
    if (keys == 0) continue;
    std::vector<std::string> fields;
    for (const std::string_view disjunct : SplitTopLevel(Unwrapped(conjunct), " OR ")) {
      const std::string_view part = Unwrapped(disjunct);
      const std::size_t mark = part.find('?');
      if (mark != part.size() - 1 || !keyBind(offsetOf(part) + mark))
        throw std::invalid_argument("a term compares the key and more");
      fields.push_back(ComparisonBefore(query.sql, offsetOf(part) + mark).field);
    }
    keysSeen += static_cast<std::size_t>(keys);
    termFields.push_back(std::move(fields));
  }
  if (keysSeen != keyBinds.size()) throw std::invalid_argument("key comparisons not understood");

  // Step 2: the SELECT over the page's keys.
  detail::SqlText pageQuery;
  std::string list = "IN (";
  for (std::size_t k = 0; k < keys_.size(); ++k) list += k == 0 ? "?" : ", ?";
  list += ")";
  std::size_t copied = 0;
  for (std::size_t i = 0; i < placeholders.size(); ++i) {
    const bool isKey = std::find(keyBinds.begin(), keyBinds.end(), i) != keyBinds.end();
    if (!isKey) {
      pageQuery.sql.append(query.sql, copied, placeholders[i] + 1 - copied);
      pageQuery.binds.push_back(query.binds[i]);
    } else {
      pageQuery.sql.append(query.sql, copied, ComparisonBefore(query.sql, placeholders[i]).op_at -
                                                  copied);
      pageQuery.sql += list;
      for (const std::string& key : keys_) pageQuery.binds.emplace_back(key);
    }
    copied = placeholders[i] + 1;
  }
  pageQuery.sql.append(query.sql, copied, std::string::npos);
  detail::TyRowSet all = statements.Query(pageQuery);

  // Step 3: each row to the keys it belongs to, in the SELECT's order.
  KeyTerms terms;
  for (const std::vector<std::string>& fields : termFields) {
    std::vector<std::size_t> columns;
    for (const std::string& field : fields) {
      const auto column = std::find(all.columns.begin(), all.columns.end(), field);
      if (column == all.columns.end()) throw std::invalid_argument("key column not read");
      columns.push_back(static_cast<std::size_t>(column - all.columns.begin()));
    }
    terms.push_back(std::move(columns));
  }
  Page page;
  page.all = std::move(all);
  page.owners.assign(page.all.rows.size(), 0);
  page.rows_of.resize(trimmed_keys_.size());
  page.handed.resize(trimmed_keys_.size());
  std::vector<std::size_t> candidates;
  for (std::size_t index = 0; index < page.all.rows.size(); ++index) {
    const std::vector<_variant_t>& row = page.all.rows[index];
    candidates.clear();
    for (std::size_t column : terms.front()) {
      const std::size_t key = PlaceOf(KeyText(row[column]));
      if (key != kNoKey && std::find(candidates.begin(), candidates.end(), key) == candidates.end())
        candidates.push_back(key);
    }
    for (const std::size_t key : candidates) {
      const std::string_view text = trimmed_keys_[key];
      const bool belongs = std::all_of(terms.begin(), terms.end(), [&](const auto& columns) {
        return std::any_of(columns.begin(), columns.end(), [&](std::size_t column) {
          return KeyText(row[column]) == text;
        });
      });
      std::vector<std::size_t>& rows = page.rows_of[key];
      if (!belongs || (limit > 0 && static_cast<long>(rows.size()) >= limit)) continue;
      rows.push_back(index);
      ++page.owners[index];
    }
  }
  return page;
}

}  // namespace Persistence
