// Asset documents: the header (@KX_ODOC) and the lines (@KX_ODOC2) of every asset transaction,
// their collections, and the code maps of the stored document types, offset types and line
// targets.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "addon/base/field_list.h"
#include "addon/hostdata/time_stamp.h"
#include "framework/currency.h"
#include "framework/date_time.h"
#include "framework/persistent_collection.h"
#include "framework/value_container.h"
#include "host/data/fwd.h"
#include "host/ui/fwd.h"

class CLogScope;

// Document types (U_TrnsID of @KX_ODOC) and their stored codes.
enum KXDocumentType : long {
  kxDocAcquisition = 1,
  kxDocCreditMemo = 2,
  kxDocRetirement = 3,
  kxDocManualDepreciation = 4,
  kxDocTransfer = 5,
  kxDocWriteUp = 6,
  kxDocParameterChange = 7,
};

// Transaction types (U_TrnsID of the document lines and the asset line items; @KX_STRN).
enum KXTransactionType : long {
  kxTrnsAcquisition = 110,
  kxTrnsSubsequentAcquisition = 115,
  kxTrnsCreditMemo = 120,
  kxTrnsWriteUpAPC = 130,
  kxTrnsRetirementSale = 210,
  kxTrnsScrapping = 220,
  kxTrnsPartialRetirementSale = 230,
  kxTrnsPartialScrapping = 240,
  kxTrnsLVASaleWithPartner = 250,
  kxTrnsLVASaleWithoutPartner = 260,
  kxTrnsLVAScrapping = 270,
  kxTrnsTransfer = 310,
  kxTrnsPartialTransfer = 320,
  kxManualOrdinary = 410,
  kxManualUnplanned = 420,
  kxManualSpecial = 430,
  kxTrnsWriteUpDepreciation = 440,
  kxChangeDeprType = 510,
  kxChangeUseLife = 520,
  kxChangeDprDate = 530,
  kxChangeSalvageValue = 540,
};

// The transaction type a stored id names; none for an id that names no type. A switch over the
// types names every one and has no default branch, so that the compiler (-Werror=switch) finds
// each switch a new type is missing from, this one first.
std::optional<KXTransactionType> KXTransactionTypeOf(long id);
// The same; an id that names no type is logged as an error of the scope ("Unknown transaction
// type: <id>"): a row the add-on never writes is not passed over in silence.
std::optional<KXTransactionType> KXTransactionTypeOf(long id, const CLogScope& scope);
// What a line item of a transaction type does to its asset's values, as the engine, the
// asset's values and the values by period read it; each switches over these, not the types.
enum class KXValueEffect {
  kAcquisition,      // 110, 115, 120
  kWriteUpAPC,       // 130
  kRetirement,       // 210 to 240
  kTransfer,         // 310, 320
  kManualOrdinary,   // 410
  kManualUnplanned,  // 420
  kManualSpecial,    // 430
  kParameterChange,  // 510, 520, 530
  kNone,             // 250 to 270, 440, 540: no value of their own there
};
KXValueEffect KXValueEffectOf(KXTransactionType type);

// Whether a line item that names another asset as its receiver moves values to it: the
// transfers do; the sender's acquisitions, retirements and manual depreciation do not, and any
// other type is logged as uncovered (Debug0), an id that names none as unknown.
bool KXItemMovesValuesToReceiver(long id, const CLogScope& scope);

// Codes compare exactly; an unknown code reads as 0, an unknown number writes as "0000" / "00".
long DocTypeFromCode(const std::string& code);
std::string DocTypeToCode(long docType);
long OffsetTypeFromCode(const std::string& code);
std::string OffsetTypeToCode(long offsetType);
long LineTargetFromCode(const std::string& code);
std::string LineTargetToCode(long lineTarget);
std::string BoolToYN(bool value);

// One @KX_ODOC row. Holds the host key column Code as RowCode.
class CKXDocumentCntr : public Persistence::CNQValueContainer {
 public:
  CKXDocumentCntr() = default;

  // Texts empty, numbers 0, not cancelled, dates and the creation stamp empty.
  void Clear() { *this = CKXDocumentCntr(); }
  void CopyFrom(const CKXDocumentCntr& other) { *this = other; }

