// The G/L postings of an asset document before they become a journal entry: one record per
// journal-entry line, cumulated postings summed per account, currency, side and tax group.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/currency.h"
#include "platform/hresult.h"

class CLogScope;

class CKXDocument_LinePosting {
 public:
  // lineCode: 0 debit, 1 credit.
  CKXDocument_LinePosting(int lineCode, std::string currency, bool cumulated)
      : line_code_(lineCode), currency_(std::move(currency)), cumulated_(cumulated) {}

  int GetLineID() const { return line_id_; }
  void SetLineID(int value) { line_id_ = value; }
  int GetLineCode() const { return line_code_; }
  void SetLineCode(int value) { line_code_ = value; }
  int GetPosNo() const { return pos_no_; }
  void SetPosNo(int value) { pos_no_ = value; }
  const std::string& GetType() const { return type_; }
  void SetType(const std::string& value) { type_ = value; }
  const std::string& GetAccount() const { return account_; }
  void SetAccount(const std::string& value) { account_ = value; }
  const std::string& GetShortName() const { return short_name_; }
  void SetShortName(const std::string& value) { short_name_ = value; }
  const CNQCurrency& GetCredit() const { return credit_; }
  void SetCredit(const CNQCurrency& value) { credit_ = value; }
  const CNQCurrency& GetCreditFC() const { return credit_fc_; }
  void SetCreditFC(const CNQCurrency& value) { credit_fc_ = value; }
  const CNQCurrency& GetCreditSys() const { return credit_sys_; }
  void SetCreditSys(const CNQCurrency& value) { credit_sys_ = value; }
  const CNQCurrency& GetDebit() const { return debit_; }
  void SetDebit(const CNQCurrency& value) { debit_ = value; }
  const CNQCurrency& GetDebitFC() const { return debit_fc_; }
  void SetDebitFC(const CNQCurrency& value) { debit_fc_ = value; }
  const CNQCurrency& GetDebitSys() const { return debit_sys_; }
  void SetDebitSys(const CNQCurrency& value) { debit_sys_ = value; }
  const std::string& GetCurrency() const { return currency_; }
  void SetCurrency(const std::string& value) { currency_ = value; }
  bool IsCumulated() const { return cumulated_; }
  void SetCumulated(bool value) { cumulated_ = value; }
  const std::string& GetUserKey() const { return user_key_; }
  void SetUserKey(const std::string& value) { user_key_ = value; }
  const std::string& GetDesc() const { return desc_; }
  void SetDesc(const std::string& value) { desc_ = value; }
  const std::string& GetTaxGroup() const { return tax_group_; }
  void SetTaxGroup(const std::string& value) { tax_group_ = value; }
  const std::string& GetReference() const { return reference_; }
  void SetReference(const std::string& value) { reference_ = value; }
  const std::string& GetRef2() const { return ref2_; }
  void SetRef2(const std::string& value) { ref2_ = value; }
  const std::string& GetProject() const { return project_; }
  void SetProject(const std::string& value) { project_ = value; }
  const std::string& GetDistrRule() const { return distr_rule_; }
  void SetDistrRule(const std::string& value) { distr_rule_ = value; }
  const CNQCurrency& GetBaseAmount() const { return base_amount_; }
  void SetBaseAmount(const CNQCurrency& value) { base_amount_ = value; }

  // The debit (line code 0) or credit amount in local or foreign currency.
  void SetAmount(bool local, const CNQCurrency& amount);

  // Account "@@" currency "Debit"/"Credit" tax group.
  static std::string CumulationKey(int lineCode, const std::string& account,
                                   const std::string& currency, const std::string& taxGroup);
  std::string CumulationKey() const;

  void LogGLDocument(const CLogScope& scope) const;

