// G/L account determinations (@KX_CDTN): named sets of the eighteen G/L accounts that the
// postings of fixed assets use. Each asset class names one per depreciation area.
//
// CKXAccountDetermination is no business object: it keeps its own collection and browse
// position, fills the caller's KXCDTN_Array on every move (with the accounts' names from the
// chart of accounts when asked to) and opens a transaction of its own for each change.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "framework/persistent_collection.h"
#include "framework/value_container.h"
#include "host/data/fwd.h"
#include "host/ui/fwd.h"
#include "platform/hresult.h"

class CKXAssetClasses;
class CLogScope;

// The members of KXCDTN_Array in their order: the stored fields, then the accounts' names.
enum KXCDTN_Field : int {
  kxCdtnCode = 0,
  kxCdtnName,
  kxCdtnAcctDetn,
  kxCdtnDesc,
  kxCdtnAcBalanc,  // first account
  kxCdtnAcClrAcq,
  kxCdtnAcOrd,
  kxCdtnAcOrdAcc,
  kxCdtnAcUnp,
  kxCdtnAcUnpAcc,
  kxCdtnAcSaRevN,
  kxCdtnAcReExpN,
  kxCdtnAcReRevN,
  kxCdtnAcSaRevG,
  kxCdtnAcReExpG,
  kxCdtnAcReRevG,
  kxCdtnAcReNBVe,
  kxCdtnAcReNBVr,
  kxCdtnAcClrDsc,
  kxCdtnAcSp,
  kxCdtnAcSpAcc,
  kxCdtnAcRevRe,       // last account
  kxCdtnAccountNames,  // the name of account kxCdtnAcBalanc + i is member kxCdtnAccountNames + i
  kxCdtnMemberCount = kxCdtnAccountNames + 18,
};
inline constexpr int kxCdtnAccountCount = 18;

// One @KX_CDTN row plus the names of its accounts, all texts; AcctDetn is the id as decimal
// text. A new row is empty.
class KXCDTN_Array : public Persistence::CNQValueContainer {
 public:
  const std::string& Get(KXCDTN_Field field) const { return members_[field]; }
  void Set(KXCDTN_Field field, const std::string& value) { members_[field] = value; }
  // The name of an account member (kxCdtnAcBalanc ... kxCdtnAcRevRe).
  const std::string& GetAccountName(KXCDTN_Field account) const;
  void SetAccountName(KXCDTN_Field account, const std::string& name);

  const std::string& GetCode() const { return Get(kxCdtnCode); }
  const std::string& GetAcctDetn() const { return Get(kxCdtnAcctDetn); }
  const std::string& GetDesc() const { return Get(kxCdtnDesc); }
  const std::string& GetAcBalanc() const { return Get(kxCdtnAcBalanc); }
  const std::string& GetAcClrAcq() const { return Get(kxCdtnAcClrAcq); }
  const std::string& GetAcClrDsc() const { return Get(kxCdtnAcClrDsc); }

 private:
  std::array<std::string, kxCdtnMemberCount> members_;
};

// The stored rows of @KX_CDTN, keyed by Code.
class CKXAccountDeterminationPersistence : public Persistence::CNQPersistentCollectionProxy {
 public:
  explicit CKXAccountDeterminationPersistence(const std::shared_ptr<QELtvbsCOM::ICompany>& company);
  ~CKXAccountDeterminationPersistence() override;

  void MapToContainer(const Persistence::TyFieldValues& values,
                      Persistence::CNQValueContainer& container) override;
  void ContainerToMap(const Persistence::CNQValueContainer& container,
                      Persistence::TyFieldValues& values) override;
};

// The account map: account code -> name.
class OACT_Container : public Persistence::CNQValueContainer {
 public:
  std::map<std::string, std::string>& Accounts() { return accounts_; }
  const std::map<std::string, std::string>& Accounts() const { return accounts_; }

 private:
  std::map<std::string, std::string> accounts_;
};

// The postable accounts of the chart of accounts (OACT), read into an account map.
class CKXAccountDeterminationAccounts : public Persistence::CNQPersistentCollectionProxy {
 public:
  explicit CKXAccountDeterminationAccounts(const std::shared_ptr<QELtvbsCOM::ICompany>& company);
  ~CKXAccountDeterminationAccounts() override;

