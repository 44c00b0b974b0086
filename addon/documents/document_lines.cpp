/*
 * Keeps the lines of an asset document in memory, with one of them current, and runs the checks
 * and updates that need line, asset and stored postings together. Most edits write through the
 * current line, so a line has to be selected first; loops over the lines move that selection, and
 * several put it back. Stored rows pass through one shared row container, while one shared asset
 * object is moved from asset to asset. Checks tend to return S_OK or 1 after showing a message,
 * and 1 is not a failing HRESULT, so results are compared with S_OK rather than tested with
 * FAILED.
 */
#include "addon/documents/document_lines.h"

#include <map>
#include <set>

#include "addon/assets/asset_documents.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/assets/missing_asset_depr_type.h"
#include "addon/assets/transaction_line_items.h"
#include "addon/base/common.h"
#include "addon/base/messages.h"
#include "addon/config/account_determination.h"
#include "addon/config/depr_type_cache.h"
#include "addon/depreciation/depr_calculator.h"
#include "addon/depreciation/depreciation_messages.h"
#include "addon/documents/document_messages.h"
#include "addon/documents/document_refusal.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "addon/hostdata/host_posting_periods.h"
#include "framework/persistence_exception.h"
#include "host/data/accounts.h"
#include "host/data/company.h"
#include "platform/com_error.h"

const char* const kxItemTypeAsset = "FA";
const char* const kxItemTypeAccount = "GL";

void LogPersistenceError(const CLogScope& scope,
                         const Persistence::CNQPersistenceException& error) {
  scope.LogError("Persistence error 0x%08X: %s\n", error.GetErrorCode(), error.GetErrorString());
}

CKXDocument_Line::CKXDocument_Line(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                   const std::shared_ptr<QELtvuiCOM::IApplication>& application)
    : CNQBusinessObject(company), application_(application) {
  // Clear() also sets the starting item type, so a new line is an asset line until SetItemType
  // says otherwise.
  Clear();
}

CKXDocument_Line::~CKXDocument_Line() = default;

void CKXDocument_Line::Clear() {
  item_type_ = kxItemTypeAsset;
  code_.clear();
  name_.clear();
  currency_.clear();
  tax_code_.clear();
  remark_.clear();
  account_.clear();
  acct_detn_.clear();
  price_ = CNQCurrency();
  tax_amount_ = CNQCurrency();
  quantity_ = CNQCurrency();
  later_postings_ = false;
}

// The output is reset first, so a line without tax lines yields zero rather than the caller's
// former value.
HRESULT CKXDocument_Line::CalculateTaxAmounts(CNQCurrency& amount) const {
  amount = CNQCurrency();
  for (const auto& [number, value] : tax_lines_) amount += value.GetTaxAmount();
  return S_OK;
}

CKXDocument_Lines::CKXDocument_Lines(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                     const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                                     CKXBoFixedAssets* fixedAssets)
    : CNQBusinessObjectBrowser(company),
      application_(application),
      company_(company),
      fixed_assets_(fixedAssets),
      account_determination_(
          std::make_unique<CKXAccountDetermination>(application, company, false)) {
  // This one container is reused for each row read or written. GetLineCntr relies on its type when
  // it casts, so a container of another type must not be set.
  setCntr(std::make_unique<CKXDocumentLineCntr>());
}

CKXDocument_Lines::~CKXDocument_Lines() = default;

void CKXDocument_Lines::SetServices(std::shared_ptr<CKXDocumentServices> services) {
  // Passing null selects the current default services, so services_ is not cleared by it.
  services_ = services ? std::move(services) : CKXDocumentServices::Current();
}

CKXDocumentLineCntr* CKXDocument_Lines::GetLineCntr() const {
  return static_cast<CKXDocumentLineCntr*>(getCntr());
}

// Returns the shared container, not a copy: the row holds until the next read, or the next call
// here, overwrites it. Clearing first keeps values of the former row out of columns that are not
// set below. The line's code goes into the account column, which is where Cancel reads it back to
// update master data.
CKXDocumentLineCntr& CKXDocument_Lines::StartLineRow(const CKXDocument_Line& line,
                                                     const KXLineRowKey& key) const {
  CKXDocumentLineCntr& row = *GetLineCntr();
  row.Clear();
  row.SetDocNum(key.docNum);
  row.SetPosNum(key.posNum);
  row.SetPosTyp(key.posTyp);
  row.SetAccount(line.GetCode());
  row.SetFisYear(key.fisYear);
  row.SetPostPrd(key.period);
  row.SetTrnsID(key.transType);
  row.SetPostDate(key.postDate);
  row.SetPrice(line.GetPrice());
  row.SetCurrency(line.GetCurrency());
  row.SetTaxKey(line.GetTaxCode());
  row.SetTaxAmt(line.GetTaxAmount());
  row.SetRemark(line.GetRemark());
  return row;
}

CKXDocumentLinePCol* CKXDocument_Lines::GetLinePCol() const {
  return static_cast<CKXDocumentLinePCol*>(getPCol());
}

