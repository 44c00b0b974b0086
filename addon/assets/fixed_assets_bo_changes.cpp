// Change documents of parameter changes: one document (header, line and line item) per
// changed start date, depreciation type, useful life and salvage value.
#include <memory>
#include <string>

#include "addon/assets/fixed_assets_bo.h"
#include "addon/assets/transaction_line_items.h"
#include "addon/base/allocation.h"
#include "addon/base/common.h"
#include "addon/base/transaction_frame.h"
#include "addon/config/number_ranges.h"
#include "framework/printf_format.h"
#include "host/data/company.h"

namespace {

// Each argument is wrapped in its own nq::FormatArg, so a std::string goes to %s as it is, without
// c_str(). Specifiers and arguments pair up by position.
template <class... Args>
std::string Printf(const char* format, const Args&... args) {
  return nq::FormatPrintf(format, nq::PackedArgs({nq::FormatArg(args)...}));
}

// The change documents' writes: an exception rolls the level back and fails the write.
const KXTransactionFrame kChangeWrite{.mapError =
                                          KXMapAnyError("Exception! Transaction rolled-back.\n")};

}  // namespace

// Walks the cached parameter and value rows of the year, writes one document per change flag that
// is set, then saves the rows with Update, all inside one frame. The first negative result ends
// both loops and skips Update. For example, one area with a new start date and a new useful life,
// plus one changed salvage value, gives three documents, each with its own number.
HRESULT CKXBoFixedAssets::Create5xxTransaction(const CNQDateTime& postDate,
                                               const std::string& fisYear, long postPrd) {
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::Create5xxTransaction", GetLogContext(),
                                     false, S_OK);
  // Must come before any row is counted or fetched, because the per-year accessors address the
  // current year. The year stays selected after the call, also when it fails.
  SetFisYear(fisYear);
  return scope.SetReturnValue(KXInTransaction(*this, scope, kChangeWrite, [&] {
    HRESULT result = S_OK;
    // Parameter changes are documented only once the asset has a first value date; before that
    // they are just stored by Update. The salvage value loop below stands outside this condition.
    if (hasPostings()) {
      const long count = getParamsCount();
      for (long index = 0; index < count && SUCCEEDED(result); ++index) {
        CKXFixedAssetsCntrParamsEx row;
        // A row that cannot be fetched is passed over and leaves the result as it was.
        if (!getParamsByIndex(index, row)) continue;
        const std::string year = row.GetFisYear();
        // The three flags are tested independently, so one row can give up to three documents. The
        // repeated SUCCEEDED test keeps a later document from overwriting the failure of an
        // earlier one.
        if (row.GetDprDateChanged() && SUCCEEDED(result))
          result = Add5xxTransaction(kxChangeDprDate, postDate, year, postPrd, row);
        if (row.GetDprTypChanged() && SUCCEEDED(result))
          result = Add5xxTransaction(kxChangeDeprType, postDate, year, postPrd, row);
        if (row.GetUseLifeChanged() && SUCCEEDED(result))
          result = Add5xxTransaction(kxChangeUseLife, postDate, year, postPrd, row);
      }
    }
    // After a failure the count is 0, so the year values are not asked for at all.
    const long count = SUCCEEDED(result) ? getYearValuesCount() : 0;
    for (long index = 0; index < count && SUCCEEDED(result); ++index) {
      CKXFixedAssetsCntrValuesEx row;
      if (!getYearValueByIndex(index, row) || !row.GetSalvageVChanged()) continue;
      result = Add5xxTransaction(kxChangeSalvageValue, postDate, row.GetFisYear(), postPrd, row);
    }
    // Runs inside the same frame as the documents, so a refusal such as
    // KX_E_ASSET_CHANGED_MEANWHILE becomes the result of the whole block, documents included.
    if (SUCCEEDED(result)) result = Update();
    return result;
  }));
}

// The null pointer for the other row kind tells WriteChangeDocument and ChangeRemark which kind of
// change they have.
HRESULT CKXBoFixedAssets::Add5xxTransaction(long code, const CNQDateTime& postDate,
                                            const std::string& fisYear, long postPrd,
                                            const CKXFixedAssetsCntrParamsEx& row) {
  return WriteChangeDocument(code, postDate, fisYear, postPrd, &row, nullptr);
}

HRESULT CKXBoFixedAssets::Add5xxTransaction(long code, const CNQDateTime& postDate,
                                            const std::string& fisYear, long postPrd,
                                            const CKXFixedAssetsCntrValuesEx& row) {
  return WriteChangeDocument(code, postDate, fisYear, postPrd, nullptr, &row);
}