 private:
  int line_id_ = 0;
  int line_code_ = 0;
  int pos_no_ = 0;
  std::string type_;
  std::string account_;
  std::string short_name_;
  CNQCurrency credit_;
  CNQCurrency credit_fc_;
  CNQCurrency credit_sys_;
  CNQCurrency debit_;
  CNQCurrency debit_fc_;
  CNQCurrency debit_sys_;
  std::string currency_;
  bool cumulated_ = false;
  std::string user_key_;
  std::string desc_;
  std::string tax_group_;
  std::string reference_;
  std::string ref2_;
  std::string project_;
  std::string distr_rule_;
  CNQCurrency base_amount_;
};

class CKXDocument_LinePostings {
 public:
  explicit CKXDocument_LinePostings(std::string docNum) : doc_num_(std::move(docNum)) {}
  virtual ~CKXDocument_LinePostings() = default;

  // Sums a cumulated posting into the first record of its key, else appends it with the next
  // Line ID. An empty account takes the short name (also in the caller's record).
  bool AddPosting(CKXDocument_LinePosting& posting);
  int GetCount() const { return static_cast<int>(postings_.size()); }
  // Throws _com_error(E_FAIL) outside 0..count-1.
  CKXDocument_LinePosting& GetPosting(int index);
  // The first record with the side, line number and user key (exact); -1 when none.
  int FindPosting(int lineCode, int posNo, const std::string& userKey) const;
  int FindByKey(int lineCode, const std::string& account, const std::string& currency,
                const std::string& taxGroup) const;
  bool RemoveLastPosting();
  HRESULT LogGLDocument() const;

 private:
  std::string doc_num_;
  std::vector<CKXDocument_LinePosting> postings_;
  std::vector<std::pair<std::string, int>> keys_;
};

// What a partial retirement or transfer takes of one area's values: each a share rounded to the
// cent.
struct KXAssetPartValues {
  CNQCurrency apc;
  CNQCurrency ordinary;
  CNQCurrency unplanned;
  CNQCurrency special;

  CNQCurrency Depreciation() const { return ordinary + unplanned + special; }
  CNQCurrency NetBookValue() const { return apc - Depreciation(); }
};

// The share a partial retirement or transfer takes of an asset: a part of the whole (a quantity
// of the asset's quantity, or an amount of its APC).
struct KXAssetShare {
  CNQCurrency part;
  CNQCurrency whole;

  // The value's share rounded to the cent, once: the amount that is posted and stored alike.
  // Without a whole, `percentage` percent of the value.
  CNQCurrency Of(const CNQCurrency& value, const CNQCurrency& percentage) const {
    if (whole.IsZero()) return CNQCurrency::MulDiv(value, percentage, 100, 2);
    return CNQCurrency::MulDiv(value, part, whole, 2);
  }
  // The same share unrounded (to the currency's sixth decimal).
  CNQCurrency Exact(const CNQCurrency& value, const CNQCurrency& percentage) const {
    if (whole.IsZero()) return CNQCurrency::MulDiv(value, percentage, 100);
    return CNQCurrency::MulDiv(value, part, whole);
  }
  // The shares of an area's APC and accumulated depreciation. Each is rounded once; when the
  // asset's book value is no less than zero, the part's book value is the share of the book
  // value rounded once too: the cents the depreciation shares are off it go, one at a time, to
  // the share whose rounding moved it furthest the other way. So neither the part nor what is
  // left of the asset ends below zero or above its APC. An asset depreciated beyond its cost
  // keeps the shares as rounded.
  KXAssetPartValues ValuesOfPart(const CNQCurrency& apc, const CNQCurrency& ordinary,
                                 const CNQCurrency& unplanned, const CNQCurrency& special,
                                 const CNQCurrency& percentage) const;

 private:
  // Of the depreciation shares whose whole is not zero, the one whose rounding lost most
  // downwards (`up`) or upwards; -1 when none.
  int FurthestRounded(const CNQCurrency (&whole)[3], const CNQCurrency* const (&shares)[3],
                      const CNQCurrency& percentage, bool up) const;
};