void CKXDocument_Lines::SetLinePCol(std::unique_ptr<CKXDocumentLinePCol> collection) {
  setPCol(std::move(collection));
}

// An index at or past the end deselects: with three lines, SelectLine(3) leaves index -1 and a
// null line. Code that writes through current_line_ must not follow such a call.
void CKXDocument_Lines::SelectLine(int index) {
  if (index >= GetLineCount()) {
    current_index_ = -1;
    current_line_ = nullptr;
    return;
  }
  current_index_ = index;
  if (index >= 0) current_line_ = lines_[index].get();
}

// Takes ownership and makes the new line current. The lines are held by pointer, so growth of the
// vector does not move the line objects themselves.
void CKXDocument_Lines::AppendLine(std::unique_ptr<CKXDocument_Line> line) {
  lines_.push_back(std::move(line));
  SelectLine(GetLineCount() - 1);
}

void CKXDocument_Lines::RemoveAllLines() {
  lines_.clear();
  current_index_ = -1;
  current_line_ = nullptr;
}

// The line before the deleted one becomes current: deleting index 2 selects 1, and deleting index
// 0 selects the new first line. Removing the last remaining line puts a fresh one in its place.
int CKXDocument_Lines::Delete() {
  if (current_index_ != -1 && !lines_.empty()) {
    const int deleted = current_index_;
    lines_.erase(lines_.begin() + deleted);
    // The pointer refers to the object just destroyed, so it is dropped before anything can read
    // it.
    current_line_ = nullptr;
    if (!lines_.empty()) {
      SelectLine(deleted > 0 ? deleted - 1 : 0);
    }
  }
  if (lines_.empty()) {
    // Add() has to leave a line selected, because SetCurrency writes through the current line.
    Add();
    SetCurrency(local_currency_);
  }
  return current_index_;
}

void CKXDocument_Lines::SetItemType(const std::string& itemType) {
  // The currency is copied, not referenced, because Clear() empties it. Clear() also resets the
  // item type to the asset type, so the new type can be set only afterwards.
  const std::string currency = current_line_->GetCurrency();
  current_line_->Clear();
  current_line_->SetItemType(itemType);
  SetCurrency(currency);
}

// With recalculate false only the price changes; FillLine uses this to keep a stored tax amount
// from being computed anew. If tax codes are not loaded or the calculation fails, the former tax
// amount stays.
void CKXDocument_Lines::SetPrice(const CNQCurrency& price, bool recalculate) {
  current_line_->SetPrice(price);
  if (!recalculate || !tax_codes_) return;
  if (tax_codes_->CalculateSalTaxLineValues(current_line_->GetTaxCode(), price,
                                            current_line_->GetTaxLines(), posting_date_) == S_OK) {
    CNQCurrency tax;
    current_line_->CalculateTaxAmounts(tax);
    current_line_->SetTaxAmount(tax);
  }
}

void CKXDocument_Lines::AddToTaxAmount(const CNQCurrency& amount) {
  current_line_->SetTaxAmount(current_line_->GetTaxAmount() + amount);
}

// The rate is a percentage: a price of 200.00 at rate 19 gives 38.00. No rounding to cents is
// asked for here, so 10.01 at 19 gives 1.9019.
void CKXDocument_Lines::SetTaxFromRate(const CNQCurrency& rate) {
  current_line_->SetTaxAmount(CNQCurrency::MulDiv(current_line_->GetPrice(), rate, 100));
}

void CKXDocument_Lines::SetCurrency(const std::string& currency) {
  current_line_->SetCurrency(currency);
  const int last = GetLineCount() - 1;
  if (last == current_index_ + 1 && lines_[last]->GetCode().empty()) {
    lines_[last]->SetCurrency(currency);
  }
}

// A line without an asset (or account) is not posted, so it counts in no total: a price kept
// by a line whose asset was refused would make the totals differ from the posting.
CNQCurrency CKXDocument_Lines::GetTotalNet() const {
  CNQCurrency total;
  for (const auto& line : lines_) {
    if (!line->GetCode().empty()) total += line->GetPrice();
  }
  return total;
}

CNQCurrency CKXDocument_Lines::GetTotalTax() const {
  CNQCurrency total;
  for (const auto& line : lines_) {
    if (!line->GetCode().empty()) total += line->GetTaxAmount();
  }
  return total;
}

// Applies the same rule as GetTotalNet, so the sums over the different tax codes add up to the
// total. GetTaxSumByCode relates to GetTotalTax in the same way.
CNQCurrency CKXDocument_Lines::GetNetSumByCode(const std::string& taxCode) const {
  CNQCurrency total;
  for (const auto& line : lines_) {
    if (!line->GetCode().empty() && line->GetTaxCode() == taxCode) total += line->GetPrice();
  }
  return total;
}

CNQCurrency CKXDocument_Lines::GetTaxSumByCode(const std::string& taxCode) const {
  CNQCurrency total;
  for (const auto& line : lines_) {
    if (!line->GetCode().empty() && line->GetTaxCode() == taxCode) total += line->GetTaxAmount();
  }
  return total;
}

