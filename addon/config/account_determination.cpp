/*
 * Reads, searches and changes the account determination rows of @KX_CDTN and adds the names of
 * their accounts. CKXAccountDetermination works on a collection it loads when built: moves end in
 * AfterMove and lookups in FindStored, and both complete a found row through FillAccountNames.
 * Add, Update and Delete each run in a company transaction through ChangeInTransaction, where a
 * failure is reported by an exception. Update first compares the new row with the stored one and
 * refuses to replace a balance account that an asset's transactions still depend on. The two
 * methods at the end only build the SQL of choose lists.
 */
#include "addon/config/account_determination.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include "addon/base/field_values.h"
#include "addon/base/transaction_frame.h"
#include "addon/config/asset_class_collections.h"
#include "addon/config/asset_classes.h"
#include "addon/config/asset_transaction_check.h"
#include "addon/config/config_messages.h"
#include "addon/config/depreciation_areas.h"
#include "framework/choose_list.h"
#include "framework/log.h"
#include "framework/persistence_exception.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "host/data/sql_quote.h"
#include "host/ui/application.h"
#include "platform/com_error.h"

using Persistence::CNQValueContainer;
using Persistence::TyFieldValues;

namespace {

constexpr const char* kTable = "@KX_CDTN";
// The stored fields in member order (Code ... U_AcRevRe).
constexpr const char* kFields[kxCdtnAccountNames] = {
    "Code",       "Name",       "U_AcctDetn", "U_Desc",     "U_AcBalanc", "U_AcClrAcq",
    "U_AcOrd",    "U_AcOrdAcc", "U_AcUnp",    "U_AcUnpAcc", "U_AcSaRevN", "U_AcReExpN",
    "U_AcReRevN", "U_AcSaRevG", "U_AcReExpG", "U_AcReRevG", "U_AcReNBVe", "U_AcReNBVr",
    "U_AcClrDsc", "U_AcSp",     "U_AcSpAcc",  "U_AcRevRe"};

bool IsDigits(const std::string& text) {
  // Nine digits at most, so that std::stoi in the callers cannot overflow: 999999999 fits a 32-bit
  // int, while ten digits can exceed 2147483647. The lambda takes an unsigned char because
  // std::isdigit is undefined for negative values.
  return !text.empty() && text.size() <= 9 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// The id as the column holds it: an integer when the text is one, else the text (no row).
_variant_t IdValue(const std::string& id) {
  // Leading zeros vanish: "007" is looked up as 7. A sign is no digit, so "-1" stays text.
  return IsDigits(id) ? _variant_t(std::stoi(id)) : _variant_t(id);
}

// The text without the blanks around it (a field left empty is stored as a blank).
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  // For " 4711 " first is 1 and the last other character is at 4, so 4 - 1 + 1 = 4 characters are
  // kept. The check above rules out a text of blanks only, so the second search always finds
  // something.
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The displayed code of a segmented account: its segments joined with "-".
std::string SegmentedCodeExpression(QELtvbsCOM::ICompany& company) {
  auto recordset = company.GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  recordset->DoQuery("SELECT * FROM OASG");
  const std::string separator =
      company.DbServerType() == QELtvbsCOM::kServerTypeFetchFirst ? "||'-'||" : " + '-' + ";
  std::string expression;
  // Only the number of rows counts: row i stands for column segment_i. Two rows give "segment_0 +
  // '-' + segment_1", or "segment_0||'-'||segment_1" with the other separator; no rows give an
  // empty expression.
  for (int i = 0; i < recordset->RecordCount(); ++i) {
    if (i > 0) expression += separator;
    expression += "segment_" + std::to_string(i);
  }
  return expression;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// KXCDTN_Array

const std::string& KXCDTN_Array::GetAccountName(KXCDTN_Field account) const {
  // The names lie behind the stored fields in the same array, in the order of the accounts: the
  // name for kxCdtnAcBalanc is at kxCdtnAccountNames, that of the next account one further. A
  // field before kxCdtnAcBalanc must not be passed, as its index would fall among the stored
  // fields.
  return members_[kxCdtnAccountNames + (account - kxCdtnAcBalanc)];
}

void KXCDTN_Array::SetAccountName(KXCDTN_Field account, const std::string& name) {
  members_[kxCdtnAccountNames + (account - kxCdtnAcBalanc)] = name;
}

// ---------------------------------------------------------------------------------------------
// CKXAccountDeterminationPersistence

CKXAccountDeterminationPersistence::CKXAccountDeterminationPersistence(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  Connect(company, kTable, true);
  SetCorrelationName("A");
  SetKeysOnly(false);
  Load({"Code"}, nullptr);
}

CKXAccountDeterminationPersistence::~CKXAccountDeterminationPersistence() = default;

void CKXAccountDeterminationPersistence::MapToContainer(const TyFieldValues& values,
                                                        CNQValueContainer& container) {
  // The cast is unchecked, so this collection may only be used with KXCDTN_Array rows.
  auto& row = static_cast<KXCDTN_Array&>(container);
  // The enum value is also the index into kFields. Enum and table must keep the same order, or one
  // account would be loaded into the member of another.
  for (int field = kxCdtnCode; field < kxCdtnAccountNames; ++field) {
    const _variant_t value = GetValue(values, kFields[field]);
    // The determination id is a number in the table but text in the row. ContainerToMap converts
    // it back, so the two methods have to change together.
    row.Set(static_cast<KXCDTN_Field>(field),
            field == kxCdtnAcctDetn ? std::to_string(value.ToLong()) : KXTextOf(value));
  }
}

void CKXAccountDeterminationPersistence::ContainerToMap(const CNQValueContainer& container,
                                                        TyFieldValues& values) {
  const auto& row = static_cast<const KXCDTN_Array&>(container);
  // Emptied first, so that no value left in the map is stored with the row. The account names are
  // not written: the loop stops before them.
  values.clear();
  for (int field = kxCdtnCode; field < kxCdtnAccountNames; ++field) {
    const std::string& text = row.Get(static_cast<KXCDTN_Field>(field));
    values[kFields[field]] =
        field == kxCdtnAcctDetn ? _variant_t(TextToLong(text)) : _variant_t(text);
  }
}

// ---------------------------------------------------------------------------------------------
// CKXAccountDeterminationAccounts

CKXAccountDeterminationAccounts::CKXAccountDeterminationAccounts(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  Connect(company, "OACT", false);
  SetFields({"AcctCode", "AcctName"});
  SetKeysOnly(false);
  // Limits the list to postable accounts; a row that refers to another account therefore finds no
  // name in the map.
  std::unique_ptr<Persistence::CConditions> conditions =
      GetConditionsFromKeyFields(Persistence::TyFieldValues{{"Postable", _variant_t("Y")}});
  Load({"AcctCode"}, conditions.get());
  // Load works with the raw pointer, so the conditions are removed only after it.
  Persistence::CConditions::Remove(conditions);
}

CKXAccountDeterminationAccounts::~CKXAccountDeterminationAccounts() = default;

void CKXAccountDeterminationAccounts::MapToContainer(const TyFieldValues& values,
                                                     CNQValueContainer& container) {
  auto& map = static_cast<OACT_Container&>(container);
  map.Accounts().emplace(KXTextOf(GetValue(values, "AcctCode")),
                         KXTextOf(GetValue(values, "AcctName")));
}

// The accounts are only read through this class, so there is nothing to map back.
void CKXAccountDeterminationAccounts::ContainerToMap(const CNQValueContainer&, TyFieldValues&) {}

long CKXAccountDeterminationAccounts::FillAccountMap(OACT_Container& map) {
  // The body is empty because the moves do the work: each row passes through MapToContainer, which
  // adds it to the same map. The loop ends at the first result other than S_OK.
  for (HRESULT moved = First(map); moved == S_OK; moved = Next(map)) {
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// CKXAccountDetermination

CKXAccountDetermination::CKXAccountDetermination(IApplicationPtr application, ICompanyPtr company,
                                                 bool accountNames)
    : application_(std::move(application)),
      company_(std::move(company)),
      account_names_(accountNames) {
  // The names are read once, here. Load refreshes the determination rows but not this map.
  if (account_names_) CKXAccountDeterminationAccounts(company_).FillAccountMap(accounts_);
  collection_ = std::make_unique<CKXAccountDeterminationPersistence>(company_);
}

CKXAccountDetermination::~CKXAccountDetermination() = default;

long CKXAccountDetermination::LogContext() const {
  return application_ ? application_->LogContext() : 0;
}

void CKXAccountDetermination::ClearRecord(KXCDTN_Array& row) const {
  for (int field = 0; field < kxCdtnMemberCount; ++field) {
    row.Set(static_cast<KXCDTN_Field>(field), " ");
  }
  // Has to follow the loop, which puts a blank here as in the other members; this one is read as a
  // number when the row is stored.
  row.Set(kxCdtnAcctDetn, "0");
}

void CKXAccountDetermination::FillAccountNames(KXCDTN_Array& row) {
  if (account_names_ && collection_->GetRecordCount() > 0) {
    for (int account = kxCdtnAcBalanc; account <= kxCdtnAcRevRe; ++account) {
      const auto found = accounts_.Accounts().find(row.Get(static_cast<KXCDTN_Field>(account)));
      if (found != accounts_.Accounts().end()) {
        row.SetAccountName(static_cast<KXCDTN_Field>(account), found->second);
      }
    }
  }
  // Done even when no names are wanted: each successful move or lookup records its code here.
  code_ = row.GetCode();
  // The next call of Next then goes on from this row instead of starting over.
  first_move_ = 0;
}

HRESULT CKXAccountDetermination::AfterMove(HRESULT moved, KXCDTN_Array& row) {
  // Anything but S_OK, a move past the end included, blanks the row so that the caller does not go
  // on showing the previous one. The recorded code_ stays that of the last row reached.
  if (moved == S_OK) {
    FillAccountNames(row);
  } else {
    ClearRecord(row);
  }
  return moved;
}

HRESULT CKXAccountDetermination::First(KXCDTN_Array& row) {
  return AfterMove(collection_->First(row), row);
}

HRESULT CKXAccountDetermination::Next(KXCDTN_Array& row) {
  // While first_move_ is set, Next means the first row. A successful move clears it; a failed one
  // leaves it set, so the next call tries First again.
  return AfterMove(first_move_ ? collection_->First(row) : collection_->Next(row), row);
}

HRESULT CKXAccountDetermination::Last(KXCDTN_Array& row) {
  return AfterMove(collection_->Last(row), row);
}

HRESULT CKXAccountDetermination::Previous(KXCDTN_Array& row) {
  return AfterMove(collection_->Previous(row), row);
}

bool CKXAccountDetermination::Eof() { return collection_->Eof(); }
bool CKXAccountDetermination::Bof() { return collection_->Bof(); }
long CKXAccountDetermination::GetRecordCount() { return collection_->GetRecordCount(); }
bool CKXAccountDetermination::IsEmpty() { return collection_->GetRecordCount() == 0; }

HRESULT CKXAccountDetermination::Load(KXCDTN_Array& row) {
  CLogBase<CReturnValue<long>> scope("CKXAccountDetermination::Load", LogContext(), false, S_OK);
  // Set before the refresh and cleared again by FillAccountNames when there are rows. It therefore
  // stays 1 only after a load that found nothing.
  first_move_ = 1;
  collection_->Refresh(row);
  if (collection_->GetRecordCount() > 0) FillAccountNames(row);
  return scope.GetReturnValue();
}

HRESULT CKXAccountDetermination::FindStored(const std::string& id, KXCDTN_Array& row,
                                            bool retryAfterRefresh) {
  const TyFieldValues key{{"U_AcctDetn", IdValue(id)}};
  bool found = collection_->Find(key, row);
  // The second try finds a row that was stored after the collection was loaded. Find asks for it;
  // FindByAssetClass searches the collection as it is.
  if (!found && retryAfterRefresh) {
    collection_->Refresh(row);
    found = collection_->Find(key, row);
  }
  // A miss returns before FillAccountNames, so code_ and first_move_ keep their values.
  if (!found) return S_FALSE;
  FillAccountNames(row);
  return S_OK;
}

namespace {

// Runs a lookup; a host or persistence error gives its code. Failures are logged.
HRESULT LoggedLookup(const CLogScope& scope, const std::string& id,
                     const std::function<HRESULT()>& lookup) {
  HRESULT result = S_FALSE;
  try {
    result = lookup();
  } catch (const _com_error& error) {
    // The code is passed on unchanged, and exceptions of other types are not caught here.
    result = error.Error();
  } catch (const Persistence::CNQPersistenceException& error) {
    result = error.GetErrorCode();
  }
  // A plain miss counts as a failure too: S_FALSE is logged just like an error code.
  if (result != S_OK) scope.LogError("Failed to find in @KX_CDTN [U_AcctDetn='%s']", id);
  return result;
}

}  // namespace

HRESULT CKXAccountDetermination::Find(const std::string& id, KXCDTN_Array& row) {
  CLogBase<CReturnValue<long>> scope("CKXAccountDetermination::Find", LogContext(), false, S_OK);
  return scope.SetReturnValue(LoggedLookup(scope, id, [&] { return FindStored(id, row, true); }));
}

// FindByAssetClass keeps its asset classes from one call to the next. Call this after classes have
// changed, and the next lookup builds them anew.
void CKXAccountDetermination::ReadClassesAgain() { asset_classes_.reset(); }

HRESULT CKXAccountDetermination::FindByAssetClass(const std::string& code, int area,
                                                  KXCDTN_Array& row, std::string* named) {
  CLogBase<CReturnValue<long>> scope("CKXAccountDetermination::FindByAssetClass", LogContext(),
                                     false, S_OK);
  if (!asset_classes_) {
    asset_classes_ = std::make_unique<CKXAssetClasses>(company_, CKXLanguage("EN"), CKXCountry(""));
  }
  // Cleared first, so that a text in it on return means the class and area led to an id, even if
  // no row with that id was found.
  if (named) named->clear();
  const HRESULT found = asset_classes_->Goto(code);
  if (found != S_OK) return scope.SetReturnValue(found);
  CKXAssetClassesCntrEvalParams params;
  // A class without this area ends as S_FALSE, and like an unknown class it is not logged here;
  // only the row lookup below logs its failures.
  if (!asset_classes_->GetEvalParams(area, params)) return scope.SetReturnValue(S_FALSE);
  const std::string id = std::to_string(params.GetAcctDetn());
  // Set before the lookup, so the caller can name the id that has no row.
  if (named) *named = id;
  return scope.SetReturnValue(LoggedLookup(scope, id, [&] { return FindStored(id, row, false); }));
}

namespace {

// One change in a transaction of its own. A host error gives its code, a persistence error
// `persistenceResult` or (when that is 0) its own code; both are logged with `what` (a format
// with the row's Code) and roll the transaction back.
HRESULT ChangeInTransaction(const CLogScope& scope,
                            const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                            const std::string& code, const char* what, const char* whatWithText,
                            HRESULT persistenceResult, const std::function<void()>& change) {
  // No texts are given, so the mapping does all the logging. It runs while the exception is being
  // handled, which is what makes the bare throw inside it work; an exception of another type
  // leaves it and goes on to the caller after the rollback.
  const KXTransactionFrame frame{
      .mapError = [&](const CLogScope&) -> HRESULT {
        try {
          throw;
        } catch (const _com_error& error) {
          scope.LogError(nq::FormatString(what), code);
          return FAILED(error.Error()) ? error.Error() : E_FAIL;
        } catch (const Persistence::CNQPersistenceException& error) {
          if (whatWithText) {
            scope.LogError(nq::FormatString(whatWithText), code, error.GetErrorString());
          } else {
            scope.LogError(nq::FormatString(what), code);
          }
          // Add and Delete pass S_FALSE, which is not negative and would be committed by default;
          // failsUnlessOk makes the frame roll it back. Update passes 0 and gets the error's own
          // code.
          return persistenceResult != 0 ? persistenceResult : error.GetErrorCode();
        }
      },
      .failsUnlessOk = true};
  // A refused start is read by the same mapping. If that gives S_FALSE, the frame returns E_FAIL
  // instead, so the two codes can tell a failed change from a start that never opened.
  return KXInTransaction(company, scope, frame, [&] {
    // The change returns nothing, so throwing is its only way to fail.
    change();
    return S_OK;
  });
}

}  // namespace

namespace {

// The row as it is stored: an account field left blank holds no account, stored empty.
KXCDTN_Array WithEmptyAccounts(const KXCDTN_Array& row) {
  // A copy is changed, so the caller's row keeps the blanks that ClearRecord put there.
  KXCDTN_Array stored = row;
  for (int field = kxCdtnAcBalanc; field <= kxCdtnAcRevRe; ++field) {
    const auto account = static_cast<KXCDTN_Field>(field);
    // Also true for an empty text, for which setting it again changes nothing.
    if (stored.Get(account).find_first_not_of(' ') == std::string::npos) stored.Set(account, "");
  }
  return stored;
}

}  // namespace

HRESULT CKXAccountDetermination::Add(const KXCDTN_Array& row) {
  CLogBase<CReturnValue<long>> scope("CKXAccountDetermination::Add", LogContext(), false, S_OK);
  return scope.SetReturnValue(ChangeInTransaction(
      scope, company_, row.GetCode(), "Failed to insert into @KX_CDTN [Code=%s]",
      "Failed to insert into @KX_CDTN [Code=%s],Error: %s", S_FALSE,
      [&] { collection_->Add(WithEmptyAccounts(row)); }));
}

HRESULT CKXAccountDetermination::Update(const KXCDTN_Array& row) {
  CLogBase<CReturnValue<long>> scope("CKXAccountDetermination::Update", LogContext(), false, S_OK);
  // Otherwise the text of an earlier refused update would still be there after one that fails for
  // another reason.
  refusal_.clear();
  return scope.SetReturnValue(ChangeInTransaction(
      scope, company_, row.GetCode(), "Failed to update @KX_CDTN [Code=%s]", nullptr, 0, [&] {
        const KXCDTN_Array toStore = WithEmptyAccounts(row);
        // The check must come before the write, as it compares the new row with the stored one and
        // would find no difference afterwards. The exception makes the frame roll back and return
        // E_FAIL; the wording for the user stays in refusal_.
        if (RefuseBalanceAccountInUse(scope, toStore)) throw _com_error(E_FAIL);
        collection_->Update({{"Code", _variant_t(row.GetCode())}}, toStore);
      }));
}

namespace {

// The accounts that carry an asset's balance: what the ledger holds on them stays there.
constexpr KXCDTN_Field kBalanceAccounts[] = {kxCdtnAcBalanc, kxCdtnAcOrdAcc, kxCdtnAcUnpAcc,
                                             kxCdtnAcSpAcc};

}  // namespace

// The row stored now, read in the save's transaction: another user's posting commits wholly
// before the check (and refuses the save) or after the save.
bool CKXAccountDetermination::RefuseBalanceAccountInUse(const CLogScope& scope,
                                                        const KXCDTN_Array& row) {
  KXCDTN_Array stored;
  // A new object is used instead of collection_, which may have been loaded long before this
  // transaction. Without a stored row there is no balance to protect.
  if (!CKXAccountDeterminationPersistence(company_).Find(
          {{"U_AcctDetn", IdValue(row.GetAcctDetn())}}, stored)) {
    return false;
  }
  const auto changed = std::find_if(
      std::begin(kBalanceAccounts), std::end(kBalanceAccounts), [&](KXCDTN_Field account) {
        // An account not filled yet carries nothing.
        const std::string was = Trimmed(stored.Get(account));
        // Stored "1500" against " 1500 " is no change, and filling an empty account is free.
        // Replacing "1500" by "1600" or clearing it counts as a change and leads to the search
        // below.
        return !was.empty() && was != Trimmed(row.Get(account));
      });
  // Only the first changed balance account is kept, which is enough to refuse and is the one the
  // message names.
  if (changed == std::end(kBalanceAccounts)) return false;
  // One area posts to the ledger.
  const long posting = KXGetDprAreaIDForGL(LogContext(), company_);
  CKXAssetClassesPColEvalParams classes(company_, -1, -1, std::string(),
                                        TextToLong(row.GetAcctDetn()));
  CKXAssetClassesCntrEvalParams area;
  // Goes through the entries that use this determination until one has an asset with a
  // transaction; the rest are then not read.
  for (HRESULT moved = classes.First(area); moved == S_OK; moved = classes.Next(area)) {
    if (area.GetDprArID() != posting) continue;
    const std::string asset =
        CKXAssetTransaction(company_, area.GetItemCode(), area.GetDprArID()).AssetWithTransaction();
    // An empty answer means that no transaction was found for this entry, so the search goes on.
    if (asset.empty()) continue;
    // Builds one message in two languages from the same values: the old account, the
    // determination, the new account, the asset and the area.
    const auto text = [&](long language) {
      CNQBSTR formatted;
      formatted.Format(language, kxmsg::kBalanceAccountHeldByAsset, Trimmed(stored.Get(*changed)),
                       row.GetAcctDetn(), Trimmed(row.Get(*changed)), asset,
                       std::to_string(area.GetDprArID()));
      return formatted.str();
    };
    // Passed as an argument, not as the format, so that a percent sign in an account or asset code
    // is printed as it stands.
    scope.LogError("%s", text(nq::kLanguageEnglish));
    refusal_ = text(nq::kLanguageUser);
    return true;
  }
  // An account was changed, but no asset has a transaction that depends on it, so the save may go
  // on.
  return false;
}

HRESULT CKXAccountDetermination::Delete(const std::string& code) {
  CLogBase<CReturnValue<long>> scope("CKXAccountDetermination::Delete", LogContext(), false, S_OK);
  return scope.SetReturnValue(
      ChangeInTransaction(scope, company_, code, "Failed to delete from @KX_CDTN [Code=%s]",
                          "Failed to delete from @KX_CDTN [Code=%s],Error: %s", S_FALSE, [&] {
                            // Removes the row without asking whether asset classes use it; a
                            // caller that cares calls hasAssignmentAssetClasses first, which takes
                            // the determination id, not the Code.
                            collection_->Remove({{"Code", _variant_t(code)}});
                          }));
}

bool CKXAccountDetermination::hasAssignmentAssetClasses(int id) {
  CLogBase<CReturnValue<void>> scope("CKXAccountDetermination::hasAssignmentAssetClasses",
                                     LogContext(), false);
  CKXAssetClassesPColEvalParams rows(company_, 1, -1, std::string(), id);
  return rows.GetRecordCount() > 0;
}

HRESULT CKXAccountDetermination::FindAccount(const std::string titles[], int count,
                                             const std::string& search, std::string& sql) {
  const bool quoted = company_->DbServerType() == QELtvbsCOM::kServerTypeQuoted;
  const bool segmented = company_->GetCompanyService()->GetAdminData()->Segmentation() == 1;
  CNQChooseListColumns columns;
  std::string condition;
  std::string pattern = search;
  if (segmented) {
    // The count is checked before each title is read, so a shorter array gives an empty heading
    // instead of a read past its end.
    columns.emplace_back(SegmentedCodeExpression(*company_), count > 0 ? titles[0] : "");
    // Each variant ends with an opened SQL quote, which is closed where the pattern is appended.
    condition = quoted ? R"( "Postable" = 'Y' AND "FormatCode" LIKE ')"
                       : " Postable = 'Y' AND FormatCode LIKE '";
    // The dashes exist only in the displayed code, so they are taken out before comparing with
    // FormatCode: "4711-01" searches for "471101".
    pattern.erase(std::remove(pattern.begin(), pattern.end(), '-'), pattern.end());
  } else {
    columns.emplace_back("AcctCode", count > 0 ? titles[0] : "");
    condition = quoted ? R"( "Postable" = 'Y' AND "AcctCode" LIKE ')"
                       : " Postable = 'Y' AND AcctCode LIKE '";
  }
  columns.emplace_back("AcctName", count > 1 ? titles[1] : "");
  // Without a wildcard the search is for a beginning: "47" becomes "47%", and an empty search
  // becomes "%". A pattern such as "%47" is left as typed.
  if (pattern.find('%') == std::string::npos) pattern += '%';
  // Escaped last, once the pattern is complete, so that a quote in the user's input cannot end the
  // SQL text early.
  condition += host::data::EscapeSqlText(pattern) + "'";
  return CNQChooseListHelper::GetSQL(company_, columns, "OACT", false, condition, sql);
}

HRESULT CKXAccountDetermination::FindAcctDetn(const std::string titles[], int count,
                                              const std::string& search, std::string& sql) {
  CNQChooseListColumns columns{{"U_AcctDetn", count > 0 ? titles[0] : ""},
                               {"U_Desc", count > 1 ? titles[1] : ""}};
  std::string condition;
  // "007" gives U_AcctDetn = 7, compared as a number. Other texts, a number of ten digits among
  // them, go to LIKE without an added wildcard, unlike in FindAccount.
  if (IsDigits(search)) {
    condition = " U_AcctDetn = " + std::to_string(std::stoi(search));
  } else if (search != "%") {
    // A lone "%" leaves the condition empty, so the list is not narrowed.
    condition = " U_AcctDetn LIKE " + host::data::QuoteSqlText(search);
  }
  return CNQChooseListHelper::GetSQL(company_, columns, kTable, true, condition, sql);
}
