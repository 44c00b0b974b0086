/*
 * Collects the lines of a future journal entry in memory and works out cent-exact shares for
 * partial retirements and transfers. AddPosting builds a key from account, currency, side and tax
 * group, then either sums a cumulated posting into the first record with that key or appends a
 * record. Records and keys sit in two vectors that grow and shrink together, and the Line ID given
 * on appending is the index in both. The share arithmetic stands apart: ValuesOfPart rounds each
 * share, then shifts depreciation shares until the part's book value fits.
 */
#include "addon/documents/document_line_postings.h"

#include "addon/base/common.h"
#include "framework/log.h"
#include "platform/com_error.h"

// Line code 0 writes the debit side, any other value the credit side. The system currency amounts
// are not touched here.
void CKXDocument_LinePosting::SetAmount(bool local, const CNQCurrency& amount) {
  if (line_code_ == 0) {
    local ? SetDebit(amount) : SetDebitFC(amount);
  } else {
    local ? SetCredit(amount) : SetCreditFC(amount);
  }
}

// Account 161000, currency EUR, line code 0 and tax group V1 give 161000@@EURDebitV1. A line code
// other than 0 and 1 adds no side word. AddPosting and FindByKey both get their keys from here, so
// a change of format reaches both.
std::string CKXDocument_LinePosting::CumulationKey(int lineCode, const std::string& account,
                                                   const std::string& currency,
                                                   const std::string& taxGroup) {
  std::string key = account + "@@" + currency;
  if (lineCode == 0) key += "Debit";
  if (lineCode == 1) key += "Credit";
  return key + taxGroup;
}

std::string CKXDocument_LinePosting::CumulationKey() const {
  return CumulationKey(line_code_, account_, currency_, tax_group_);
}

void CKXDocument_LinePosting::LogGLDocument(const CLogScope& scope) const {
  scope.LogDbg0("--- Document Line Posting ---\n");
  scope.LogDbg0("Line code: '%d'\n", line_code_);
  scope.LogDbg0("Line ID  : '%d'\n", line_id_);
  scope.LogDbg0("Cumulated: '%s'\n", cumulated_ ? "TRUE" : "FALSE");
  scope.LogDbg0("Account  : '%s'\n", account_);
  scope.LogDbg0("ShortName: '%s'\n", short_name_);
  scope.LogDbg0("Type     : '%s'\n", type_);
  scope.LogDbg0("Credit   : '%s'\n", credit_.ToBSTR());
  scope.LogDbg0("CreditSys: '%s'\n", credit_sys_.ToBSTR());
  scope.LogDbg0("CreditFC : '%s'\n", credit_fc_.ToBSTR());
  scope.LogDbg0("Debit    : '%s'\n", debit_.ToBSTR());
  scope.LogDbg0("DebitSys : '%s'\n", debit_sys_.ToBSTR());
  scope.LogDbg0("DebitFC  : '%s'\n", debit_fc_.ToBSTR());
  scope.LogDbg0("Currency : '%s'\n", currency_);
  scope.LogDbg0("PosNo    : '%d'\n", pos_no_);
  scope.LogDbg0("User Key : '%s'\n", user_key_);
  scope.LogDbg0("Desc.    : '%s'\n", desc_);
  scope.LogDbg0("TaxGroup : '%s'\n", tax_group_);
  scope.LogDbg0("Reference: '%s'\n", reference_);
  scope.LogDbg0("Ref 2    : '%s'\n", ref2_);
}

bool CKXDocument_LinePostings::AddPosting(CKXDocument_LinePosting& posting) {
  // The account has to be filled in before the key is built, since it is part of the key.
  if (posting.GetAccount().empty()) posting.SetAccount(posting.GetShortName());
  const std::string key = posting.CumulationKey();
  if (posting.IsCumulated()) {
    // Keys of records that are not cumulated are searched too, so a cumulated posting can be
    // summed into one of them. Description and reference stay those of the found record, and the
    // caller's posting gets no Line ID.
    for (const auto& [known, lineId] : keys_) {
      if (known != key) continue;
      CKXDocument_LinePosting& found = postings_[lineId];
      found.SetCredit(found.GetCredit() + posting.GetCredit());
      found.SetCreditFC(found.GetCreditFC() + posting.GetCreditFC());
      found.SetCreditSys(found.GetCreditSys() + posting.GetCreditSys());
      found.SetDebit(found.GetDebit() + posting.GetDebit());
      found.SetDebitFC(found.GetDebitFC() + posting.GetDebitFC());
      found.SetDebitSys(found.GetDebitSys() + posting.GetDebitSys());
      return true;
    }
  }
  // The count before the push is the index the record is about to get, which is why a stored ID
  // can index postings_ directly.
  posting.SetLineID(GetCount());
  postings_.push_back(posting);
  keys_.emplace_back(key, posting.GetLineID());
  return true;
}