HRESULT CKXDocument_Lines::FillLine(const CKXDocumentLineCntr& row) {
  SetPrice(row.GetPrice(), false);
  SetCurrency(row.GetCurrency());
  SetTax(row.GetTaxKey());
  // Comes after SetTax so that the stored amount is the one that remains, whatever SetTax works
  // out.
  current_line_->SetTaxAmount(row.GetTaxAmt());
  current_line_->SetRemark(row.GetRemark());
  CNQCurrency quantity = row.GetQty();
  // The line holds the quantity without its sign: a stored -5 is shown as 5.
  if (quantity < CNQCurrency()) quantity = -quantity;
  current_line_->SetQuantity(quantity);
  return S_OK;
}

void CKXDocument_Lines::LoadTaxCodes(const std::string& category) {
  tax_codes_ = std::make_unique<CHMXboTaxCodes>(company_, category, company_->Country());
}

// Moves the shared asset object to the current line's asset, and skips the Goto when it already
// stands there. Callers may read fixed_assets_ only after a true result; otherwise it may be
// missing or stand at another asset.
bool CKXDocument_Lines::LoadCurrentAsset() {
  if (!fixed_assets_ || !current_line_) return false;
  if (fixed_assets_->GetAsstNum() == current_line_->GetCode()) return true;
  return fixed_assets_->Goto(current_line_->GetCode()) == S_OK;
}

HRESULT CKXDocument_Lines::SetCode(const std::string& code) {
  CLogBase<CReturnValue<long>> scope("CKXDocument_Lines::SetCode", GetLogContext(), false, S_OK);
  return scope.SetReturnValue(ReportCheckErrors(scope, [&] {
    const HRESULT taken = TakeCode(code);
    // Runs after TakeCode, so its text is the later one in the status bar when the asset does not
    // exist.
    if (GetCurrentLine()->IsFixedAssetLine()) SayWhenAssetIsGone(taken, code);
    return taken;
  }));
}

void CKXDocument_Lines::SayWhenAssetIsGone(HRESULT taken, const std::string& code) {
  // A refusal for another reason keeps its own message, since an asset that exists ends the method
  // here. The check has a side effect: AssetExists moves the shared asset object to this code.
  if (taken == S_OK || code.empty() || AssetExists(code) == S_OK) return;
  services_->StatusBarErrorText(
      application_, kxmsg::kLineAssetDoesNotExist,
      DocumentMessage(kxmsg::kLineAssetDoesNotExist, code, GetCurrentIndex() + 1));
}

HRESULT CKXDocument_Lines::ReportDataErrors(const CLogScope& scope,
                                            const std::function<HRESULT()>& call) const {
  return KXReportDataErrors(scope, *services_, application_, *company_, call);
}

HRESULT CKXDocument_Lines::ReportCheckErrors(const CLogScope& scope,
                                             const std::function<HRESULT()>& call) const {
  return KXReportCheckErrors(scope, *services_, application_, *company_, call);
}

void CKXDocument_Lines::RaiseAssetGone(const std::string& asstNum) const {
  // The index counts from zero and the message from one, hence the + 1.
  throw KXDocumentRefusal(
      kxmsg::kLineAssetDoesNotExist,
      DocumentMessage(kxmsg::kLineAssetDoesNotExist, asstNum, GetCurrentIndex() + 1));
}

void CKXDocument_Lines::RaiseNoParamsOfYear(const std::string& asstNum,
                                            const std::string& fisYear) const {
  // The status is that of the asset the shared object stands at, so the caller must have moved it
  // to asstNum. An inactive asset is named as the reason before the missing year parameters are.
  if (fixed_assets_ && fixed_assets_->GetStatusID() != kxAssetActive) {
    throw KXDocumentRefusal(
        kxmsg::kLineAssetInactive,
        DocumentMessage(kxmsg::kLineAssetInactive, asstNum, GetCurrentIndex() + 1));
  }
  throw KXDocumentRefusal(
      kxmsg::kAssetHasNoYearParameters,
      DocumentMessage(kxmsg::kAssetHasNoYearParameters, asstNum, fisYear, fisYear));
}

void CKXDocument_Lines::RaiseFailedLookup(HRESULT found) const {
  // A result such as 1 means not found and is no failing code, so it would make a meaningless
  // exception; it becomes E_FAIL. A real failure keeps its code and gets the company's last error
  // text.
  if (!FAILED(found)) throw _com_error(E_FAIL);
  throw _com_error(found, company_->LastErrorText());
}

HRESULT CKXDocument_Lines::AssetExists(const std::string& asstNum) {
  // 1 stands for not found. It passes a FAILED test, so callers compare with S_OK.
  if (!fixed_assets_) return 1;
  return fixed_assets_->Goto(asstNum);
}

