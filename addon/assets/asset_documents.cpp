/*
 * Translates between the codes stored in the document tables and the numbers the code works with,
 * sorts transaction type ids by their effect on asset values, and binds the header and line rows
 * to their table columns. Each collection hands out one static field table through Fields, pairing
 * a column with a getter, a setter and, where needed, a converter, so a row is read and written by
 * the same description. The constructors fix which rows a collection covers: the header collection
 * only defines its selection, while the line collection loads at once. The typed Find, Update,
 * Remove and Exists turn their arguments into key fields and pass these to the inherited
 * overloads.
 */
#include "addon/assets/asset_documents.h"

#include <array>
#include <memory>
#include <string>

#include "addon/base/field_values.h"
#include "addon/config/asset_trans_types.h"
#include "framework/conditions.h"
#include "framework/log.h"
#include "framework/persistence_exception.h"

using Persistence::CConditions;
using Persistence::TyFieldValues;

namespace {

// The order is the mapping: the position counted from 1 has to equal the KXDocumentType value.
// "RETM" stands third and so means 3, kxDocRetirement. Moving an entry would change the meaning of
// stored codes, so a new type goes at the end of both the list and the enum.
constexpr std::array<const char*, 7> kDocTypeCodes = {"ACQU", "CRME", "RETM", "MNDP",
                                                      "TRNS", "WRUP", "CHOP"};

// Position (from 1) of the code in the list, else 0.
template <std::size_t N>
long IndexOfCode(const std::array<const char*, N>& codes, const std::string& code) {
  // The first exact match wins, compared case by case: "CRME" is found at index 1 and gives 2,
  // while "crme" runs through the whole list and gives 0.
  for (std::size_t i = 0; i < N; ++i) {
    if (code == codes[i]) return static_cast<long>(i + 1);
  }
  // No entry can yield 0, because the positions start at 1, so callers can tell an unknown code
  // from a known one.
  return 0;
}

// Offset types: "BP" is 1 and "GL" is 2.
constexpr std::array<const char*, 2> kOffsetTypeCodes = {"BP", "GL"};
// Line targets: "FA" is 1 and "GL" is 2. This numbering belongs to U_PosTyp alone; it is not
// interchangeable with the offset types, although "GL" is 2 in both.
constexpr std::array<const char*, 2> kLineTargetCodes = {"FA", "GL"};

// The inverse of IndexOfCode for numbers from 1 to N; all others give the caller's placeholder
// text.
template <std::size_t N>
std::string CodeAt(const std::array<const char*, N>& codes, long number, const char* unknown) {
  // Checked before the subtraction and the cast: a number of 0 would otherwise become -1 and wrap
  // to a huge unsigned index.
  if (number < 1 || number > static_cast<long>(N)) return unknown;
  return codes[static_cast<std::size_t>(number - 1)];
}

}  // namespace

long DocTypeFromCode(const std::string& code) { return IndexOfCode(kDocTypeCodes, code); }
// The placeholder is not in the list, so it reads back as 0. A document type of 9 is therefore
// written as "0000" and comes back as 0, not as 9.
std::string DocTypeToCode(long docType) { return CodeAt(kDocTypeCodes, docType, "0000"); }
long OffsetTypeFromCode(const std::string& code) { return IndexOfCode(kOffsetTypeCodes, code); }
std::string OffsetTypeToCode(long offsetType) { return CodeAt(kOffsetTypeCodes, offsetType, "00"); }
long LineTargetFromCode(const std::string& code) { return IndexOfCode(kLineTargetCodes, code); }
std::string LineTargetToCode(long lineTarget) { return CodeAt(kLineTargetCodes, lineTarget, "00"); }
std::string BoolToYN(bool value) { return value ? "Y" : "N"; }

