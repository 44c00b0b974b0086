/*
 * Keeps a run's rows in the order they were added, with one page in memory and the earlier full
 * pages as bytes in a temporary file. Add fills the page and spills it once it is full;
 * ForEachPage reads the spilled pages back first and then hands over the page still in memory.
 * PageWriter and PageReader share one unlabelled byte layout, so both must name the same fields in
 * the same order. The recorded size of each spilled page is the only thing that separates one page
 * from the next.
 */
#include "addon/run/depr_run_asset_rows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/com_error.h"

namespace {

// A page's rows as bytes: each value in its width, each text with its length before it.
class PageWriter {
 public:
  void Row(const KXDeprRunAssetRow& asset) {
    const CKXDeprRunPostingDetailCntr& row = asset.row;
    Number(row.GetRunID());
    Number(row.GetDprArID());
    Number(row.GetAcctDetn());
    Number(asset.period);
    Number(asset.marksBefore);
    Text(row.GetAsstNum());
    Text(row.GetAcOrdDp());
    Text(row.GetAcSpeDp());
    Text(row.GetAcBalanc());
    Text(row.GetAcSpeBal());
    Text(asset.specKey);
    Amount(row.GetDebit());
    Amount(row.GetCredit());
    Amount(row.GetDebiSpDp());
    Amount(row.GetCredSpDp());
  }
  const std::string& Bytes() const { return bytes_; }

 private:
  template <class T>
  void Put(T value) {
    // The value's in-memory bytes are enough: the same process reads them back with the same
    // types.
    bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  void Number(std::int64_t value) { Put(value); }
  void Amount(const CNQCurrency& amount) { Put(amount.GetUnits()); }
  void Text(const std::string& text) {
    // The length tells the reader where the text ends: a text of four bytes takes eight, four for
    // the length and four for itself.
    Put(static_cast<std::uint32_t>(text.size()));
    bytes_ += text;
  }

  std::string bytes_;
};

class PageReader {
 public:
  explicit PageReader(const std::string& bytes) : bytes_(bytes) {}

  bool AtEnd() const { return at_ >= bytes_.size(); }
  void Row(KXDeprRunAssetRow& asset) {
    CKXDeprRunPostingDetailCntr& row = asset.row;
    row.Clear();
    row.SetRunID(static_cast<int>(Number()));
    row.SetDprArID(static_cast<int>(Number()));
    row.SetAcctDetn(static_cast<int>(Number()));
    asset.period = static_cast<long>(Number());
    asset.marksBefore = static_cast<long>(Number());
    row.SetAsstNum(Text());
    row.SetAcOrdDp(Text());
    row.SetAcSpeDp(Text());
    row.SetAcBalanc(Text());
    row.SetAcSpeBal(Text());
    asset.specKey = Text();
    row.SetDebit(Amount());
    row.SetCredit(Amount());
    row.SetDebiSpDp(Amount());
    row.SetCredSpDp(Amount());
  }

 private:
  template <class T>
  T Get() {
    T value;
    // Copied rather than cast, since a value that follows a text can start at any offset.
    std::memcpy(&value, bytes_.data() + at_, sizeof value);
    at_ += sizeof value;
    return value;
  }
  std::int64_t Number() { return Get<std::int64_t>(); }
  CNQCurrency Amount() { return CNQCurrency::FromUnits(Get<CNQCurrency::Units>()); }
  std::string Text() {
    const auto size = Get<std::uint32_t>();
    std::string text = bytes_.substr(at_, size);
    at_ += size;
    return text;
  }

  // A reference, not a copy: the page's bytes must outlive the reader.
  const std::string& bytes_;
  std::size_t at_ = 0;
};

[[noreturn]] void FileFailed(const char* what) {
  throw _com_error(
      E_FAIL, std::string("The run's rows per asset cannot be ") + what + " in a temporary file");
}

}  // namespace

void CKXDeprRunAssetRows::FileCloser::operator()(std::FILE* file) const { std::fclose(file); }

CKXDeprRunAssetRows::CKXDeprRunAssetRows(std::size_t pageRows)
    : page_rows_(std::max<std::size_t>(pageRows, 1)) {
  page_.reserve(page_rows_);
}

CKXDeprRunAssetRows::~CKXDeprRunAssetRows() = default;

void CKXDeprRunAssetRows::Add(const CKXDeprRunPostingDetailCntr& row, long period,
                              const std::string& specKey, long marksBefore) {
  // Spilled before the append, so the last page stays in memory even when full: five rows at two
  // per page give two spilled pages and one row here.
  if (page_.size() == page_rows_) SpillPage();
  KXDeprRunAssetRow& asset = page_.emplace_back();
  // The stored columns alone, as a page read back from the file has them.
  asset.row.CKXDeprRunPostingAccCntr::CopyFrom(row);
  asset.row.SetGLDocNum("");
  asset.row.SetAsstNum(row.GetAsstNum());
  asset.period = period;
  asset.specKey = specKey;
  asset.marksBefore = marksBefore;
  ++count_;
}

void CKXDeprRunAssetRows::SpillPage() {
  if (!file_) {
    file_.reset(std::tmpfile());
    if (!file_) FileFailed("kept");
  }
  PageWriter writer;
  for (const KXDeprRunAssetRow& asset : page_) writer.Row(asset);
  const std::string& bytes = writer.Bytes();
  // A walk leaves the position elsewhere, and C asks for a seek between reading and writing the
  // same stream.
  if (std::fseek(file_.get(), 0, SEEK_END) != 0 ||
      std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) {
    FileFailed("kept");
  }
  spilled_sizes_.push_back(bytes.size());
  page_.clear();
}

// The callback must not add rows: a spill would move the file position and change the list of
// sizes being walked.
HRESULT CKXDeprRunAssetRows::ForEachPage(const std::function<HRESULT(const Page&)>& page) const {
  if (!spilled_sizes_.empty() && std::fseek(file_.get(), 0, SEEK_SET) != 0) FileFailed("read");
  Page spilled;
  std::string bytes;
  for (const std::size_t size : spilled_sizes_) {
    bytes.resize(size);
    if (std::fread(bytes.data(), 1, size, file_.get()) != size) FileFailed("read");
    spilled.clear();
    for (PageReader reader(bytes); !reader.AtEnd();) reader.Row(spilled.emplace_back());
    const HRESULT result = page(spilled);
    if (FAILED(result)) return result;
  }
  return page_.empty() ? S_OK : page(page_);
}