HRESULT CKXDocument_Lines::GotoAsset(const std::string& asstNum, const CLogScope& scope) {
  const HRESULT loaded = AssetExists(asstNum);
  if (loaded != S_OK) scope.LogError("Asset with num='%s' does not exist.\n", asstNum);
  return loaded;
}

// An asset that cannot be loaded answers false, here and in the next three checks. False from
// IsAssetRetired therefore does not prove that the asset is still held.
bool CKXDocument_Lines::IsAssetActive() {
  return LoadCurrentAsset() && fixed_assets_->GetStatusID() == 3;
}

bool CKXDocument_Lines::IsAssetRetired() {
  return LoadCurrentAsset() && fixed_assets_->isRetired();
}

bool CKXDocument_Lines::HasAcquisitionPosting() {
  return LoadCurrentAsset() && fixed_assets_->hasPostings();
}

bool CKXDocument_Lines::IsBeforeAcquisitionDate(const CNQDateTime& date) {
  if (!LoadCurrentAsset()) return false;
  const CNQDateTime first = fixed_assets_->GetFirstValueDate();
  // A date equal to the first value date is not before it. An asset without a valid first value
  // date yields false.
  return first.IsValid() && !first.IsNull() && first > date;
}

// Returns 1 when asset and document agree, 2 for a low-value asset in an ordinary document, 3 for
// an ordinary asset in a low-value document, and 4 when the asset cannot be loaded or read.
int CKXDocument_Lines::CheckLowValueAsset(bool lowValueDocument) {
  if (!LoadCurrentAsset()) return 4;
  try {
    const bool lowValueAsset = fixed_assets_->getIsGWG();
    if (lowValueAsset == lowValueDocument) return 1;
    return lowValueAsset ? 2 : 3;
  } catch (...) {
    return 4;
  }
}

bool CKXDocument_Lines::HoldsAsset(const std::string& asstNum, bool skipCurrent) const {
  for (int i = 0; i < GetLineCount(); ++i) {
    // Lets a caller ask whether another line holds the asset while the current line already
    // carries its number.
    if (skipCurrent && i == current_index_) continue;
    if (lines_[i]->IsFixedAssetLine() && lines_[i]->GetCode() == asstNum) return true;
  }
  return false;
}

// Marks repeats only: for lines A, B, A it is true for index 2 alone, so work done once per asset
// can skip just the lines this returns true for.
bool CKXDocument_Lines::IsAssetOnEarlierLine(int index) const {
  const CKXDocument_Line& line = *lines_[index];
  if (!line.IsFixedAssetLine() || line.GetCode().empty()) return false;
  for (int i = 0; i < index; ++i) {
    if (lines_[i]->IsFixedAssetLine() && lines_[i]->GetCode() == line.GetCode()) return true;
  }
  return false;
}

// Returns 0 when there are no later postings, otherwise the worst rating found: ratings 1, 2, 1
// give 2, and a 3 ends the search at once. The list stays in later_postings_, where
// FoundLaterPostings and ValueForecast look for it.
int CKXDocument_Lines::CheckLaterPostings(const CNQDateTime& date) {
  // Dropped before the new list is read, so that if the read throws, no list of a former line is
  // left behind.
  later_postings_.reset();
  later_postings_ =
      std::make_unique<CKXTransactionLineItems>(company_, current_line_->GetCode(), date);
  if (later_postings_->GetCount() == 0) return 0;
  int worst = 1;
  CKXTransactionLineItemCntr item;
  for (HRESULT moved = later_postings_->First(); moved == S_OK && !later_postings_->EoF();
       moved = later_postings_->Next()) {
    later_postings_->GetData(item);
    const int rating = GetPostingCompatibility(item);
    if (rating == 3) return 3;
    if (rating == 2) worst = 2;
  }
  return worst;
}

bool CKXDocument_Lines::FoundLaterPostings() const {
  return later_postings_ && later_postings_->GetCount() > 0;
}

// The first entry is the reference date of the period that contains the date; those of later
// periods in the same fiscal year follow. With twelve monthly periods, a date in the third gives
// ten entries. A date without a period throws, so the result is never empty.
std::vector<CNQDateTime> CKXDocument_Lines::PeriodEndsFrom(const CNQDateTime& date) const {
  CLogBase<CReturnValue<void>> scope("CKXDocument_Lines::PeriodEndsFrom", GetLogContext(), false);
  const HmxUtilities::CboFisYear hostYear(company_, date);
  HmxUtilities::CboOFPR period;
  if (!hostYear.GetPeriodByNum(hostYear.GetPeriodNumByDate(date), period)) {
    scope.LogError("GetPeriodByNum in CboFisYear failed\n");
    throw _com_error(1);
  }
  std::vector<CNQDateTime> ends{period.GetTRefDate()};
  for (int i = 0; i < hostYear.GetPeriodCount(); ++i) {
    HmxUtilities::CboOFPR later;
    if (hostYear.GetPeriodAt(i, later) && later.GetTRefDate() > period.GetTRefDate()) {
      ends.push_back(later.GetTRefDate());
    }
  }
  return ends;
}