std::optional<KXTransactionType> KXTransactionTypeOf(long id) {
  // The enum has long as its fixed underlying type, so the cast is well defined for every id, also
  // for one without an enumerator; the switch then decides whether it names a type.
  const auto type = static_cast<KXTransactionType>(id);
  switch (type) {
    case kxTrnsAcquisition:
    case kxTrnsSubsequentAcquisition:
    case kxTrnsCreditMemo:
    case kxTrnsWriteUpAPC:
    case kxTrnsRetirementSale:
    case kxTrnsScrapping:
    case kxTrnsPartialRetirementSale:
    case kxTrnsPartialScrapping:
    case kxTrnsLVASaleWithPartner:
    case kxTrnsLVASaleWithoutPartner:
    case kxTrnsLVAScrapping:
    case kxTrnsTransfer:
    case kxTrnsPartialTransfer:
    case kxManualOrdinary:
    case kxManualUnplanned:
    case kxManualSpecial:
    case kxTrnsWriteUpDepreciation:
    case kxChangeDeprType:
    case kxChangeUseLife:
    case kxChangeDprDate:
    case kxChangeSalvageValue:
      return type;
  }
  // Reached by ids such as 0 or 999 that match no case.
  return std::nullopt;
}

std::optional<KXTransactionType> KXTransactionTypeOf(long id, const CLogScope& scope) {
  // The lookup itself is left to the overload without a scope, so there is a single list of known
  // ids; this one only adds the log entry and still returns the empty result to the caller.
  const std::optional<KXTransactionType> type = KXTransactionTypeOf(id);
  if (!type) scope.LogError("Unknown transaction type: %s", TrnsIDToString(id));
  return type;
}

// Groups the types so that callers need not list them: 210, 220, 230 and 240 all come out as
// kRetirement, for example.
KXValueEffect KXValueEffectOf(KXTransactionType type) {
  switch (type) {
    case kxTrnsAcquisition:
    case kxTrnsSubsequentAcquisition:
    case kxTrnsCreditMemo:
      return KXValueEffect::kAcquisition;
    case kxTrnsWriteUpAPC:
      return KXValueEffect::kWriteUpAPC;
    case kxTrnsRetirementSale:
    case kxTrnsScrapping:
    case kxTrnsPartialRetirementSale:
    case kxTrnsPartialScrapping:
      return KXValueEffect::kRetirement;
    case kxTrnsTransfer:
    case kxTrnsPartialTransfer:
      return KXValueEffect::kTransfer;
    case kxManualOrdinary:
      return KXValueEffect::kManualOrdinary;
    case kxManualUnplanned:
      return KXValueEffect::kManualUnplanned;
    case kxManualSpecial:
      return KXValueEffect::kManualSpecial;
    // The change of salvage value, 540, is not in this group; it falls under kNone below.
    case kxChangeDeprType:
    case kxChangeUseLife:
    case kxChangeDprDate:
      return KXValueEffect::kParameterChange;
    case kxTrnsLVASaleWithPartner:
    case kxTrnsLVASaleWithoutPartner:
    case kxTrnsLVAScrapping:
    case kxTrnsWriteUpDepreciation:
    case kxChangeSalvageValue:
      return KXValueEffect::kNone;
  }
  // Only a value outside the enumerators gets here, which a cast from long can produce. It is
  // treated as having no effect.
  return KXValueEffect::kNone;
}

