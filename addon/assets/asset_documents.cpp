#include "addon/assets/asset_documents.h"

#include <array>
#include <memory>
#include <string>

#include "addon/base/field_values.h"
#include "addon/config/asset_trans_types.h"
#include "framework/conditions.h"
#include "framework/persistence_exception.h"

using Persistence::CConditions;
using Persistence::CNQValueContainer;
using Persistence::TyFieldValues;

namespace {

constexpr std::array<const char*, 7> kDocTypeCodes = {"ACQU", "CRME", "RETM", "MNDP",
                                                      "TRNS", "WRUP", "CHOP"};

// Position (from 1) of the code in the list, else 0.
template <std::size_t N>
long IndexOfCode(const std::array<const char*, N>& codes, const std::string& code) {
  for (std::size_t i = 0; i < N; ++i) {
    if (code == codes[i]) return static_cast<long>(i + 1);
  }
  return 0;
}

constexpr std::array<const char*, 2> kOffsetTypeCodes = {"BP", "GL"};
constexpr std::array<const char*, 2> kLineTargetCodes = {"FA", "GL"};

template <std::size_t N>
std::string CodeAt(const std::array<const char*, N>& codes, long number, const char* unknown) {
  if (number < 1 || number > static_cast<long>(N)) return unknown;
  return codes[static_cast<std::size_t>(number - 1)];
}

}  // namespace

long DocTypeFromCode(const std::string& code) { return IndexOfCode(kDocTypeCodes, code); }
std::string DocTypeToCode(long docType) { return CodeAt(kDocTypeCodes, docType, "0000"); }
long OffsetTypeFromCode(const std::string& code) { return IndexOfCode(kOffsetTypeCodes, code); }
std::string OffsetTypeToCode(long offsetType) { return CodeAt(kOffsetTypeCodes, offsetType, "00"); }
long LineTargetFromCode(const std::string& code) { return IndexOfCode(kLineTargetCodes, code); }
std::string LineTargetToCode(long lineTarget) { return CodeAt(kLineTargetCodes, lineTarget, "00"); }
std::string BoolToYN(bool value) { return value ? "Y" : "N"; }

// ---------------------------------------------------------------------------------------------
// CKXDocumentCntr

void CKXDocumentCntr::SetCreationTimeStamp(
    const std::shared_ptr<QELtvuiCOM::IApplication>& application) {
  creation_.SetNow(*application);
}

void CKXDocumentCntr::SetCreationDateTime(const CNQDateTime& dateTime, const std::string& user) {
  creation_.Set(dateTime, user);
}

// ---------------------------------------------------------------------------------------------
// CKXDocumentPCol

CKXDocumentPCol::CKXDocumentPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                 long docType) {
  Connect(company, "@KX_ODOC", true);
  SetCorrelationName("A");
  const Persistence::TyFieldNames keys = {"U_DocNum"};
  SetKeysOnly(false);
  std::unique_ptr<CConditions> conditions = GetConditionsFromKeyFields(
      Persistence::TyFieldValues{{"U_TrnsID", _variant_t(DocTypeToCode(docType))}});
  Load(keys, conditions.get());
  CConditions::Remove(conditions);
}

CKXDocumentPCol::~CKXDocumentPCol() = default;

void CKXDocumentPCol::MapToContainer(const TyFieldValues& values, CNQValueContainer& container) {
  auto& header = static_cast<CKXDocumentCntr&>(container);
  header.SetDocNum(KXTextOf(GetValue(values, "U_DocNum")));
  header.SetFisYear(KXTextOf(GetValue(values, "U_FisYear")));
  header.SetTrnsID(DocTypeFromCode(KXTextOf(GetValue(values, "U_TrnsID"))));
  header.SetCanceled(KXTextOf(GetValue(values, "U_Canceled")) == "Y");
  header.SetGLDocNum(KXTextOf(GetValue(values, "U_GLDocNum")));
  header.SetPostDate(KXDateOf(GetValue(values, "U_PostDate")));
  header.SetPostPrd(GetValue(values, "U_PostPrd").ToLong());
  header.SetPostDesc(KXTextOf(GetValue(values, "U_PostDesc")));
  header.SetDocType(OffsetTypeFromCode(KXTextOf(GetValue(values, "U_DocType"))));
  header.SetCode(KXTextOf(GetValue(values, "U_Code")));
  CNQDateTime created = KXDateOf(GetValue(values, "U_CreaDate"));
  if (!created.IsNull()) created.SetTime(GetValue(values, "U_CreaTime").ToLong());
  header.SetCreationDateTime(created, KXTextOf(GetValue(values, "U_CreaUser")));
  header.SetRowCode(KXTextOf(GetValue(values, "Code")));
  header.SetDprTypID(KXTextOf(GetValue(values, "U_DprTypID")));
  header.SetGLPostDt(KXDateOf(GetValue(values, "U_GLPostDt")));
  header.SetRef(KXTextOf(GetValue(values, "U_Ref")));
}