  std::string GetDocNum() const { return doc_num_; }
  void SetDocNum(const std::string& value) { doc_num_ = value; }
  std::string GetFisYear() const { return fis_year_; }
  void SetFisYear(const std::string& value) { fis_year_ = value; }
  long GetTrnsID() const { return trns_id_; }
  void SetTrnsID(long value) { trns_id_ = value; }
  bool GetCanceled() const { return canceled_; }
  void SetCanceled(bool value) { canceled_ = value; }
  std::string GetGLDocNum() const { return gl_doc_num_; }
  void SetGLDocNum(const std::string& value) { gl_doc_num_ = value; }
  CNQDateTime GetPostDate() const { return post_date_; }
  void SetPostDate(const CNQDateTime& value) { post_date_ = value; }
  long GetPostPrd() const { return post_prd_; }
  void SetPostPrd(long value) { post_prd_ = value; }
  std::string GetPostDesc() const { return post_desc_; }
  void SetPostDesc(const std::string& value) { post_desc_ = value; }
  long GetDocType() const { return doc_type_; }
  void SetDocType(long value) { doc_type_ = value; }
  std::string GetCode() const { return code_; }
  void SetCode(const std::string& value) { code_ = value; }
  std::string GetRowCode() const { return row_code_; }
  void SetRowCode(const std::string& value) { row_code_ = value; }
  std::string GetDprTypID() const { return dpr_typ_id_; }
  void SetDprTypID(const std::string& value) { dpr_typ_id_ = value; }
  CNQDateTime GetGLPostDt() const { return gl_post_dt_; }
  void SetGLPostDt(const CNQDateTime& value) { gl_post_dt_ = value; }
  std::string GetRef() const { return ref_; }
  void SetRef(const std::string& value) { ref_ = value; }

  // Creation stamp: the current user, date and time of the host application.
  void SetCreationTimeStamp(const std::shared_ptr<QELtvuiCOM::IApplication>& application);
  // Creation stamp from given values.
  void SetCreationDateTime(const CNQDateTime& dateTime, const std::string& user);
  CNQDateTime GetCreationDate() const { return creation_.GetDateTime().DateOnly(); }
  CNQDateTime GetCreationDateTime() const { return creation_.GetDateTime(); }
  // The time as the host's integer hhmm.
  long GetCreationTime() const { return creation_.GetTimeAsInt(); }
  std::string GetCreationUser() const { return creation_.GetUser(); }

 private:
  std::string doc_num_;
  std::string fis_year_;
  long trns_id_ = 0;
  bool canceled_ = false;
  std::string gl_doc_num_;
  CNQDateTime post_date_;
  long post_prd_ = 0;
  std::string post_desc_;
  long doc_type_ = 0;
  std::string code_;
  HmxUtilities::CHMXTimeStamp creation_;
  std::string row_code_;
  std::string dpr_typ_id_;
  CNQDateTime gl_post_dt_;
  std::string ref_;
};

// One @KX_ODOC2 row.
class CKXDocumentLineCntr : public Persistence::CNQValueContainer {
 public:
  CKXDocumentLineCntr() = default;

  // Texts empty, numbers and amounts 0, not cancelled, dates empty.
  void Clear() { *this = CKXDocumentLineCntr(); }
  void CopyFrom(const CKXDocumentLineCntr& other) { *this = other; }