bool CKXDocument_Lines::LaterValuesHold(long area, const std::string& fisYear,
                                        const CNQCurrency& apc, const CNQCurrency& quantity,
                                        const std::vector<CNQDateTime>& dates) {
  for (const CNQDateTime& date : dates) {
    // The -1 marks a value not filled in. If the service reports no failure but leaves it, even an
    // amount of zero exceeds it and the check refuses.
    CNQCurrency heldAPC = -1;
    CNQCurrency limit = -1;
    CNQCurrency heldQuantity = -1;
    const HRESULT values = services_->GetAssetValuesAtDate(
        company_, current_line_->GetCode(), area, fisYear, date, heldAPC, limit, heldQuantity);
    // A date whose values cannot be read is skipped and does not count against the posting.
    if (FAILED(values)) continue;
    // Amount and quantity must each be covered at every date read: taking 500 where 400 is held
    // fails, while taking exactly 400 passes.
    if (apc > heldAPC || quantity > heldQuantity) return false;
  }
  return true;
}

bool CKXDocument_Lines::HasLaterEnteredPostings(const CNQDateTime& date,
                                                const std::string& rowCode) {
  CKXTransactionLineItems items(company_, current_line_->GetCode(), date, rowCode, true);
  return items.GetCount() > 0;
}

bool CKXDocument_Lines::HasPostingsAfter(const std::string& asstNum, const CNQDateTime& date,
                                         const std::string& rowCode) {
  // Either list is enough. The second, narrowed by the row code, is read only when the first is
  // empty.
  return CKXTransactionLineItems(company_, asstNum, date).GetCount() > 0 ||
         CKXTransactionLineItems(company_, asstNum, date, rowCode, true).GetCount() > 0;
}

// Stops at the first line whose update does not return S_OK and passes that result on. Updates
// already made for earlier lines are not undone here.
HRESULT CKXDocument_Lines::UpdateDepreciation(const HmxUtilities::CboFisYear& fiscalYear) {
  if (fixed_assets_) fixed_assets_->Refresh();
  HRESULT result = S_OK;
  for (const auto& line : lines_) {
    if (line->GetCode().empty() || LineTargetFromCode(line->GetItemType()) != 1) continue;
    result = services_->UpdateDepr(*fixed_assets_, line->GetCode(), fiscalYear);
    if (result != S_OK) break;
  }
  return result;
}

// Does nothing for a line without later postings. Otherwise CheckLaterPostings must have run
// before, or the result is E_FAIL. The forecast runs from the given item to the last later posting
// of the same asset.
HRESULT CKXDocument_Lines::ValueForecast(const CKXTransactionLineItemCntr& lineItem) {
  if (!current_line_->HasLaterPostings()) return S_OK;
  if (!later_postings_) return E_FAIL;
  // The later postings of this line's asset: the last check may have been made for another line.
  later_postings_ = std::make_unique<CKXTransactionLineItems>(company_, current_line_->GetCode(),
                                                              lineItem.GetPostDate());
  if (later_postings_->GetCount() == 0) return S_OK;
  const HRESULT moved = later_postings_->Last();
  if (moved != S_OK) return moved;
  CKXTransactionLineItemCntr last;
  later_postings_->GetData(last);
  return services_->ValueForecast(*fixed_assets_, lineItem, last);
}

// Judges the values as stored, so the document's own postings count only once they have been
// written. On the first asset that fails, it fills message id and text and returns 1; both outputs
// stay untouched when all assets hold.
HRESULT CKXDocument_Lines::CheckStoredBookValues(const CNQDateTime& documentDate,
                                                 long& messageId, std::string& messageText) {
  CLogBase<CReturnValue<long>> scope("CKXDocument_Lines::CheckStoredBookValues", GetLogContext(),
                                     false, S_OK);
  const int current = GetCurrentIndex();
  std::set<std::string> checked;
  HRESULT result = S_OK;
  for (int i = 0; i < GetLineCount() && result == S_OK; ++i) {
    SelectLine(i);
    const std::string asset = GetCode();
    if (asset.empty() || LineTargetFromCode(GetItemType()) != 1) continue;
    // An asset on several lines is judged once, with the start date that its first line yields.
    if (!checked.insert(asset).second) continue;
    const std::optional<KXStoredCheck> check = StoredCheckOf(documentDate);
    if (!check || BookValuesHold(asset, check->from, check->withOwnYear)) continue;
    messageId = kxmsg::kValueWouldDropBelowZero;
    messageText = DocumentMessage(kxmsg::kValueWouldDropBelowZero, asset);
    scope.LogError("Error during transactiont: %s\n", messageText);
    result = 1;
  }
  SelectLine(current);
  return scope.SetReturnValue(result);
}

