/*
 * Turns chosen assets into the lines of a retirement document and checks and values those lines
 * before posting. Choosing an asset fills the current line with its class accounts and with the
 * settings of the G/L depreciation area. Validation then walks the lines in order: checks first,
 * next the asset's values at a retirement date derived from the document date, last the share of a
 * partial retirement. Line methods work on the selected line, so a line must be added or selected
 * first. The fixed assets object, the depreciation type and area tables and the cached calculator
 * are shared between calls, and a lookup moves them to another record.
 */
#include "addon/documents/retirement_lines.h"

#include "addon/assets/asset_documents.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/assets/transaction_line_items.h"
#include "addon/base/common.h"
#include "addon/base/messages.h"
#include "addon/config/account_determination.h"
#include "addon/config/asset_mode.h"
#include "addon/config/depr_types.h"
#include "addon/config/depreciation_areas.h"
#include "addon/config/period_control.h"
#include "addon/depreciation/asset_values.h"
#include "addon/documents/document_messages.h"
#include "addon/documents/posting_compatibility.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "addon/hostdata/segmented_accounts.h"
#include "framework/languages.h"
#include "host/data/accounts.h"
#include "host/data/company.h"
#include "host/data/items.h"
#include "host/ui/application.h"
#include "platform/com_error.h"