  std::string GetDocNum() const { return doc_num_; }
  void SetDocNum(const std::string& value) { doc_num_ = value; }
  long GetPosNum() const { return pos_num_; }
  void SetPosNum(long value) { pos_num_ = value; }
  bool GetCanceled() const { return canceled_; }
  void SetCanceled(bool value) { canceled_ = value; }
  long GetPosTyp() const { return pos_typ_; }
  void SetPosTyp(long value) { pos_typ_ = value; }
  std::string GetAccount() const { return account_; }
  void SetAccount(const std::string& value) { account_ = value; }
  std::string GetAcctRevn() const { return acct_revn_; }
  void SetAcctRevn(const std::string& value) { acct_revn_ = value; }
  std::string GetFisYear() const { return fis_year_; }
  void SetFisYear(const std::string& value) { fis_year_ = value; }
  long GetPostPrd() const { return post_prd_; }
  void SetPostPrd(long value) { post_prd_ = value; }
  long GetTrnsID() const { return trns_id_; }
  void SetTrnsID(long value) { trns_id_ = value; }
  CNQDateTime GetPostDate() const { return post_date_; }
  void SetPostDate(const CNQDateTime& value) { post_date_ = value; }
  CNQCurrency GetPrice() const { return price_; }
  void SetPrice(const CNQCurrency& value) { price_ = value; }
  std::string GetCurrency() const { return currency_; }
  void SetCurrency(const std::string& value) { currency_ = value; }
  std::string GetTaxKey() const { return tax_key_; }
  void SetTaxKey(const std::string& value) { tax_key_ = value; }
  CNQCurrency GetTaxAmt() const { return tax_amt_; }
  void SetTaxAmt(const CNQCurrency& value) { tax_amt_ = value; }
  std::string GetRemark() const { return remark_; }
  void SetRemark(const std::string& value) { remark_ = value; }
  CNQCurrency GetDebit() const { return debit_; }
  void SetDebit(const CNQCurrency& value) { debit_ = value; }
  CNQCurrency GetCredit() const { return credit_; }
  void SetCredit(const CNQCurrency& value) { credit_ = value; }
  std::string GetCurrCode() const { return curr_code_; }
  void SetCurrCode(const std::string& value) { curr_code_ = value; }
  CNQCurrency GetDebitLC() const { return debit_lc_; }
  void SetDebitLC(const CNQCurrency& value) { debit_lc_ = value; }
  CNQCurrency GetCreditLC() const { return credit_lc_; }
  void SetCreditLC(const CNQCurrency& value) { credit_lc_ = value; }
  CNQCurrency GetDebitSC() const { return debit_sc_; }
  void SetDebitSC(const CNQCurrency& value) { debit_sc_ = value; }
  CNQCurrency GetCreditSC() const { return credit_sc_; }
  void SetCreditSC(const CNQCurrency& value) { credit_sc_ = value; }
  long GetDprArID() const { return dpr_ar_id_; }
  void SetDprArID(long value) { dpr_ar_id_ = value; }
  CNQCurrency GetQty() const { return qty_; }
  void SetQty(const CNQCurrency& value) { qty_ = value; }

 private:
  std::string doc_num_;
  long pos_num_ = 0;
  bool canceled_ = false;
  long pos_typ_ = 0;
  std::string account_;
  std::string acct_revn_;
  std::string fis_year_;
  long post_prd_ = 0;
  long trns_id_ = 0;
  CNQDateTime post_date_;
  CNQCurrency price_;
  std::string currency_;
  std::string tax_key_;
  CNQCurrency tax_amt_;
  std::string remark_;
  CNQCurrency debit_;
  CNQCurrency credit_;
  std::string curr_code_;
  CNQCurrency debit_lc_;
  CNQCurrency credit_lc_;
  CNQCurrency debit_sc_;
  CNQCurrency credit_sc_;
  long dpr_ar_id_ = 0;
  CNQCurrency qty_;
};

// The headers of one document type (uncached, loaded at construction), keyed by U_DocNum.
class CKXDocumentPCol : public TKXFieldListPCol<CKXDocumentCntr> {
 public:
  CKXDocumentPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company, long docType);
  ~CKXDocumentPCol() override;

  KXFieldList<CKXDocumentCntr> Fields() const override;
  void AfterRead(CKXDocumentCntr& header, const Persistence::TyFieldValues& values) const override;

  using CNQPersistentCollection::Add;
  using CNQPersistentCollection::Exists;
  using CNQPersistentCollection::Find;
  using CNQPersistentCollection::Remove;
  using CNQPersistentCollection::Update;
  // Clears the header and reads the document; false (header cleared) when there is none.
  bool Find(const std::string& docNum, CKXDocumentCntr& header);
  HRESULT Update(const CKXDocumentCntr& header);
  HRESULT Remove(const std::string& docNum);
  bool Exists(const std::string& docNum);
};

// The lines of one document (by-account flag 0), or every line whose U_Account or U_AcctRevn
// is an asset number (flag 1). Key operations need the document: opened by account, Find and
// Exists answer false, Update and Remove throw.
class CKXDocumentLinePCol : public TKXFieldListPCol<CKXDocumentLineCntr> {
 public:
  CKXDocumentLinePCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& key,
                      int byAccount = 0);
  ~CKXDocumentLinePCol() override;

  KXFieldList<CKXDocumentLineCntr> Fields() const override;

  using CNQPersistentCollection::Exists;
  using CNQPersistentCollection::Find;
  using CNQPersistentCollection::Remove;
  using CNQPersistentCollection::Update;
  bool Find(long posNum, CKXDocumentLineCntr& line);
  HRESULT Update(const CKXDocumentLineCntr& line);
  HRESULT Remove(long posNum);
  bool Exists(long posNum);

 private:
  Persistence::TyFieldValues KeyOf(long posNum) const;

  std::string key_;
  int by_account_;
};