// Looks at the year ends that a change at this date can affect: the date's own year if asked for,
// and each year with a later posting. If an area's book value at one of these ends is below zero,
// the result is false.
bool CKXDocument_Lines::BookValuesHold(const std::string& asset, const CNQDateTime& date,
                                       bool withOwnYear) {
  // Step 1: the years to judge, each with its end.
  std::map<std::string, CNQDateTime> yearEnds;
  const auto addYear = [&](const std::string& fisYear, const CNQDateTime& day) {
    // The end is looked up once per year, from the first day seen in it. Ten postings in one year
    // cost one lookup.
    if (!yearEnds.contains(fisYear)) {
      yearEnds[fisYear] = HmxUtilities::CboFisYear(company_, day).GetEndDate();
    }
  };
  if (withOwnYear) {
    const HmxUtilities::CboFisYear own(company_, date);
    addYear(own.GetCategory(), date);
  }
  CKXTransactionLineItems later(company_, asset, date);
  CKXTransactionLineItemCntr item;
  for (HRESULT moved = later.First(); moved == S_OK && !later.EoF(); moved = later.Next()) {
    later.GetData(item);
    addYear(item.GetFisYear(), item.GetPostDate());
  }
  // Step 2: the book value of each area at each year's end, as stored now.
  CKXBoFixedAssets& assets = *fixed_assets_;
  if (assets.Goto(asset) != S_OK) return true;
  // The asset object is shared and its year decides which parameters it returns, so the year is
  // remembered here and put back after the loop.
  const std::string fisYear = assets.GetFisYear();
  bool holds = true;
  for (const auto& [year, end] : yearEnds) {
    assets.SetFisYear(year);
    // Once an area has failed, holds stops this loop for the remaining years too, so a later good
    // value cannot overwrite the result.
    for (long index = 0; holds && index < assets.getParamsCount(); ++index) {
      CKXFixedAssetsCntrParamsEx params;
      if (!assets.getParamsByIndex(index, params)) continue;
      // A new calculator reads the stored items and plan.
      CKXFixedAssetCalculatorExtended values(company_, asset);
      if (values.computeAssetValue(year, params.GetDprArID(), end, end, CNQDateTime(),
                                   CNQDateTime()) != S_OK) {
        continue;
      }
      // Exactly zero still holds, as for a fully depreciated asset; -0.01 does not.
      holds = values.GetNBVEndOfYear() >= CNQCurrency();
    }
  }
  assets.SetFisYear(fisYear);
  return holds;
}

std::unique_ptr<CKXFixedAssetCalculatorExtended> CKXDocument_Lines::NewValuesCalculator(
    const std::string& asset) const {
  auto calculator = std::make_unique<CKXFixedAssetCalculatorExtended>(company_, asset);
  calculator->SetPlanUpTo(KXPlanOfPostingsUpTo(
      company_, application_, services_->CalculatorSettings(company_, application_)));
  return calculator;
}

HRESULT CKXDocument_Lines::ValueForecastToYearEnd(const CKXTransactionLineItemCntr& lineItem) {
  if (current_line_->HasLaterPostings()) return ValueForecast(lineItem);
  // Without later postings there is no later end point, so the item itself serves as both start
  // and end.
  return services_->ValueForecast(*fixed_assets_, lineItem, lineItem);
}

// Sets or clears the canceled flag on the document's stored rows and on its transaction line
// items; master data is updated only when canceling. The stored rows must have been loaded before.
// A failure partway returns E_FAIL, and rows already written are not undone here.
HRESULT CKXDocument_Lines::Cancel(bool cancel) {
  CLogBase<CReturnValue<long>> scope("CKXDocument_Lines::Cancel", GetLogContext(), false, S_OK);
  CKXDocumentLinePCol* collection = GetLinePCol();
  if (!collection) {
    scope.LogError("Document lines are not loaded, collection pointer is null");
    return scope.SetReturnValue(E_FAIL);
  }
  try {
    CKXDocumentLineCntr& row = *GetLineCntr();
    // First() fills the shared row, so the document number can be read only after it.
    collection->First(row);
    const std::string docNum = row.GetDocNum();
    const long count = collection->GetRecordCount();
    for (long i = 0; i < count; ++i) {
      // Row and line are matched by position, which works because LoadStoredLines makes one line
      // per stored row in the same order.
      SelectLine(static_cast<int>(i));
      row.SetCanceled(cancel);
      collection->Update(row);
      if (cancel) {
        const HRESULT updated = UpdateMasterDataAfterCancel(row.GetAccount());
        if (updated != S_OK) {
          scope.LogError("Error during update of master data for %s", row.GetAccount());
          // Caught by the general handler below, so the caller sees E_FAIL and not this code.
          throw _com_error(updated);
        }
      }
      collection->Next(row);
    }
    CKXTransactionLineItemPCol items(company_, docNum, 0, false);
    CKXTransactionLineItemCntr item;
    for (HRESULT moved = items.First(item); moved == S_OK && !items.Eof();
         moved = items.Next(item)) {
      item.SetCanceled(cancel);
      items.Update(item);
    }
    collection->Refresh(row);
    return scope.SetReturnValue(S_OK);
  } catch (const Persistence::CNQPersistenceException& error) {
    LogPersistenceError(scope, error);
    scope.LogError("Exception during update document lines in database");
    return scope.SetReturnValue(E_FAIL);
  } catch (...) {
    scope.LogError("Exception during update document lines in database");
    return scope.SetReturnValue(E_FAIL);
  }
}

