// The rows a depreciation run writes per asset, kept from its computation to its write: each
// asset's run row (@KX_ODRN3) with the period row whose amounts it changes. Whatever the
// register's size, one page of rows is held in memory; the full pages before it wait in a
// temporary file of the process, which is gone with the object.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "addon/run/depr_run_tables.h"
#include "platform/hresult.h"

// The asset's write marks none of its period rows: the run marks the year's rows apart.
inline constexpr long kKXMarkedApart = -1;

// One asset's row: its run row (the stored columns) and the period and special depreciation
// key of the period row it changes, with the number of the asset's rows before that one which
// its write marks as taken over (kKXMarkedApart: none).
struct KXDeprRunAssetRow {
  CKXDeprRunPostingDetailCntr row;
  long period = 0;
  std::string specKey;
  long marksBefore = kKXMarkedApart;
};

class CKXDeprRunAssetRows {
 public:
  static constexpr std::size_t kPageRows = 1024;

  explicit CKXDeprRunAssetRows(std::size_t pageRows = kPageRows);
  ~CKXDeprRunAssetRows();
  CKXDeprRunAssetRows(const CKXDeprRunAssetRows&) = delete;
  CKXDeprRunAssetRows& operator=(const CKXDeprRunAssetRows&) = delete;

  // Appends the row's stored columns (not its slices and cost-accounting codes). Throws
  // _com_error when the temporary file cannot be made or written.
  void Add(const CKXDeprRunPostingDetailCntr& row, long period, const std::string& specKey,
           long marksBefore = kKXMarkedApart);
  std::size_t Count() const { return count_; }
  // Hands the rows over a page at a time, in the order they were added; the first failing
  // page ends it and is its result. Can be called again. Throws _com_error when the temporary
  // file cannot be read.
  using Page = std::vector<KXDeprRunAssetRow>;
  HRESULT ForEachPage(const std::function<HRESULT(const Page&)>& page) const;

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const;
  };
  // Writes the page in memory to the end of the file and empties it.
  void SpillPage();

  std::size_t page_rows_;
  Page page_;
  std::unique_ptr<std::FILE, FileCloser> file_;
  std::vector<std::size_t> spilled_sizes_;  // bytes of each page in the file
  std::size_t count_ = 0;
};