CKXDocument_LinePosting& CKXDocument_LinePostings::GetPosting(int index) {
  if (index < 0 || index >= GetCount()) throw _com_error(E_FAIL);
  return postings_[index];
}

int CKXDocument_LinePostings::FindPosting(int lineCode, int posNo,
                                          const std::string& userKey) const {
  for (const auto& posting : postings_) {
    if (posting.GetLineCode() == lineCode && posting.GetPosNo() == posNo &&
        posting.GetUserKey() == userKey) {
      return posting.GetLineID();
    }
  }
  return -1;
}

int CKXDocument_LinePostings::FindByKey(int lineCode, const std::string& account,
                                        const std::string& currency,
                                        const std::string& taxGroup) const {
  const std::string key =
      CKXDocument_LinePosting::CumulationKey(lineCode, account, currency, taxGroup);
  for (const auto& [known, lineId] : keys_) {
    if (known == key) return lineId;
  }
  return -1;
}

bool CKXDocument_LinePostings::RemoveLastPosting() {
  if (postings_.empty()) return false;
  // Both vectors lose their last entry, or FindByKey could return an ID past the end of postings_.
  // The remaining IDs still equal their index.
  postings_.pop_back();
  keys_.pop_back();
  return true;
}

HRESULT CKXDocument_LinePostings::LogGLDocument() const {
  CLogBase<CReturnValue<long>> scope("CKXDocument_LinePostings::LogGLDocument", GetLogContext(),
                                     false, S_OK);
  HRESULT result = S_OK;
  scope.LogDbg0("--- Document Line Postings ---\n");
  scope.LogDbg0("Doc No.  : '%s'\n", doc_num_);
  try {
    for (const auto& posting : postings_) posting.LogGLDocument(scope);
  } catch (const _com_error& error) {
    scope.LogError("Error while logging document line postings.\n");
    result = error.Error();
  }
  scope.LogDbg0("------------------------------\n");
  return scope.SetReturnValue(result);
}

// ---------------------------------------------------------------------------------------------
// KXAssetShare

KXAssetPartValues KXAssetShare::ValuesOfPart(const CNQCurrency& apc, const CNQCurrency& ordinary,
                                             const CNQCurrency& unplanned,
                                             const CNQCurrency& special,
                                             const CNQCurrency& percentage) const {
  KXAssetPartValues part{Of(apc, percentage), Of(ordinary, percentage), Of(unplanned, percentage),
                         Of(special, percentage)};
  const CNQCurrency zero;
  const CNQCurrency bookValue = apc - ordinary - unplanned - special;
  if (bookValue < zero) return part;
  // 1. What the depreciation shares leave the part above (more than zero) or below its share
  //    of the book value.
  CNQCurrency off = part.NetBookValue() - Of(bookValue, percentage);
  // 2. A cent at a time onto the share that rounding moved furthest the other way.
  const CNQCurrency whole[] = {ordinary, unplanned, special};
  CNQCurrency* const shares[] = {&part.ordinary, &part.unplanned, &part.special};
  const CNQCurrency cent("0.01");
  // One third of APC 100.00, ordinary 20.00 and unplanned 20.00 rounds to 33.33, 6.67 and 6.67, a
  // book value of 19.99 against a share of 20.00. So off is -0.01, ordinary drops to 6.66 and the
  // part's book value becomes 20.00.
  while (!off.IsZero()) {
    const bool up = off > zero;
    CNQCurrency step = up ? cent : zero - cent;
    // A remainder smaller than a cent is moved whole, so off lands on exactly zero and the loop
    // ends.
    if (up ? off < step : off > step) step = off;
    const int furthest = FurthestRounded(whole, shares, percentage, up);
    if (furthest < 0) break;
    *shares[furthest] += step;
    off -= step;
  }
  return part;
}

int KXAssetShare::FurthestRounded(const CNQCurrency (&whole)[3],
                                  const CNQCurrency* const (&shares)[3],
                                  const CNQCurrency& percentage, bool up) const {
  int furthest = -1;
  CNQCurrency furthestLost;
  for (int i = 0; i < 3; ++i) {
    if (whole[i].IsZero()) continue;
    const CNQCurrency exact = Exact(whole[i], percentage);
    const CNQCurrency lost = up ? exact - *shares[i] : *shares[i] - exact;
    // Strictly greater, so on a tie the earlier share wins: ordinary before unplanned before
    // special.
    if (furthest < 0 || lost > furthestLost) {
      furthest = i;
      furthestLost = lost;
    }
  }
  return furthest;
}