// Keeps at most one line without a code: if there is one already, the line passed in is discarded
// and 0 returned. Adding to an empty list returns 0 as well, since that is the new line's index.
int CKXDocument_Lines::AddEmptyLine(std::unique_ptr<CKXDocument_Line> line) {
  for (const auto& other : lines_) {
    if (other->GetCode().empty()) return 0;
  }
  // The currency is taken over before AppendLine, which makes the new line the current one.
  line->SetCurrency(current_line_ ? current_line_->GetCurrency() : local_currency_);
  AppendLine(std::move(line));
  return current_index_;
}

void CKXDocument_Lines::LoadStoredLines(
    const std::string& docNum, const std::function<std::unique_ptr<CKXDocument_Line>()>& makeLine,
    const std::function<void(const CKXDocumentLineCntr&)>& fill) {
  // Lives until the method ends, so it covers the whole walk and is also released when fill
  // throws.
  const LoadingStoredLines loading(*this);
  SetLinePCol(std::make_unique<CKXDocumentLinePCol>(company_, docNum));
  RemoveAllLines();
  CKXDocumentLineCntr& row = *GetLineCntr();
  row.Clear();
  for (HRESULT moved = First(); moved == S_OK && !EoF(); moved = Next()) {
    // A copy, because the container is shared and code called from fill may overwrite it.
    const CKXDocumentLineCntr stored = row;
    // Each stored row gets a line of its own, also when its asset no longer exists.
    std::unique_ptr<CKXDocument_Line> line = makeLine();
    line->SetCurrency(local_currency_);
    line->SetItemType(LineTargetToCode(stored.GetPosTyp()));
    // The line must be current before fill runs, since methods such as FillLine write through the
    // current line.
    AppendLine(std::move(line));
    fill(stored);
  }
}

HRESULT CKXDocument_Lines::ComputeLineTax(const std::string& taxCode) {
  CKXDocument_Line& line = *GetCurrentLine();
  // The code is kept even if the calculation fails; the line then still shows its former tax
  // amount, and the failure is returned.
  line.SetTaxCode(taxCode);
  if (!GetTaxCodes()) return S_OK;
  const HRESULT result = GetTaxCodes()->CalculateSalTaxLineValues(
      taxCode, line.GetPrice(), line.GetTaxLines(), GetPostingDate());
  if (result == S_OK) {
    CNQCurrency tax;
    line.CalculateTaxAmounts(tax);
    line.SetTaxAmount(tax);
  }
  return result;
}

void CKXDocument_Lines::LogLineCodes(const char* scopeName) {
  CLogBase<CReturnValue<void>> scope(scopeName, GetLogContext(), false);
  const int current = current_index_;
  scope.LogDbg0("--- Document Lines ---.\n");
  scope.LogDbg0("Lines Count: %d\n", GetLineCount());
  for (const auto& line : lines_) {
    scope.LogDbg0("Code: '%s' Name: '%s' \n", line->GetCode(), line->GetName());
  }
  scope.LogDbg0("----------------------.\n");
  SelectLine(current);
}

bool CKXDocument_Lines::GLAccountExists(const std::string& account) const {
  if (account.empty()) return false;
  auto accounts =
      company_->GetBusinessObjectAs<QELtvbsCOM::IChartOfAccounts>(QELtvbsCOM::oChartOfAccounts);
  return accounts && accounts->GetByKey(account);
}

// The callback returns the asset that stands in the way for a stored row, or an empty string when
// there is none. The first one found refuses. Rows are read through a collection and container of
// their own, so the loaded lines are not disturbed.
HRESULT CKXDocument_Lines::RefuseReinstatementFor(
    const std::string& docNum,
    const std::function<std::string(const CKXDocumentLineCntr&)>& changedAsset) const {
  CKXDocumentLinePCol rows(company_, docNum);
  CKXDocumentLineCntr row;
  for (HRESULT moved = rows.First(row); moved == S_OK && !rows.Eof(); moved = rows.Next(row)) {
    const std::string asset = changedAsset(row);
    if (!asset.empty())
      return RefuseLine(kxmsg::kCancellationChangedAsset,
                        DocumentMessage(kxmsg::kCancellationChangedAsset, docNum, asset));
  }
  return S_OK;
}

// Shows the text and returns 1, which lets a check refuse and report in a single return statement.
HRESULT CKXDocument_Lines::RefuseLine(long id, const std::string& text) const {
  services_->StatusBarErrorText(application_, id, text);
  return 1;
}

// With this empty list and a 0 from OtherTypedValueRefusal, RefuseUntypeableValues has only the
// tax code left to judge.
std::vector<KXTypedLineValue> CKXDocument_Lines::TypedValues() const { return {}; }

long CKXDocument_Lines::OtherTypedValueRefusal(std::string&) { return 0; }