void CKXDocumentPCol::ContainerToMap(const CNQValueContainer& container, TyFieldValues& values) {
  const auto& header = static_cast<const CKXDocumentCntr&>(container);
  values.clear();
  values["U_DocNum"] = _variant_t(header.GetDocNum());
  values["U_FisYear"] = _variant_t(header.GetFisYear());
  values["U_TrnsID"] = _variant_t(DocTypeToCode(header.GetTrnsID()));
  values["U_Canceled"] = _variant_t(BoolToYN(header.GetCanceled()));
  values["U_GLDocNum"] = _variant_t(header.GetGLDocNum());
  values["U_PostDate"] = KXDateValue(header.GetPostDate());
  values["U_PostPrd"] = _variant_t(static_cast<std::int32_t>(header.GetPostPrd()));
  values["U_PostDesc"] = _variant_t(header.GetPostDesc());
  values["U_DocType"] = _variant_t(OffsetTypeToCode(header.GetDocType()));
  values["U_Code"] = _variant_t(header.GetCode());
  values["U_CreaUser"] = _variant_t(header.GetCreationUser());
  values["U_CreaDate"] = KXDateValue(header.GetCreationDate());
  values["U_CreaTime"] = _variant_t(static_cast<std::int32_t>(header.GetCreationTime()));
  values["Code"] = _variant_t(header.GetRowCode());
  values["U_DprTypID"] = _variant_t(header.GetDprTypID());
  values["U_GLPostDt"] = KXDateValue(header.GetGLPostDt());
  values["U_Ref"] = _variant_t(header.GetRef());
}

bool CKXDocumentPCol::Find(const std::string& docNum, CKXDocumentCntr& header) {
  header.Clear();
  return Find({{"U_DocNum", _variant_t(docNum)}}, header);
}

HRESULT CKXDocumentPCol::Update(const CKXDocumentCntr& header) {
  return Update({{"U_DocNum", _variant_t(header.GetDocNum())}}, header);
}

HRESULT CKXDocumentPCol::Remove(const std::string& docNum) {
  return Remove({{"U_DocNum", _variant_t(docNum)}});
}

bool CKXDocumentPCol::Exists(const std::string& docNum) {
  return Exists({{"U_DocNum", _variant_t(docNum)}});
}

// ---------------------------------------------------------------------------------------------
// CKXDocumentLinePCol

CKXDocumentLinePCol::CKXDocumentLinePCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                         const std::string& key, int byAccount)
    : key_(key), by_account_(byAccount) {
  Connect(company, "@KX_ODOC2", true);
  SetCorrelationName("A");
  const Persistence::TyFieldNames keys = {"U_DocNum", "U_PosNum"};
  SetKeysOnly(false);
  std::unique_ptr<CConditions> conditions;
  if (by_account_ == 1) {
    // (U_Account = key OR U_AcctRevn = key): every line of the asset, both sides of transfers.
    conditions = CConditions::CreateNewInstance();
    for (const char* field : {"U_Account", "U_AcctRevn"}) {
      conditions->Add();
      conditions->PutAlias(field);
      conditions->PutOperation(Persistence::nqCondEqual);
      conditions->PutComparedAlias("VT_BSTR");
      conditions->PutCondVal(key_);
      if (conditions->GetCount() == 1) conditions->PutBracketOpenNum(1);
    }
    conditions->PutBracketCloseNum(1);
    conditions->PutRelationship(Persistence::nqRelOr);
  } else {
    conditions = GetConditionsFromKeyFields({{"U_DocNum", _variant_t(key_)}});
  }
  Load(keys, conditions.get());
  CConditions::Remove(conditions);
}

CKXDocumentLinePCol::~CKXDocumentLinePCol() = default;