bool KXItemMovesValuesToReceiver(long id, const CLogScope& scope) {
  // Takes the raw stored id, so an unknown one has to be sorted out first; it has already been
  // logged by this call when false is returned.
  const std::optional<KXTransactionType> type = KXTransactionTypeOf(id, scope);
  if (!type) return false;
  // Traced by example: 310 is a transfer and gives true, 210 is a retirement and gives false
  // without a log entry, 510 is a parameter change and gives false with one.
  switch (KXValueEffectOf(*type)) {
    case KXValueEffect::kTransfer:
      return true;
    case KXValueEffect::kAcquisition:
    case KXValueEffect::kWriteUpAPC:
    case KXValueEffect::kRetirement:
    case KXValueEffect::kManualOrdinary:
    case KXValueEffect::kManualUnplanned:
    case KXValueEffect::kManualSpecial:
      return false;
    case KXValueEffect::kParameterChange:
    case KXValueEffect::kNone:
      scope.LogDbg0("Uncovered transaction type: %s", TrnsIDToString(id));
      return false;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// CKXDocumentCntr

void CKXDocumentCntr::SetCreationTimeStamp(
    const std::shared_ptr<QELtvuiCOM::IApplication>& application) {
  // The pointer is dereferenced, so the caller has to pass an application that is present.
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
  SetKeysOnly(false);
  std::unique_ptr<CConditions> conditions = GetConditionsFromKeyFields(
      Persistence::TyFieldValues{{"U_TrnsID", _variant_t(DocTypeToCode(docType))}});
  // Defined, not read: the forms find and page by key, so the documents of the type (as many
  // as the register has assets) are read only by whoever walks them.
  Definition().SetKeyFields({"U_DocNum"});
  Definition().SetConditions(conditions.get());
  CConditions::Remove(conditions);
}

CKXDocumentPCol::~CKXDocumentPCol() = default;

namespace {

using DocRow = CKXDocumentCntr;
using DocFields = KXFields<DocRow>;
// U_TrnsID holds a document type code here, and U_DocType an offset type code, so "GL" in
// U_DocType reads as 2. The three creation columns have a getter but no setter, because they form
// one stamp that no single column can set; AfterRead fills it.
constexpr DocFields::Field kDocFields[] = {
    DocFields::Column<KXText, &DocRow::GetDocNum, &DocRow::SetDocNum>("U_DocNum"),
    DocFields::Column<KXText, &DocRow::GetFisYear, &DocRow::SetFisYear>("U_FisYear"),
    DocFields::Column<KXConverted<KXText, DocTypeFromCode, DocTypeToCode>, &DocRow::GetTrnsID,
                      &DocRow::SetTrnsID>("U_TrnsID"),
    DocFields::Column<KXYesNo, &DocRow::GetCanceled, &DocRow::SetCanceled>("U_Canceled"),
    DocFields::Column<KXText, &DocRow::GetGLDocNum, &DocRow::SetGLDocNum>("U_GLDocNum"),
    DocFields::Column<KXDate, &DocRow::GetPostDate, &DocRow::SetPostDate>("U_PostDate"),
    DocFields::Column<KXInt, &DocRow::GetPostPrd, &DocRow::SetPostPrd>("U_PostPrd"),
    DocFields::Column<KXText, &DocRow::GetPostDesc, &DocRow::SetPostDesc>("U_PostDesc"),
    DocFields::Column<KXConverted<KXText, OffsetTypeFromCode, OffsetTypeToCode>,
                      &DocRow::GetDocType, &DocRow::SetDocType>("U_DocType"),
    DocFields::Column<KXText, &DocRow::GetCode, &DocRow::SetCode>("U_Code"),
    DocFields::Column<KXText, &DocRow::GetRowCode, &DocRow::SetRowCode>("Code"),
    DocFields::Column<KXText, &DocRow::GetDprTypID, &DocRow::SetDprTypID>("U_DprTypID"),
    DocFields::Column<KXDate, &DocRow::GetGLPostDt, &DocRow::SetGLPostDt>("U_GLPostDt"),
    DocFields::Column<KXText, &DocRow::GetRef, &DocRow::SetRef>("U_Ref"),
    DocFields::WriteOnly<KXText, &DocRow::GetCreationUser>("U_CreaUser"),
    DocFields::WriteOnly<KXDate, &DocRow::GetCreationDate>("U_CreaDate"),
    DocFields::WriteOnly<KXInt, &DocRow::GetCreationTime>("U_CreaTime"),
};

}  // namespace

// The table has static storage, so the list stays valid for as long as anyone uses it.
KXFieldList<CKXDocumentCntr> CKXDocumentPCol::Fields() const { return kDocFields; }

// The creation is read as one stamp of date, time and user.
void CKXDocumentPCol::AfterRead(CKXDocumentCntr& header,
                                const Persistence::TyFieldValues& values) const {
  // Without this step a header read from the table would keep an empty creation stamp, and writing
  // it back would put that empty stamp into the creation columns.
  header.SetCreationDateTime(
      KXStampOf(GetValue(values, "U_CreaDate"), GetValue(values, "U_CreaTime")),
      KXTextOf(GetValue(values, "U_CreaUser")));
}

bool CKXDocumentPCol::Find(const std::string& docNum, CKXDocumentCntr& header) {
  header.Clear();
  // The braced list selects the inherited overload that takes field values. The using declarations
  // in the class keep it visible next to the overloads declared here, which would otherwise hide
  // it.
  return Find({{"U_DocNum", _variant_t(docNum)}}, header);
}

HRESULT CKXDocumentPCol::Update(const CKXDocumentCntr& header) {
  // The key comes from the header itself, so after SetDocNum with another number this addresses
  // the row of that number, not the one the header was read from.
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
  // A line is identified by its document and its position in it; the position alone repeats from
  // document to document.
  const Persistence::TyFieldNames keys = {"U_DocNum", "U_PosNum"};
  SetKeysOnly(false);
  std::unique_ptr<CConditions> conditions;
  if (by_account_ == 1) {
    // (U_Account = key OR U_AcctRevn = key): every line of the asset, both sides of transfers.
    conditions = CConditions::CreateNewInstance();
    // Each pass adds one condition and fills it in. The bracket opens only while the count is 1,
    // that is on U_Account.
    for (const char* field : {"U_Account", "U_AcctRevn"}) {
      conditions->Add();
      conditions->PutAlias(field);
      conditions->PutOperation(Persistence::nqCondEqual);
      conditions->PutComparedAlias("VT_BSTR");
      conditions->PutCondVal(key_);
      if (conditions->GetCount() == 1) conditions->PutBracketOpenNum(1);
    }
    // Placed after the loop so that both calls act on the last condition, U_AcctRevn: it closes
    // the bracket and is joined to U_Account by OR.
    conditions->PutBracketCloseNum(1);
    conditions->PutRelationship(Persistence::nqRelOr);
  } else {
    conditions = GetConditionsFromKeyFields({{"U_DocNum", _variant_t(key_)}});
  }
  // The conditions are lent as a plain pointer, so they are released only after the load.
  Load(keys, conditions.get());
  CConditions::Remove(conditions);
}

CKXDocumentLinePCol::~CKXDocumentLinePCol() = default;

namespace {

using DocLineRow = CKXDocumentLineCntr;
using DocLineFields = KXFields<DocLineRow>;
// U_TrnsID holds the transaction type id as text here, unlike the header's column of the same
// name. Every column has a setter, so the lines need no AfterRead.
constexpr DocLineFields::Field kDocLineFields[] = {
    DocLineFields::Column<KXText, &DocLineRow::GetDocNum, &DocLineRow::SetDocNum>("U_DocNum"),
    DocLineFields::Column<KXInt, &DocLineRow::GetPosNum, &DocLineRow::SetPosNum>("U_PosNum"),
    DocLineFields::Column<KXYesNo, &DocLineRow::GetCanceled, &DocLineRow::SetCanceled>(
        "U_Canceled"),
    DocLineFields::Column<KXConverted<KXText, LineTargetFromCode, LineTargetToCode>,
                          &DocLineRow::GetPosTyp, &DocLineRow::SetPosTyp>("U_PosTyp"),
    DocLineFields::Column<KXText, &DocLineRow::GetAccount, &DocLineRow::SetAccount>("U_Account"),
    DocLineFields::Column<KXText, &DocLineRow::GetAcctRevn, &DocLineRow::SetAcctRevn>("U_AcctRevn"),
    DocLineFields::Column<KXText, &DocLineRow::GetFisYear, &DocLineRow::SetFisYear>("U_FisYear"),
    DocLineFields::Column<KXInt, &DocLineRow::GetPostPrd, &DocLineRow::SetPostPrd>("U_PostPrd"),
    DocLineFields::Column<KXConverted<KXText, TrnsIDFromString, TrnsIDToString>,
                          &DocLineRow::GetTrnsID, &DocLineRow::SetTrnsID>("U_TrnsID"),
    DocLineFields::Column<KXDate, &DocLineRow::GetPostDate, &DocLineRow::SetPostDate>("U_PostDate"),
    DocLineFields::Column<KXAmount, &DocLineRow::GetPrice, &DocLineRow::SetPrice>("U_Price"),
    DocLineFields::Column<KXText, &DocLineRow::GetCurrency, &DocLineRow::SetCurrency>("U_Currency"),
    DocLineFields::Column<KXText, &DocLineRow::GetTaxKey, &DocLineRow::SetTaxKey>("U_TaxKey"),
    DocLineFields::Column<KXAmount, &DocLineRow::GetTaxAmt, &DocLineRow::SetTaxAmt>("U_TaxAmt"),
    DocLineFields::Column<KXText, &DocLineRow::GetRemark, &DocLineRow::SetRemark>("U_Remark"),
    DocLineFields::Column<KXAmount, &DocLineRow::GetDebit, &DocLineRow::SetDebit>("U_Debit"),
    DocLineFields::Column<KXAmount, &DocLineRow::GetCredit, &DocLineRow::SetCredit>("U_Credit"),
    DocLineFields::Column<KXText, &DocLineRow::GetCurrCode, &DocLineRow::SetCurrCode>("U_CurrCode"),
    DocLineFields::Column<KXAmount, &DocLineRow::GetDebitLC, &DocLineRow::SetDebitLC>("U_DebitLC"),
    DocLineFields::Column<KXAmount, &DocLineRow::GetCreditLC, &DocLineRow::SetCreditLC>(
        "U_CreditLC"),
    DocLineFields::Column<KXAmount, &DocLineRow::GetDebitSC, &DocLineRow::SetDebitSC>("U_DebitSC"),
    DocLineFields::Column<KXAmount, &DocLineRow::GetCreditSC, &DocLineRow::SetCreditSC>(
        "U_CreditSC"),
    DocLineFields::Column<KXInt, &DocLineRow::GetDprArID, &DocLineRow::SetDprArID>("U_DprArID"),
    DocLineFields::Column<KXAmount, &DocLineRow::GetQty, &DocLineRow::SetQty>("U_Qty"),
};

}  // namespace

KXFieldList<CKXDocumentLineCntr> CKXDocumentLinePCol::Fields() const { return kDocLineFields; }

// Combines the document this collection was opened for with a position. It makes sense only when
// key_ is a document number, which is why the callers test by_account_ first. The position is
// narrowed to 32 bits and has to fit.
TyFieldValues CKXDocumentLinePCol::KeyOf(long posNum) const {
  return {{"U_DocNum", _variant_t(key_)},
          {"U_PosNum", _variant_t(static_cast<std::int32_t>(posNum))}};
}

bool CKXDocumentLinePCol::Find(long posNum, CKXDocumentLineCntr& line) {
  // Opened by account, key_ is an asset number and cannot stand in U_DocNum. The return comes
  // before Clear, so the caller's line keeps its contents in this case.
  if (by_account_ != 0) return false;
  line.Clear();
  return Find(KeyOf(posNum), line);
}

HRESULT CKXDocumentLinePCol::Update(const CKXDocumentLineCntr& line) {
  if (by_account_ != 0)
    throw Persistence::CNQPersistenceException("CKXDocumentLinePCol::Update failed. Wrong key.");
  // Only the position is taken from the line; the document is that of the collection, whatever the
  // line's own GetDocNum says.
  return Update(KeyOf(line.GetPosNum()), line);
}

HRESULT CKXDocumentLinePCol::Remove(long posNum) {
  if (by_account_ != 0)
    throw Persistence::CNQPersistenceException("CKXDocumentLinePCol::Remove failed. Wrong key.");
  // For a collection opened on document "17", a position of 3 addresses the row with U_DocNum "17"
  // and U_PosNum 3.
  return Remove(KeyOf(posNum));
}

bool CKXDocumentLinePCol::Exists(long posNum) {
  if (by_account_ != 0) return false;
  return Exists(KeyOf(posNum));
}