// Gives the old and new value as text for the document line. A useful life of 60 with 24
// remaining, changed to 72 with 36 remaining, reads "60 (24) -> 72 (36)". A code that does not
// belong to the row kind passed gives an empty remark.
std::string CKXBoFixedAssets::ChangeRemark(long code, const CKXFixedAssetsCntrParamsEx* params,
                                           const CKXFixedAssetsCntrValuesEx* values) const {
  if (params != nullptr) {
    switch (code) {
      case kxChangeDeprType:
        return Printf("%s -> %s", params->GetPrevDprTypID(), params->GetDprTypID());
      case kxChangeUseLife:
        return Printf("%d (%d) -> %d (%d)", params->GetPrevUseLife(), params->GetPrevRemLife(),
                      params->GetUseLife(), params->GetRemLife());
      case kxChangeDprDate:
        return Printf("%s -> %s", params->GetPrevDprDate().StringFromDate(GetCompany()),
                      params->GetDprDate().StringFromDate(GetCompany()));
      default:
        return std::string();
    }
  }
  if (values != nullptr && code == kxChangeSalvageValue) {
    return Printf("%lf -> %lf", values->GetPrevSalvageV().ToDouble(),
                  values->GetSalvageV().ToDouble());
  }
  return std::string();
}

// Exactly one of params and values must be given: wherever params is null, values is dereferenced
// without a further test.
HRESULT CKXBoFixedAssets::WriteChangeDocument(long code, const CNQDateTime& postDate,
                                              const std::string& fisYear, long postPrd,
                                              const CKXFixedAssetsCntrParamsEx* params,
                                              const CKXFixedAssetsCntrValuesEx* values) {
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::Add5xxTransaction", GetLogContext(), false,
                                     S_OK);
  const std::string remark = ChangeRemark(code, params, values);
  std::unique_ptr<CKXDocumentPCol> headers;
  std::unique_ptr<CKXDocumentLinePCol> lines;
  std::unique_ptr<CKXTransactionLineItemPCol> items;
  // The three collections are created before the frame is entered, so a failed allocation returns
  // before a document number is drawn.
  HRESULT made = KXTryAllocate(scope, "CKXDocumentPCol", [&] {
    headers = std::make_unique<CKXDocumentPCol>(GetCompany(), kxDocParameterChange);
  });
  if (SUCCEEDED(made)) {
    made = KXTryAllocate(scope, "CKXDocumentLinePCol", [&] {
      lines = std::make_unique<CKXDocumentLinePCol>(GetCompany(), std::string());
    });
  }
  if (SUCCEEDED(made)) {
    made = KXTryAllocate(scope, "CKXTransactionLineItemPCol", [&] {
      items = std::make_unique<CKXTransactionLineItemPCol>(GetCompany(), std::string(), 0, false);
    });
  }
  if (FAILED(made)) return scope.SetReturnValue(made);
  return scope.SetReturnValue(KXInTransaction(*this, scope, kChangeWrite, [&] {
    HRESULT result = S_OK;
    std::string docNum;
    CKXNumberRanges ranges(GetCompany(), kxRangeTransaction);
    // Header, line and item all carry this number, which is what ties them together; when none can
    // be drawn, none of the three is added.
    result = ranges.GetNextNumberFromRange(1, docNum);
    if (SUCCEEDED(result)) {
      CKXDocumentCntr header;
      header.SetDocNum(docNum);
      header.SetTrnsID(kxDocParameterChange);
      header.SetFisYear(fisYear);
      header.SetPostPrd(postPrd);
      header.SetPostDate(postDate);
      header.SetCreationDateTime(CNQDateTime::Now(), GetCompany()->UserName());
      headers->Add(header);

      CKXDocumentLineCntr line;
      line.SetDocNum(docNum);
      line.SetPosNum(1);
      line.SetFisYear(fisYear);
      line.SetPostPrd(postPrd);
      line.SetPostDate(postDate);
      line.SetAccount(master_.GetAsstNum());
      line.SetPosTyp(1);
      // The line and the item carry the specific change code, while the header has
      // kxDocParameterChange for every kind of change.
      line.SetTrnsID(code);
      line.SetRemark(remark);
      lines->Add(line);

      CKXTransactionLineItemCntr item;
      item.SetDocNum(docNum);
      item.SetPosNum(1);
      item.SetDprArID(params ? params->GetDprArID() : values->GetDprArID());
      item.SetFisYear(fisYear);
      item.SetPostPrd(postPrd);
      item.SetPostDate(postDate);
      item.SetAccount(master_.GetAsstNum());
      item.SetTrnsID(code);
      // A parameter item takes start date, type and useful life together, whichever of them
      // changed; the code says which one the document is about. The previous values appear as text
      // only in the line's remark.
      if (params != nullptr) {
        item.SetDprDate(params->GetDprDate());
        item.SetDprTypID(params->GetDprTypID());
        item.SetUseLife(params->GetUseLife());
        // Holds the change in useful life, not the row's remaining life: 60 to 72 gives 12, 72 to
        // 60 gives -12, and an unchanged life gives 0.
        item.SetRemLife(params->GetUseLife() - params->GetPrevUseLife());
      } else {
        item.SetSalvageV(values->GetSalvageV());
      }
      items->Add(item);
    }
    return result;
  }));
}
