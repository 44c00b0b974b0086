// Rows of many keys read at once: a job that walks a register one key (an asset's number) at a
// time reads a page of keys with one statement per kind of row, instead of one per key and kind.
//
// While a CNQRowPages object lives, the job names the keys of the page (SetPage) and the key it
// works on (SetCurrent). A read of a persistent collection on the company (its rows, Find) whose
// SELECT compares one of the key columns with "= ?" to the current key is answered from a page:
// the first such read of a SELECT reads the rows of every key of the page at once (the same
// SELECT, each of those comparisons made "IN (?, ...)" over the page's keys, without its
// LIMIT), hands each key the rows that name it, in the SELECT's order (and at most its LIMIT of
// them), and the later keys of the page take their rows from memory. A SELECT differs from
// another only in its text and in the values bound outside those comparisons.
//
// Keys compare as the stored texts do (the key columns are texts stored with trailing blanks
// ignored, as the add-on's tables store them): trailing blanks do not count. A read that
// compares anything but a key column with the current key, compares a key column with it
// otherwise than "=", holds it in a WHERE term with other comparisons, or comes for a key
// outside the page reads the database as before. A change of the database since a page was
// read drops the pages: the next read of a key reads its page anew. Only one object is active
// per company and thread; it is meant for reading jobs (reports).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framework/persistence_sql.h"
#include "framework/persistent_collection.h"

namespace Persistence {

class CNQRowPages {
 public:
  // key_columns: the columns (field names) whose "= current key" comparisons a page spans.
  CNQRowPages(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
              std::vector<std::string> key_columns);
  ~CNQRowPages();
  CNQRowPages(const CNQRowPages&) = delete;
  CNQRowPages& operator=(const CNQRowPages&) = delete;

  // The keys the next reads are answered for; drops the rows of the page before.
  void SetPage(const std::vector<std::string>& keys);
  // The key the job works on now (one of the page's, or any other, which reads as before).
  void SetCurrent(const std::string& key);

  // For the collections: the rows the query reads on `statements`, when an active page answers
  // it; null when the database is to be asked.
  static std::shared_ptr<const detail::TyRowSet> Supplied(QELtvbsCOM::ICompany& company,
                                                          detail::StatementCache& statements,
                                                          const detail::SqlText& query);

 private:
  static constexpr std::size_t kNoKey = static_cast<std::size_t>(-1);
  // Looks a key's text up without making a string of it.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
      return std::hash<std::string_view>()(text);
    }
  };
  // The rows of one SELECT for every key of the page, by the key's place in the page: the
  // indexes of its rows, and the rows it was handed (a row that belongs to no other key moves
  // there).
  struct Page {
    detail::TyRowSet all;
    std::vector<std::vector<std::size_t>> rows_of;
    std::vector<unsigned> owners;
    std::vector<std::shared_ptr<const detail::TyRowSet>> handed;
  };
  // What a SELECT text is, made at its first read: per placeholder whether it compares a key
  // column with "=", and a number that stands for the text in the page's keys.
  struct Form {
    std::size_t id = 0;
    std::vector<bool> key_equal;
  };
  const Form& FormOf(const std::string& sql);
  std::shared_ptr<const detail::TyRowSet> Answer(detail::StatementCache& statements,
                                                 const detail::SqlText& query);
  // The rows of the key (its place in the page), made at the key's first read.
  static std::shared_ptr<const detail::TyRowSet> HandOut(Page& page, std::size_t key);
  Page ReadPage(detail::StatementCache& statements, const detail::SqlText& query,
                const std::vector<std::size_t>& keyBinds, long limit) const;
  // The place in the page of a key as stored texts compare; kNoKey outside the page.
  std::size_t PlaceOf(std::string_view key) const;
  bool Unchanged();

  std::shared_ptr<QELtvbsCOM::ICompany> company_;
  std::vector<std::string> key_columns_;
  std::vector<std::string> keys_;
  // The page's keys without trailing blanks, and the place of each.
  std::vector<std::string> trimmed_keys_;
  std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> key_places_;
  std::string current_;
  std::size_t current_place_ = kNoKey;
  // The forms of the SELECT texts read so far, by their text.
  std::unordered_map<std::string, Form> forms_;
  std::size_t next_form_ = 0;
  // By the SELECT's form and its values outside the key comparisons.
  std::unordered_map<std::string, Page> pages_;
  // The SELECTs of the page that are read key by key.
  std::unordered_set<std::string> refused_;
  detail::TyDataStamp stamp_{};
  CNQRowPages* outer_ = nullptr;
};

}  // namespace Persistence