void CKXDocumentLinePCol::MapToContainer(const TyFieldValues& values,
                                         CNQValueContainer& container) {
  auto& line = static_cast<CKXDocumentLineCntr&>(container);
  line.SetDocNum(KXTextOf(GetValue(values, "U_DocNum")));
  line.SetPosNum(GetValue(values, "U_PosNum").ToLong());
  line.SetCanceled(KXTextOf(GetValue(values, "U_Canceled")) == "Y");
  line.SetPosTyp(LineTargetFromCode(KXTextOf(GetValue(values, "U_PosTyp"))));
  line.SetAccount(KXTextOf(GetValue(values, "U_Account")));
  line.SetAcctRevn(KXTextOf(GetValue(values, "U_AcctRevn")));
  line.SetFisYear(KXTextOf(GetValue(values, "U_FisYear")));
  line.SetPostPrd(GetValue(values, "U_PostPrd").ToLong());
  line.SetTrnsID(TrnsIDFromString(KXTextOf(GetValue(values, "U_TrnsID"))));
  line.SetPostDate(KXDateOf(GetValue(values, "U_PostDate")));
  line.SetPrice(KXCurrencyOf(GetValue(values, "U_Price")));
  line.SetCurrency(KXTextOf(GetValue(values, "U_Currency")));
  line.SetTaxKey(KXTextOf(GetValue(values, "U_TaxKey")));
  line.SetTaxAmt(KXCurrencyOf(GetValue(values, "U_TaxAmt")));
  line.SetRemark(KXTextOf(GetValue(values, "U_Remark")));
  line.SetDebit(KXCurrencyOf(GetValue(values, "U_Debit")));
  line.SetCredit(KXCurrencyOf(GetValue(values, "U_Credit")));
  line.SetCurrCode(KXTextOf(GetValue(values, "U_CurrCode")));
  line.SetDebitLC(KXCurrencyOf(GetValue(values, "U_DebitLC")));
  line.SetCreditLC(KXCurrencyOf(GetValue(values, "U_CreditLC")));
  line.SetDebitSC(KXCurrencyOf(GetValue(values, "U_DebitSC")));
  line.SetCreditSC(KXCurrencyOf(GetValue(values, "U_CreditSC")));
  line.SetDprArID(GetValue(values, "U_DprArID").ToLong());
  line.SetQty(KXCurrencyOf(GetValue(values, "U_Qty")));
}

void CKXDocumentLinePCol::ContainerToMap(const CNQValueContainer& container,
                                         TyFieldValues& values) {
  const auto& line = static_cast<const CKXDocumentLineCntr&>(container);
  values.clear();
  values["U_DocNum"] = _variant_t(line.GetDocNum());
  values["U_PosNum"] = _variant_t(static_cast<std::int32_t>(line.GetPosNum()));
  values["U_Canceled"] = _variant_t(BoolToYN(line.GetCanceled()));
  values["U_PosTyp"] = _variant_t(LineTargetToCode(line.GetPosTyp()));
  values["U_Account"] = _variant_t(line.GetAccount());
  values["U_AcctRevn"] = _variant_t(line.GetAcctRevn());
  values["U_FisYear"] = _variant_t(line.GetFisYear());
  values["U_PostPrd"] = _variant_t(static_cast<std::int32_t>(line.GetPostPrd()));
  values["U_TrnsID"] = _variant_t(TrnsIDToString(line.GetTrnsID()));
  values["U_PostDate"] = KXDateValue(line.GetPostDate());
  values["U_Price"] = KXAmountValue(line.GetPrice());
  values["U_Currency"] = _variant_t(line.GetCurrency());
  values["U_TaxKey"] = _variant_t(line.GetTaxKey());
  values["U_TaxAmt"] = KXAmountValue(line.GetTaxAmt());
  values["U_Remark"] = _variant_t(line.GetRemark());
  values["U_Debit"] = KXAmountValue(line.GetDebit());
  values["U_Credit"] = KXAmountValue(line.GetCredit());
  values["U_CurrCode"] = _variant_t(line.GetCurrCode());
  values["U_DebitLC"] = KXAmountValue(line.GetDebitLC());
  values["U_CreditLC"] = KXAmountValue(line.GetCreditLC());
  values["U_DebitSC"] = KXAmountValue(line.GetDebitSC());
  values["U_CreditSC"] = KXAmountValue(line.GetCreditSC());
  values["U_DprArID"] = _variant_t(static_cast<std::int32_t>(line.GetDprArID()));
  values["U_Qty"] = KXAmountValue(line.GetQty());
}

TyFieldValues CKXDocumentLinePCol::KeyOf(long posNum) const {
  return {{"U_DocNum", _variant_t(key_)},
          {"U_PosNum", _variant_t(static_cast<std::int32_t>(posNum))}};
}

bool CKXDocumentLinePCol::Find(long posNum, CKXDocumentLineCntr& line) {
  if (by_account_ != 0) return false;
  line.Clear();
  return Find(KeyOf(posNum), line);
}

HRESULT CKXDocumentLinePCol::Update(const CKXDocumentLineCntr& line) {
  if (by_account_ != 0)
    throw Persistence::CNQPersistenceException("CKXDocumentLinePCol::Update failed. Wrong key.");
  return Update(KeyOf(line.GetPosNum()), line);
}

HRESULT CKXDocumentLinePCol::Remove(long posNum) {
  if (by_account_ != 0)
    throw Persistence::CNQPersistenceException("CKXDocumentLinePCol::Remove failed. Wrong key.");
  return Remove(KeyOf(posNum));
}

bool CKXDocumentLinePCol::Exists(long posNum) {
  if (by_account_ != 0) return false;
  return Exists(KeyOf(posNum));
}