  // Adds each row to the map (a code already there keeps its first name).
  void MapToContainer(const Persistence::TyFieldValues& values,
                      Persistence::CNQValueContainer& container) override;
  void ContainerToMap(const Persistence::CNQValueContainer& container,
                      Persistence::TyFieldValues& values) override;
  // Every account into the map; 0.
  long FillAccountMap(OACT_Container& map);
};

class CKXAccountDetermination {
 public:
  using IApplicationPtr = std::shared_ptr<QELtvuiCOM::IApplication>;
  using ICompanyPtr = std::shared_ptr<QELtvbsCOM::ICompany>;

  // With accountNames, the postable accounts' names are read once, here.
  CKXAccountDetermination(IApplicationPtr application, ICompanyPtr company, bool accountNames);
  ~CKXAccountDetermination();
  CKXAccountDetermination(const CKXAccountDetermination&) = delete;
  CKXAccountDetermination& operator=(const CKXAccountDetermination&) = delete;

  // Moves and fills the row: S_OK (names filled), else the row is reset. The first Next after
  // construction (or after a Load that found nothing) goes to the first row.
  HRESULT First(KXCDTN_Array& row);
  HRESULT Next(KXCDTN_Array& row);
  HRESULT Last(KXCDTN_Array& row);
  HRESULT Previous(KXCDTN_Array& row);
  bool Eof();
  bool Bof();
  long GetRecordCount();
  bool IsEmpty();
  // Every member a single blank, AcctDetn "0".
  void ClearRecord(KXCDTN_Array& row) const;
  // Reads the rows again; S_OK.
  HRESULT Load(KXCDTN_Array& row);
  // The row of the id (looked for again after a reload); S_FALSE when there is none.
  HRESULT Find(const std::string& id, KXCDTN_Array& row);
  // The next FindByAssetClass reads the classes as they stand now, not as first loaded.
  void ReadClassesAgain();
  // The determination the class names for the area; S_FALSE (row untouched) when the class has
  // no row of the area or the determination does not exist, E_FAIL for an unknown class.
  // `named` (when given) gets the id the class names for the area, empty when it has no row of
  // the area.
  HRESULT FindByAssetClass(const std::string& code, int area, KXCDTN_Array& row,
                           std::string* named = nullptr);
  // Each one transaction. Host errors give their code; persistence errors give 1 from Add and
  // Delete, the error's code from Update.
  HRESULT Add(const KXCDTN_Array& row);
  // Refuses (E_FAIL, Refusal() says why) a change of a filled account that carries an asset's
  // balance (the asset balance account and the accumulated depreciation accounts) while an
  // asset with values in an area that posts to the ledger has a class that names the
  // determination there.
  HRESULT Update(const KXCDTN_Array& row);
  // The user's words for the last Update's refusal; empty when it refused nothing.
  const std::string& Refusal() const { return refusal_; }
  HRESULT Delete(const std::string& code);
  // True when an asset-class area row names the id (any row when the id is 0 or below).
  bool hasAssignmentAssetClasses(int id);

  // Choose-list SQL over the postable accounts (segmented charts: the displayed code) whose
  // code begins with the search text.
  HRESULT FindAccount(const std::string titles[], int count, const std::string& search,
                      std::string& sql);
  // Choose-list SQL over the determinations: digits find the id, "%" every row, any other
  // text is a LIKE pattern on the id.
  HRESULT FindAcctDetn(const std::string titles[], int count, const std::string& search,
                       std::string& sql);

 private:
  long LogContext() const;
  HRESULT AfterMove(HRESULT moved, KXCDTN_Array& row);
  void FillAccountNames(KXCDTN_Array& row);
  // The stored row of the id into the row, with names; S_FALSE when there is none.
  HRESULT FindStored(const std::string& id, KXCDTN_Array& row, bool retryAfterRefresh);
  // True (refusal_ set, logged) when the row moves a balance account that an asset holds.
  bool RefuseBalanceAccountInUse(const CLogScope& scope, const KXCDTN_Array& row);

  IApplicationPtr application_;
  ICompanyPtr company_;
  std::unique_ptr<CKXAccountDeterminationPersistence> collection_;
  int first_move_ = 1;
  std::string code_;
  OACT_Container accounts_;
  std::unique_ptr<CKXAssetClasses> asset_classes_;
  bool account_names_;
  std::string refusal_;
};