HRESULT CKXDocument_Lines::RetakeAccounts(bool& changed) {
  changed = false;
  const int current = GetCurrentIndex();
  // Has to come before the loop, so that TakeLineAccounts works with the classes as they are now.
  account_determination_->ReadClassesAgain();
  HRESULT result = S_OK;
  for (int i = 0; i < GetLineCount() && result == S_OK; ++i) {
    if (GetLines()[i]->GetCode().empty()) continue;
    SelectLine(i);
    // The accounts are kept from before TakeLineAccounts replaces them; comparing the two lists
    // tells whether anything changed. A line that has taken no accounts is skipped.
    const std::vector<std::string> before = LineAccounts();
    if (before.empty()) continue;
    if (fixed_assets_->Goto(GetCode()) != S_OK || TakeLineAccounts() != S_OK) {
      result = 1;
    } else if (LineAccounts() != before) {
      changed = true;
    }
  }
  if (current >= 0) SelectLine(current);
  return result;
}

// Checks each line with a code in a fixed order: typed amounts, tax code, then other typed values.
// Only the first refusal is shown, and the line selected before is selected again at the end.
HRESULT CKXDocument_Lines::RefuseUntypeableValues() {
  const int current = GetCurrentIndex();
  HRESULT result = S_OK;
  for (int i = 0; i < GetLineCount() && result == S_OK; ++i) {
    if (GetLines()[i]->GetCode().empty()) continue;
    SelectLine(i);
    for (const KXTypedLineValue& typed : TypedValues()) {
      const long id = KXTypedAmountRefusal(typed.value, typed.negative);
      if (id == 0) continue;
      result = RefuseLine(id, KXTypedAmountRefusalText(id, DocumentMessage(typed.caption), company_));
      break;
    }
    std::string text;
    // The break above leaves only the inner loop. Without this test the tax code check would go on
    // and could show a second message over the first.
    if (result != S_OK) break;
    const std::string& taxCode = GetCurrentLine()->GetTaxCode();
    if (const long id = KXTaxCodeRefusal(GetTaxCodes(), taxCode); id != 0) {
      result = RefuseLine(id, KXTaxCodeRefusalText(id, taxCode, i + 1));
      break;
    }
    if (const long id = OtherTypedValueRefusal(text); id != 0) result = RefuseLine(id, text);
  }
  if (current >= 0) SelectLine(current);
  return result;
}

// A lookup that fails outright throws. One that merely finds nothing is refused with 1, and the
// name filled in by the lookup picks the message: empty means the area is not in the class,
// otherwise the class names a determination that is missing.
HRESULT CKXDocument_Lines::FindClassAccounts(CKXAccountDetermination& determinations,
                                             const std::string& classCode, long area,
                                             KXCDTN_Array& row) const {
  std::string named;
  const HRESULT found =
      determinations.FindByAssetClass(classCode, static_cast<int>(area), row, &named);
  if (found == S_OK) return S_OK;
  if (FAILED(found)) RaiseFailedLookup(found);
  const long id = named.empty() ? kxmsg::kAreaNotInClass : kxmsg::kDeterminationMissing;
  const std::string text = named.empty() ? DocumentMessage(id, area, classCode)
                                         : DocumentMessage(id, named, classCode);
  RefuseLine(id, text);
  // While stored lines are loading, the refusal is also thrown, so the load does not go on with a
  // line that has no accounts.
  if (loading_stored_) throw _com_error(E_FAIL, text);
  return 1;
}

HRESULT CKXDocument_Lines::RefuseMissingDeprType() const {
  // A stored document can still be loaded when one of its depreciation types is missing.
  if (loading_stored_) return S_OK;
  const auto types = KXDeprTypesToCheck(company_);
  const auto missing = KXMissingDeprTypeOfAsset(*fixed_assets_, *types);
  if (!missing) return S_OK;
  return RefuseLine(kxmsg::kAssetDeprTypeMissing,
                    DocumentMessage(kxmsg::kAssetDeprTypeMissing, missing->type, missing->area,
                                    fixed_assets_->GetAsstNum()));
}

// The caller has already found the account unusable; this only picks the message and always
// returns 1. A determination with an empty or all-blank account leads to the text naming the
// field, any other case to the text saying the account does not exist.
HRESULT CKXDocument_Lines::RefuseMissingAccount(const std::string& account,
                                                const std::string& acctDetn, long field,
                                                int n) const {
  // A determination stores a field without account as a blank; a line that took no
  // determination (no receiving asset yet) has no field to name.
  if (!acctDetn.empty() && account.find_first_not_of(' ') == std::string::npos) {
    return RefuseLine(
        kxmsg::kDeterminationHasNoAccount,
        DocumentMessage(kxmsg::kDeterminationHasNoAccount, acctDetn, DocumentMessage(field), n));
  }
  return RefuseLine(
      kxmsg::kDeterminationAccountDoesNotExist,
      DocumentMessage(kxmsg::kDeterminationAccountDoesNotExist, account, acctDetn, n));
}