namespace {

// Compared with the type's GetDpMethID in ValidateSpecialAccount: a type with this method must
// have an existing special depreciation account, while other types may go without one.
constexpr int kSpecialDeprMethod = 6;
// The captions of the determination's fields a retirement posts to beside the balance account.
constexpr long kFieldOrdinaryAccumulated = 1015, kFieldUnplannedAccumulated = 1021,
               kFieldSalesRevenueNet = 1024, kFieldLossNet = 1027, kFieldProfitNet = 1030,
               kFieldLossGross = 1042, kFieldProfitGross = 1045;

// Without an application the language falls back to English, so the area and type tables can be
// built with no user interface present.
CKXLanguage LanguageOf(const std::shared_ptr<QELtvuiCOM::IApplication>& application) {
  return CKXLanguage(
      nq::IsoFromHostLanguage(application ? application->Language() : nq::kLanguageEnglish));
}

// Which account determination field each account copy comes from.
constexpr KXCDTN_Field kAccountSources[kxRetAccountCount] = {
    kxCdtnAcBalanc, kxCdtnAcSaRevN, kxCdtnAcReRevN, kxCdtnAcReExpN, kxCdtnAcReNBVe, kxCdtnAcReNBVr,
    kxCdtnAcOrdAcc, kxCdtnAcUnpAcc, kxCdtnAcSpAcc,  kxCdtnAcOrd,    kxCdtnAcUnp,    kxCdtnAcSp};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The line

CKXRetirement_Line::CKXRetirement_Line(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                       const std::shared_ptr<QELtvuiCOM::IApplication>& application)
    : CKXDocument_Line(company, application) {
  Clear();
}

CKXRetirement_Line::~CKXRetirement_Line() = default;

// The constructor calls this too, so these values are the starting state of a new line: a whole
// retirement, direct depreciation on, net method off. They hold until TakeAreaSettings writes the
// area's own flags and Calculate the asset's values.
void CKXRetirement_Line::Clear() {
  CKXDocument_Line::Clear();
  acc_code_.clear();
  acc_name_.clear();
  for (int i = kxRetAcBalanc; i <= kxRetAcSpAcc; ++i) accounts_[i].clear();
  partial_ = false;
  direct_depr_ = true;
  net_method_ = false;
  retired_apc_ = gain_loss_ = local_price_ = partial_percent_ = reversal_percent_ = CNQCurrency();
  SetValues(0, 0, 0, 0, 0, 0);
  share_ = KXAssetShare();
  retirement_date_ = CNQDateTime();
  ClearTaxLines();
}

void CKXRetirement_Line::SetValues(const CNQCurrency& apc, const CNQCurrency& nbv,
                                   const CNQCurrency& quantity, const CNQCurrency& ordinary,
                                   const CNQCurrency& unplanned, const CNQCurrency& special) {
  apc_ = apc;
  nbv_ = nbv;
  asset_quantity_ = quantity;
  ord_depr_ = ordinary;
  unp_depr_ = unplanned;
  spec_depr_ = special;
}

// Works from the share and percentage that CalculatePartialRetirement leaves on the line. That
// must have succeeded first, because it zeroes both at its start and a refusal leaves them at
// zero.
KXAssetPartValues CKXRetirement_Line::SharesOf(const CNQCurrency& apc, const CNQCurrency& ordinary,
                                               const CNQCurrency& unplanned,
                                               const CNQCurrency& special) const {
  return share_.ValuesOfPart(apc, ordinary, unplanned, special, partial_percent_);
}

// ---------------------------------------------------------------------------------------------
// The lines

CKXRetirement_Lines::CKXRetirement_Lines(
    const std::shared_ptr<QELtvuiCOM::IApplication>& application,
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, CKXBoFixedAssets* fixedAssets)
    : CKXDocument_Lines(company, application, fixedAssets),
      depr_areas_(std::make_unique<CKXDeprAreas>(company, LanguageOf(application),
                                                 CKXCountry(company->Country()), false)),
      depr_types_(std::make_unique<CKXDeprTypes>(company, LanguageOf(application),
                                                 CKXCountry(company->Country()))) {}

// The lines are removed while the area and type tables and the calculator still exist; C++
// destroys those members after this body has run.
CKXRetirement_Lines::~CKXRetirement_Lines() { RemoveAllLines(); }

// The unchecked cast holds because Add appends lines of this type. A line of another type, or a
// call with no current line, would be undefined behaviour here.
CKXRetirement_Line& CKXRetirement_Lines::CurrentRetLine() const {
  return static_cast<CKXRetirement_Line&>(*GetCurrentLine());
}

// The index counts from zero and is not range-checked, so the caller keeps it below the line
// count.
CKXRetirement_Line& CKXRetirement_Lines::RetLine(int index) const {
  return static_cast<CKXRetirement_Line&>(*GetLines()[static_cast<std::size_t>(index)]);
}

// Shows the message at once and counts it, in contrast to Refuse, which stores the message for a
// caller to show later.
void CKXRetirement_Lines::ShowError(long id, const std::string& text) {
  ++shown_errors_;
  GetServices()->StatusBarErrorText(GetApplication(), id, text);
}

// An empty account is missing without a lookup. A chart of accounts object that cannot be obtained
// gives the same answer as an unknown account: false.
bool CKXRetirement_Lines::AccountExists(const std::string& account) const {
  if (account.empty()) return false;
  auto accounts =
      Company()->GetBusinessObjectAs<QELtvbsCOM::IChartOfAccounts>(QELtvbsCOM::oChartOfAccounts);
  return accounts && accounts->GetByKey(account);
}

// Accounts, retirement method, depreciation type and values of a line are all read for this one
// area, so they fit together.
long CKXRetirement_Lines::GLArea() const { return GetServices()->GetDprAreaIDForGL(Company()); }

// Returns the index of the new line, or -1 while some line still has no asset code. A document
// therefore holds at most one line waiting for its asset when lines are added here.
int CKXRetirement_Lines::Add() {
  CLogBase<CReturnValue<long>> scope("CKXRetirement_Lines::Add", GetLogContext(), false, -1);
  for (const auto& line : GetLines()) {
    if (line->GetCode().empty()) return scope.SetReturnValue(-1);
  }
  // Dropping the calculator makes the next calculation read the asset's values again.
  calculator_.reset();
  // Has to be read before AppendLine, since the calls after it treat the appended line as the
  // current one. The new line takes over the currency of the line selected until now, or the local
  // currency if there is none.
  const std::string currency =
      GetCurrentLine() ? GetCurrentLine()->GetCurrency() : GetLocalCurrency();
  AppendLine(std::make_unique<CKXRetirement_Line>(Company(), GetApplication()));
  GetCurrentLine()->SetCurrency(currency);
  GetCurrentLine()->SetItemType(kxItemTypeAsset);
  return scope.SetReturnValue(GetCurrentIndex());
}

// ---------------------------------------------------------------------------------------------
// Editing a line

HRESULT CKXRetirement_Lines::FindAssetClassAccounts(long area, KXCDTN_Array& row) {
  // The caller must have loaded the asset into this shared object: the item code that selects the
  // class comes from it, not from the current line.
  CKXBoFixedAssets& assets = *GetFixedAsset();
  auto items = Company()->GetBusinessObjectAs<QELtvbsCOM::IItems>(QELtvbsCOM::oItems);
  // An item that cannot be read does not stop the search, which then goes on with the item code
  // stored on the asset.
  const bool itemFound = items && items->GetByKey(assets.GetItemCode());
  return FindClassAccounts(Determinations(), itemFound ? items->ItemCode : assets.GetItemCode(),
                           area, row);
}

// Leaves out the revenue account, so that TakeLineAccounts can refresh the rest without touching
// it; TakeCode sets it separately.
void CKXRetirement_Lines::SetClassAccounts(CKXRetirement_Line& line, const KXCDTN_Array& row) {
  line.SetAcctDetn(row.GetAcctDetn());
  line.SetAccount(row.GetAcClrAcq());
  // The index serves both as the KXRetirementAccount value and as the position in kAccountSources,
  // so the two orders must stay equal. Position 0, for instance, is filled from kxCdtnAcBalanc. An
  // account inserted in one of them alone would shift the accounts behind it to wrong fields.
  for (int i = 0; i < kxRetAccountCount; ++i) {
    line.SetAcc(static_cast<KXRetirementAccount>(i), row.Get(kAccountSources[i]));
  }
}

// Lists exactly the fields SetClassAccounts writes, in the same order, so lists taken before and
// after it can be compared position by position. A field added there belongs here as well.
std::vector<std::string> CKXRetirement_Lines::LineAccounts() const {
  const CKXRetirement_Line& line = CurrentRetLine();
  std::vector<std::string> all{line.GetAcctDetn(), line.GetAccount()};
  for (int i = 0; i < kxRetAccountCount; ++i) {
    all.push_back(line.GetAcc(static_cast<KXRetirementAccount>(i)));
  }
  return all;
}

// The revenue account stays as the line has it: the user may have chosen another.
HRESULT CKXRetirement_Lines::TakeLineAccounts() {
  KXCDTN_Array row;
  // Any result but S_OK becomes 1 and returns before the line is touched, so the line keeps its
  // present accounts.
  if (FindAssetClassAccounts(GLArea(), row) != S_OK) return 1;
  SetClassAccounts(CurrentRetLine(), row);
  return S_OK;
}

HRESULT CKXRetirement_Lines::TakeCode(const std::string& code) {
  CLogBase<CReturnValue<long>> scope("CKXRetirement_Lines::SetCode", GetLogContext(), false, S_OK);
  CKXRetirement_Line& line = CurrentRetLine();
  // An empty code takes the asset off the line. The result is 1 although nothing failed, so
  // callers can tell an emptied line from a filled one.
  if (code.empty()) {
    line.SetCode("");
    line.SetName("");
    line.SetAccount("");
    for (KXRetirementAccount which : {kxRetAcBalanc, kxRetAcSaRevN, kxRetAcReRevN, kxRetAcReExpN,
                                      kxRetAcReNBVe, kxRetAcReNBVr}) {
      line.SetAcc(which, "");
    }
    line.ClearTaxLines();
    line.SetGainLoss(0);
    return scope.SetReturnValue(1);
  }
  CKXBoFixedAssets& assets = *GetFixedAsset();
  const HRESULT loaded = GotoAsset(code, scope);
  if (loaded != S_OK) return scope.SetReturnValue(loaded);
  // Compares the number of the asset just loaded, not the text typed. ValidateLine looks for
  // duplicates again for the document as a whole.
  if (HoldsAsset(assets.GetAsstNum(), false)) {
    ShowError(kxmsg::kRetirementLineWithSameAsset,
              DocumentMessage(kxmsg::kRetirementLineWithSameAsset));
    return scope.SetReturnValue(1);
  }
  auto items = Company()->GetBusinessObjectAs<QELtvbsCOM::IItems>(QELtvbsCOM::oItems);
  const bool itemFound = items && items->GetByKey(assets.GetItemCode());
  const long area = GLArea();
  KXCDTN_Array row;
  if (FindAssetClassAccounts(area, row) != S_OK) return scope.SetReturnValue(1);
  if (RefuseMissingDeprType() != S_OK) return scope.SetReturnValue(1);
  // This is the first write to the line; the refusals above return before it. The number is taken
  // from the asset object and not from the typed code, so later comparisons use one spelling.
  line.SetCode(assets.GetAsstNum());
  line.SetName(assets.GetDesc());
  const HRESULT areaResult = TakeAreaSettings(line, area);
  if (areaResult != S_OK) return scope.SetReturnValue(areaResult);
  SetClassAccounts(line, row);
  // Choosing an asset overwrites the revenue account with the class default, whatever stood there
  // before.
  line.SetAccCode(row.Get(kxCdtnAcRevRe));
  CKXFixedAssetsCntrParamsEx params;
  assets.getParams(area, params);
  // FAILED is true for negative codes alone. A positive result, such as 1, therefore does not stop
  // here: the line is filled to the end and that result becomes the return value.
  const HRESULT typeFound = depr_types_->Goto(params.GetDprTypID());
  // The type's reversal percentage is part of the line: a type that cannot be read fails it.
  if (FAILED(typeFound)) {
    ShowError(kxmsg::kCompanyDatabaseNotReadOrWritten,
              DocumentMessage(kxmsg::kCompanyDatabaseNotReadOrWritten, Company()->LastErrorText()));
    return scope.SetReturnValue(typeFound);
  }
  line.SetReversalPercent(depr_types_->GetPerDpRev());
  auto accounts =
      Company()->GetBusinessObjectAs<QELtvbsCOM::IChartOfAccounts>(QELtvbsCOM::oChartOfAccounts);
  if (accounts && accounts->GetByKey(line.GetAccCode())) line.SetAccName(accounts->Name());
  // The item's sales tax group is the starting tax code, which a later SetTax can replace; without
  // an item the code starts empty.
  SetTax(itemFound ? items->SalesVatGroup : std::string());
  return scope.SetReturnValue(typeFound);
}

// The G/L area's retirement method and direct-depreciation flag; an unknown method is raised.
HRESULT CKXRetirement_Lines::TakeAreaSettings(CKXRetirement_Line& line, long area) {
  const HRESULT moved = depr_areas_->Goto(area);
  if (moved != S_OK) {
    ShowError(kxmsg::kLineParametersNeedArea,
              DocumentMessage(kxmsg::kLineParametersNeedArea, GetCurrentIndex() + 1));
    return moved;
  }
  CKXDeprAreasCntr row;
  depr_areas_->GetData(row);
  // No default is assumed for an unknown method, because this flag decides which profit and loss
  // accounts ValidateAccounts demands; a wrong guess would check the wrong set.
  if (row.GetRetMeth() == 2) {
    line.SetNetMethod(true);
  } else if (row.GetRetMeth() == 1) {
    line.SetNetMethod(false);
  } else {
    throw _com_error(E_FAIL);
  }
  // With this flag on, ValidateAccounts does not ask for the accumulated depreciation accounts.
  line.SetDirectDepr(row.GetDirectDp());
  return S_OK;
}

// An unknown account is still stored, with an empty name and S_OK as the result; ValidateAccounts
// is where it gets refused. An empty code clears account and name and returns 1.
HRESULT CKXRetirement_Lines::SetAccCode(const std::string& code) {
  CLogBase<CReturnValue<long>> scope("CKXRetirement_Lines::SetAccCode", GetLogContext(), false,
                                     S_OK);
  CKXRetirement_Line& line = CurrentRetLine();
  if (code.empty()) {
    line.SetAccCode("");
    line.SetAccName("");
    return scope.SetReturnValue(1);
  }
  std::string key = code;
  // A dash marks the formatted form of a segmented account, which must be turned into the key the
  // chart of accounts is searched by. The key is also what the line stores. In a company without
  // segmented accounts a dash is an ordinary character and the code stays as typed.
  if (code.find('-') != std::string::npos && Company()->SegmentedAccounts()) {
    key = HmxUtilities::GetAccountFormatCode(Company(), code);
  }
  auto accounts =
      Company()->GetBusinessObjectAs<QELtvbsCOM::IChartOfAccounts>(QELtvbsCOM::oChartOfAccounts);
  const bool found = accounts && accounts->GetByKey(key);
  line.SetAccCode(key);
  line.SetAccName(found ? accounts->Name() : std::string());
  return scope.SetReturnValue(S_OK);
}

HRESULT CKXRetirement_Lines::SetTax(const std::string& taxCode) { return ComputeLineTax(taxCode); }

void CKXRetirement_Lines::Log() { LogLineCodes("CKXRetirement_Lines::Log"); }

// Resets price, tax and revenue account on the lines when the document type is one of the two
// named; other types leave the lines alone. The setters' results are ignored on purpose:
// SetAccCode returns 1 for an empty code.
HRESULT CKXRetirement_Lines::OnChangeBPType(int, const std::string& documentType) {
  if (documentType != "SC" && documentType != "GS") return S_OK;
  // The setters below work on the current line, so the loop has to move the selection; the user's
  // own is kept here and put back afterwards.
  const int current = GetCurrentIndex();
  for (int i = 0; i < GetLineCount(); ++i) {
    SelectLine(i);
    SetPrice(0, true);
    SetTax("");
    SetAccCode("");
  }
  SelectLine(current);
  return S_OK;
}

HRESULT CKXRetirement_Lines::CheckReinstatement(const std::string& docNum) {
  return RefuseReinstatementFor(docNum, [](const CKXDocumentLineCntr& row) {
    const long type = row.GetTrnsID();
    // A sale or a scrapping yields the row's account value; a row of another transaction type
    // yields an empty string.
    const bool whole = type == kxTrnsRetirementSale || type == kxTrnsScrapping;
    return whole ? row.GetAccount() : std::string();
  });
}

// The rating depends on whether the current line is partial, so the line to be judged must be
// selected before the call.
int CKXRetirement_Lines::GetPostingCompatibility(const CKXTransactionLineItemCntr& lineItem) {
  return KXLaterPostingRating(kxDocRetirement, lineItem.GetTrnsID(), CurrentRetLine().IsPartial());
}

// ---------------------------------------------------------------------------------------------
// Validation

// Without the low-value flag the German low-value and already-retired checks do not run.
HRESULT CKXRetirement_Lines::Validate(const CNQDateTime& documentDate, bool skipRevenue,
                                      const std::string& fisYear) {
  return ValidateAll(documentDate, skipRevenue, fisYear, false, false);
}

// ValidateLine reads the low-value flag inside its German checks alone, so for a company in
// another country this gives the same result as the overload without the flag.
HRESULT CKXRetirement_Lines::Validate(const CNQDateTime& documentDate, bool skipRevenue,
                                      const std::string& fisYear, bool lowValueDocument) {
  return ValidateAll(documentDate, skipRevenue, fisYear, lowValueDocument,
                     Company()->Country() == "DE");
}

// Failures are handled in two ways. A line that fails its checks ends the run at once with 1. A
// failed calculation or partial retirement is remembered while the loop goes on, so the lines
// after it still get their values and messages. The selection is left on the line reached last.
HRESULT CKXRetirement_Lines::ValidateAll(const CNQDateTime& documentDate, bool skipRevenue,
                                         const std::string& fisYear, bool lowValueDocument,
                                         bool german) {
  CLogBase<CReturnValue<long>> scope("CKXRetirement_Lines::Validate", GetLogContext(), false, S_OK);
  // The asset checks read the parameters of the document's year; the values are read anew.
  GetFixedAsset()->SetFisYear(fisYear);
  calculator_.reset();
  HRESULT pending = S_OK;
  for (int i = 0; i < GetLineCount(); ++i) {
    SelectLine(i);
    // A line still waiting for its asset is passed over, not refused.
    if (GetCode().empty()) continue;
    if (ValidateLine(i, documentDate, skipRevenue, lowValueDocument, german) != S_OK) {
      return scope.SetReturnValue(1);
    }
    HRESULT result = Calculate(documentDate, fisYear);
    // The first failure is the one returned: if the second line gives 1 and the fourth another
    // code, the result is 1.
    if (result != S_OK && pending == S_OK) pending = result;
    CKXRetirement_Line& line = CurrentRetLine();
    if (line.IsPartial()) {
      // Both are copies that the calculation may change. The one the user typed drives the other.
      CNQCurrency quantity = line.GetQuantity();
      CNQCurrency retiredAPC = line.GetRetiredAPC();
      result = CalculatePartialRetirement(quantity, retiredAPC);
      // Written back after a refusal too, because the calculation may have set the quantity to
      // zero before refusing.
      line.SetQuantity(quantity);
      line.SetRetiredAPC(retiredAPC);
      // The line's checks looked for later postings; those must still hold what it retires.
      if (result == S_OK && FoundLaterPostings() &&
          !LaterValuesHold(GLArea(), fisYear, retiredAPC, quantity, PeriodEndsFrom(documentDate))) {
        result = Refuse(kxmsg::kValueWouldDropBelowZero,
                        DocumentMessage(kxmsg::kValueWouldDropBelowZero, line.GetCode()));
      }
      // The part takes its share of the depreciation at the retirement date: more than its
      // cost (a plan whose slice holds a later acquisition) would retire a book value below
      // zero, which the entry cannot post.
      if (result == S_OK &&
          line.SharesOf(line.GetAPC(), line.GetOrdDepr(), line.GetUnpDepr(), line.GetSpecDepr())
                  .Depreciation() > retiredAPC) {
        // A part with a retired cost of 250 and a depreciation share of 260 would have a book
        // value of -10 and is refused. A share of exactly 250 leaves zero and passes.
        result = Refuse(kxmsg::kValueWouldDropBelowZero,
                        DocumentMessage(kxmsg::kValueWouldDropBelowZero, line.GetCode()));
      }
      if (result != S_OK) {
        if (pending == S_OK) pending = result;
        // The checks above run while the result is still S_OK, so the stored message is that of
        // the first one to fail, and a line shows one message here.
        ShowError(GetLastErrorNumber(), GetLastErrorMessage());
      }
    } else {
      // A whole retirement takes the full quantity that Calculate found and replaces whatever the
      // line held.
      line.SetQuantity(line.GetAssetQuantity());
    }
  }
  return scope.SetReturnValue(pending);
}

std::vector<KXTypedLineValue> CKXRetirement_Lines::TypedValues() const {
  return {{kxmsg::kRetirementNetPrice, GetPrice()},
          {kxmsg::kRetirementQuantity, GetQuantity()},
          {kxmsg::kRetirementAPC, GetRetiredAPC()}};
}

long CKXRetirement_Lines::OtherTypedValueRefusal(std::string& text) {
  // An id of 0 means there is nothing to refuse, and the text is then left untouched, so callers
  // must test the id and not the text.
  const long id = KXWholeLineValueRefusal(IsPartial(), GetRetiredAPC(), kxmsg::kNotForTotalRetirement);
  if (id != 0) text = DocumentMessage(id);
  return id;
}

// Steps 1 to 10 of one line: 0, or 1 after the failing check's message.
HRESULT CKXRetirement_Lines::ValidateLine(int i, const CNQDateTime& date, bool skipRevenue,
                                          bool lowValueDocument, bool german) {
  const std::string code = GetCode();
  const int n = i + 1;
  const auto fail = [&](long id, const std::string& text) {
    ShowError(id, text);
    return 1;
  };
  // The first failing check ends the line, so the order of these checks decides which message the
  // user sees. Of two lines with the same asset, the earlier passes this check and the later
  // fails.
  if (IsAssetOnEarlierLine(i))
    return fail(kxmsg::kRetirementLineWithSameAsset,
                DocumentMessage(kxmsg::kRetirementLineWithSameAsset));
  if (AssetExists(code) != S_OK)
    return fail(kxmsg::kLineAssetDoesNotExist,
                DocumentMessage(kxmsg::kLineAssetDoesNotExist, code, n));
  if (RefuseMissingDeprType() != S_OK) return 1;
  if (german) {
    // Results 2, 3 and 4 end the line with their own messages; any other result continues with the
    // check for an asset already retired.
    switch (CheckLowValueAsset(lowValueDocument)) {
      case 3:
        return fail(kxmsg::kRetirementOnlyForLowValue,
                    DocumentMessage(kxmsg::kRetirementOnlyForLowValue, code));
      case 2:
        return fail(kxmsg::kDepreciatedOnlyAfterLife,
                    DocumentMessage(kxmsg::kDepreciatedOnlyAfterLife, code));
      case 4:
        return fail(kxmsg::kUnknownError, DocumentMessage(kxmsg::kUnknownError, code));
      default:
        break;
    }
    if (IsAssetRetired())
      return fail(kxmsg::kAssetAlreadyRetired, DocumentMessage(kxmsg::kAssetAlreadyRetired, code));
  }
  if (!IsAssetActive())
    return fail(kxmsg::kLineAssetInactive, DocumentMessage(kxmsg::kLineAssetInactive, code, n));
  if (!HasAcquisitionPosting())
    return fail(kxmsg::kAssetHasNoAcquisition,
                DocumentMessage(kxmsg::kAssetHasNoAcquisition, code, n));
  if (IsBeforeAcquisitionDate(date))
    return fail(kxmsg::kDocumentBeforeAcquisition,
                DocumentMessage(kxmsg::kDocumentBeforeAcquisition, code));
  // Result 3 refuses the line. Result 2 lets it pass but marks it as having later postings, which
  // StoredCheckOf reads afterwards; other results clear a mark left by an earlier validation.
  const int later = CheckLaterPostings(LaterPostingsFrom(date));
  if (later == 3) {
    return fail(kxmsg::kLaterIncompatiblePostings,
                DocumentMessage(kxmsg::kLaterIncompatiblePostings, code));
  }
  // A part retired before later postings is checked with them once it is stored.
  CurrentRetLine().SetLaterPostings(later == 2);
  return ValidateAccounts(i, skipRevenue);
}

CNQDateTime CKXRetirement_Lines::LaterPostingsFrom(const CNQDateTime& documentDate) {
  CKXBoFixedAssets& assets = *GetFixedAsset();
  CKXFixedAssetsCntrParamsEx params;
  // An asset or parameters that cannot be read lead back to the document date instead of an error.
  // Calculate raises for the same condition when it needs the values.
  if (assets.Goto(GetCode()) != S_OK || !assets.getParams(GLArea(), params)) return documentDate;
  const HmxUtilities::CboFisYear fiscalYear(Company(), documentDate);
  CNQDateTime retirementDate;
  DeterminateRetirementDate(retirementDate, params.GetDprTypID(), documentDate, fiscalYear);
  // The values at the retirement date hold what was posted on that day; what was posted after
  // it, from the next day on, is later.
  const CNQDateTime retired = retirementDate.DateOnly();
  // The earlier of the two days wins, compared without the time of day. For a document of 15 June,
  // a retirement date of 31 May gives 31 May, while 30 June gives the document date.
  return retired < documentDate.DateOnly() ? retired : documentDate;
}

// Relies on the mark ValidateLine sets, so the line must have been validated. The start date comes
// from the same method as in validation, which keeps both checks on the same postings.
std::optional<CKXDocument_Lines::KXStoredCheck> CKXRetirement_Lines::StoredCheckOf(
    const CNQDateTime& documentDate) {
  const CKXRetirement_Line& line = CurrentRetLine();
  if (!line.IsPartial() || !line.HasLaterPostings()) return std::nullopt;
  return KXStoredCheck{LaterPostingsFrom(documentDate), false};
}

// The area's two flags decide which accounts are needed: direct depreciation drops the accumulated
// accounts, and the net method chooses between two sets of profit and loss accounts. The first
// missing account ends the check.
HRESULT CKXRetirement_Lines::ValidateAccounts(int i, bool skipRevenue) {
  const CKXRetirement_Line& line = CurrentRetLine();
  const int n = i + 1;
  // An account the line took from its determination names the determination's field when the
  // field is empty (`field`, its caption; 0 for an account of no determination).
  const auto check = [&](const std::string& account, long id, long field) {
    // The result is true when the account is missing and its message is out, so the calls below
    // can be chained with || and stop at the first gap.
    if (AccountExists(account)) return false;
    // An account of nothing but spaces counts as empty, just like one of no characters. An account
    // that is filled in but unknown gets the plain message with its code, as does an empty one on
    // a line without a determination.
    if (field != 0 && account.find_first_not_of(' ') == std::string::npos &&
        !line.GetAcctDetn().empty()) {
      RefuseMissingAccount(account, line.GetAcctDetn(), field, n);
    } else {
      ShowError(id, DocumentMessage(id, account, n));
    }
    return true;
  };
  // Skipping the revenue also skips the tax accounts, which are checked along with it.
  if (!skipRevenue) {
    if (check(line.GetAccCode(), kxmsg::kLineRevenueAccountDoesNotExist, kxFieldRevenueAccount))
      return 1;
    if (!line.GetTaxCode().empty()) {
      for (const auto& [number, taxLine] : line.GetTaxLines()) {
        if (check(taxLine.GetTaxAccount(), kxmsg::kLineTaxAccountDoesNotExist, 0)) return 1;
      }
    }
  }
  if (check(line.GetAcc(kxRetAcBalanc), kxmsg::kLineBalanceAccountDoesNotExist,
            kxFieldBalanceAccount)) {
    return 1;
  }
  if (!line.IsDirectDepr()) {
    if (check(line.GetAcc(kxRetAcOrdAcc), kxmsg::kLineDepreciationAccountDoesNotExist,
              kFieldOrdinaryAccumulated) ||
        check(line.GetAcc(kxRetAcUnpAcc), kxmsg::kLineDepreciationAccountDoesNotExist,
              kFieldUnplannedAccumulated)) {
      return 1;
    }
    // Does not go through the shared check, because a missing special account is not yet an error:
    // ValidateSpecialAccount looks at the depreciation type, decides, and shows the message
    // itself.
    if (!AccountExists(line.GetAcc(kxRetAcSpAcc)) && ValidateSpecialAccount(i) != S_OK) return 1;
  }
  // The net method needs three accounts, for sales revenue, profit and loss; the other method
  // needs its own pair for profit and loss.
  if (line.IsNetMethod()) {
    if (check(line.GetAcc(kxRetAcSaRevN), kxmsg::kLineSalesRevenueAccountDoesNotExist,
              kFieldSalesRevenueNet) ||
        check(line.GetAcc(kxRetAcReRevN), kxmsg::kLineSalesProfitAccountDoesNotExist,
              kFieldProfitNet) ||
        check(line.GetAcc(kxRetAcReExpN), kxmsg::kLineSalesLossAccountDoesNotExist,
              kFieldLossNet)) {
      return 1;
    }
  } else if (check(line.GetAcc(kxRetAcReNBVr), kxmsg::kLineSalesProfitAccountDoesNotExist,
                   kFieldProfitGross) ||
             check(line.GetAcc(kxRetAcReNBVe), kxmsg::kLineSalesLossAccountDoesNotExist,
                   kFieldLossGross)) {
    return 1;
  }
  return S_OK;
}

// A missing special depreciation account fails only for an asset whose G/L area type is a
// special depreciation.
HRESULT CKXRetirement_Lines::ValidateSpecialAccount(int i) {
  const CKXRetirement_Line& line = CurrentRetLine();
  CKXBoFixedAssets& assets = *GetFixedAsset();
  // ValidateLine has already found this asset, so a failure to load it now is raised as an error
  // and not reported as a refused line.
  if (assets.Goto(line.GetCode()) != S_OK) RaiseAssetGone(line.GetCode());
  CKXFixedAssetsCntrParamsEx params;
  if (!assets.getParams(GLArea(), params)) throw _com_error(E_FAIL);
  const HRESULT found = depr_types_->Goto(params.GetDprTypID());
  if (found != S_OK) {
    CLogBase<CReturnValue<void>> scope("CKXRetirement_Lines::Validate", GetLogContext(), false);
    scope.LogError("Depreciation Type %s not found for asset %s", params.GetDprTypID(),
                   line.GetCode());
    throw _com_error(found);
  }
  if (depr_types_->GetDpMethID() != kSpecialDeprMethod) return S_OK;
  ShowError(kxmsg::kLineDepreciationAccountDoesNotExist,
            DocumentMessage(kxmsg::kLineDepreciationAccountDoesNotExist, line.GetAcc(kxRetAcSpAcc),
                            i + 1));
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Values at the retirement date

HRESULT CKXRetirement_Lines::DeterminateRetirementDate(CNQDateTime& retirementDate,
                                                       const std::string& deprTypeId,
                                                       const CNQDateTime& documentDate,
                                                       const HmxUtilities::CboFisYear& fiscalYear) {
  CLogBase<CReturnValue<long>> scope("CKXRetirement_Lines::DeterminateRetirementDate",
                                     GetLogContext(), false, S_OK);
  // This moves the shared type table, and the settings read below belong to the type found here. A
  // missing type is thrown, not returned, so the method ends with S_OK or an exception and its
  // callers need not test the result.
  const HRESULT found = depr_types_->Goto(deprTypeId);
  if (found != S_OK) {
    scope.LogError("Depreciation Type %s not found for asset %s", deprTypeId,
                   GetCurrentLine() ? GetCode() : std::string());
    throw _com_error(found);
  }
  int periodControl = depr_types_->GetPerRet();
  // kxPeriodPR defers to a second setting of the same type, which has to replace it before the due
  // date is worked out.
  if (periodControl == kxPeriodPR) periodControl = depr_types_->GetRtPRTyp();
  const std::string mode = CKXAssetMode(Company()).GetDeprCalc();
  // The transaction type passed is fixed, so the retirement date does not depend on the kind of
  // retirement the document holds.
  retirementDate = CKXPeriodControl().getDueDate(documentDate, fiscalYear, periodControl,
                                                 kxTrnsRetirementSale, mode);
  return scope.SetReturnValue(S_OK);
}

HRESULT CKXRetirement_Lines::Calculate(const CNQDateTime& documentDate,
                                       const std::string& fisYear) {
  CLogBase<CReturnValue<long>> scope("CKXRetirement_Lines::Calculate", GetLogContext(), false,
                                     S_OK);
  const long area = GLArea();
  CKXBoFixedAssets& assets = *GetFixedAsset();
  if (assets.Goto(GetCode()) != S_OK) RaiseAssetGone(GetCode());
  // Must come before getParams, which reads the parameters of the year set here.
  assets.SetFisYear(fisYear);
  CKXFixedAssetsCntrParamsEx params;
  if (!assets.getParams(area, params)) RaiseNoParamsOfYear(GetCode(), fisYear);
  const HmxUtilities::CboFisYear fiscalYear(Company(), documentDate);
  CNQDateTime retirementDate;
  DeterminateRetirementDate(retirementDate, params.GetDprTypID(), documentDate, fiscalYear);
  CNQCurrency nbv, apc, ordinary, unplanned, special, quantity;
  const HRESULT result = GetCalculatedValues(area, fisYear, retirementDate, documentDate, nbv, apc,
                                             ordinary, unplanned, special, quantity);
  // The engine turns a failed read of the asset's values into a failure code; the company
  // tells which read failed. A failure of the add-on's own stays a result.
  if (FAILED(result) && !Company()->LastErrorText().empty()) RaiseFailedLookup(result);
  if (result == S_OK) {
    // The order changes here: SetValues takes the cost before the book value, while
    // GetCalculatedValues returns the book value first. All are of the same type, so the compiler
    // would not notice a swap. On any other result the line keeps its former values.
    CurrentRetLine().SetValues(apc, nbv, quantity, ordinary, unplanned, special);
  }
  return scope.SetReturnValue(result);
}

// Keeps one calculator, for the asset asked for last, so repeated calculations of one asset can
// share it. The reference is good until the cache is next reset, which Add, ValidateAll, a failed
// calculation or a call for another asset does.
CKXFixedAssetCalculatorExtended& CKXRetirement_Lines::CalculatorFor(const std::string& asstNum) {
  if (!calculator_ || calculator_->GetAssetNum() != asstNum) {
    // Emptied before the new one is made: if making it throws, the cache is left empty and does
    // not hold the calculator of another asset.
    calculator_.reset();
    calculator_ = NewValuesCalculator(asstNum);
  }
  return *calculator_;
}

// The output values are written on S_OK alone; on any other result or an exception during the
// calculation the caller's variables stay as they were.
HRESULT CKXRetirement_Lines::GetCalculatedValues(long area, const std::string& fisYear,
                                                 const CNQDateTime& retirementDate,
                                                 const CNQDateTime& documentDate,
                                                 CNQCurrency& netBookValue, CNQCurrency& apc,
                                                 CNQCurrency& ordinary, CNQCurrency& unplanned,
                                                 CNQCurrency& special, CNQCurrency& quantity) {
  CLogBase<CReturnValue<long>> scope("CKXRetirement_Lines::GetCalculatedValues", GetLogContext(),
                                     false, S_OK);
  const std::string asstNum = GetCode();
  try {
    CKXFixedAssetCalculatorExtended& calculator = CalculatorFor(asstNum);
    const HRESULT result = calculator.computeAssetValue(fisYear, area, retirementDate, documentDate,
                                                        CNQDateTime(), CNQDateTime());
    // Values that could not be read are read anew by the next call.
    if (FAILED(result)) calculator_.reset();
    // Covers positive results as well, which do not count as FAILED: they return without values
    // but keep the calculator.
    if (result != S_OK) return scope.SetReturnValue(result);
    netBookValue = calculator.GetNBVEndOfYear();
    apc = calculator.GetAPCEndOfYear();
    quantity = calculator.GetQtyEndOfYear();
    ordinary = calculator.GetOrdDeprAccEnd();
    unplanned = calculator.GetUnpDeprAccEnd();
    special = calculator.GetSpecDeprAccEnd();
  } catch (const _com_error&) {
    scope.LogError("Error while computing asset value for asset '%s'.\n", asstNum);
    // A bare throw passes on the original exception with its code intact after the asset has been
    // logged.
    throw;
  }
  return scope.SetReturnValue(S_OK);
}

// Stores the message and returns 1, so a refusal fits in one return statement. It neither shows
// the text nor counts as a shown error; ValidateAll does that for partial lines.
HRESULT CKXRetirement_Lines::Refuse(long id, const std::string& text) {
  SetLastError(id, text);
  return 1;
}

// Derives the missing one of quantity and amount, with the quantity leading when both are given.
// For 10 pieces costing 1000, a quantity of 4 gives 40 percent and an amount of 400. Calculate
// must have set the line's totals first, as all shares are measured against them.
HRESULT CKXRetirement_Lines::CalculatePartialRetirement(CNQCurrency& quantity,
                                                        CNQCurrency& retiredAPC) {
  CLogBase<CReturnValue<long>> scope("CKXRetirement_Lines::CalculatePartialRetirement",
                                     GetLogContext(), false, S_OK);
  CKXRetirement_Line& line = CurrentRetLine();
  const CNQCurrency totalQuantity = line.GetAssetQuantity();
  const CNQCurrency totalAPC = line.GetAPC();
  const std::string code = line.GetCode();
  const int n = GetCurrentIndex() + 1;
  const CNQCurrency zero;
  // Cleared before any check, so a refusal cannot leave the share of an earlier calculation on the
  // line.
  line.SetPartialPercent(zero);
  line.SetShare(zero, zero);
  if (quantity.IsZero() && retiredAPC.IsZero()) {
    return scope.SetReturnValue(Refuse(kxmsg::kQuantityAndRetiredCostZero,
                                       DocumentMessage(kxmsg::kQuantityAndRetiredCostZero, n)));
  }
  // An amount calculated again with the quantity derived from it is the amount typed: the
  // quantity's six decimals would retire another amount.
  if (quantity > zero && !retiredAPC.IsZero() && !totalAPC.IsZero() && totalQuantity > zero &&
      quantity == CNQCurrency::MulDiv(totalQuantity, retiredAPC, totalAPC)) {
    // With a total quantity of 1 and a cost of 700000, a typed amount of 100000 gives a quantity
    // of 0.142857, and from that 99999.90 would come back. A zero quantity sends the calculation
    // down the amount branch, which keeps 100000.
    quantity = zero;
  }
  if (quantity > zero) {
    // Also guards the division by the total quantity below. An asset without a quantity can still
    // be retired in part by amount.
    if (totalQuantity <= zero) {
      return scope.SetReturnValue(
          Refuse(kxmsg::kRetirementQuantityOfAssetZero,
                 DocumentMessage(kxmsg::kRetirementQuantityOfAssetZero, code, n)));
    }
    if (quantity > totalQuantity) {
      return scope.SetReturnValue(
          Refuse(kxmsg::kRetirementQuantityAboveTotal,
                 DocumentMessage(kxmsg::kRetirementQuantityAboveTotal, code, n)));
    }
    // Retiring 10 of 10 pieces is a whole retirement and has to be entered as one; 9.5 of 10 is
    // accepted as a part.
    if (quantity == totalQuantity) {
      return scope.SetReturnValue(
          Refuse(kxmsg::kPartialRetirementOfTotalQuantity,
                 DocumentMessage(kxmsg::kPartialRetirementOfTotalQuantity, code, n)));
    }
    line.SetPartialPercent(CNQCurrency::MulDiv(quantity, 100, totalQuantity));
    // The share is kept as a pair of numbers beside the percentage, since 1 of 3 has no exact
    // decimal percentage.
    line.SetShare(quantity, totalQuantity);
    retiredAPC = line.ShareOf(totalAPC);
    return scope.SetReturnValue(S_OK);
  }
  // Has to precede the calculations below, which divide by the total cost.
  if (totalAPC.IsZero()) {
    quantity = zero;
    return scope.SetReturnValue(Refuse(kxmsg::kAssetHasNoAcquisition,
                                       DocumentMessage(kxmsg::kAssetHasNoAcquisition, code, n)));
  }
  // An amount equal to the cost and one above it get the same refusal; the quantity branch has a
  // separate message for exceeding the total.
  if (retiredAPC >= totalAPC) {
    quantity = zero;
    return scope.SetReturnValue(
        Refuse(kxmsg::kPartialRetirementOfTotalQuantity,
               DocumentMessage(kxmsg::kPartialRetirementOfTotalQuantity, code, n)));
  }
  // For a cost of 1000 and an amount of 250 this gives 25 percent, and an asset of 10 pieces then
  // gets a quantity of 2.5. An asset without a quantity gets zero.
  line.SetPartialPercent(CNQCurrency::MulDiv(retiredAPC, 100, totalAPC));
  line.SetShare(retiredAPC, totalAPC);
  // A quantity is no amount of money: its share stays exact.
  quantity = totalQuantity > zero ? CNQCurrency::MulDiv(totalQuantity, retiredAPC, totalAPC) : zero;
  return scope.SetReturnValue(S_OK);
}
