// The lines of a manual depreciation: one asset and one depreciation area ("*" for all of the
// asset's areas) per line, with the accounts of the document's depreciation kind (ordinary
// 410, unplanned 420 or special 430). The lines check the assets and their values, build the
// journal entry's postings and store the line rows and the line items that the depreciation
// engine reads.
#pragma once

#include <memory>
#include <string>

#include "addon/assets/asset_documents.h"
#include "addon/documents/document_lines.h"
#include "addon/hostdata/host_posting_periods.h"

// The area text of all areas (the kinds of manual depreciation are transaction types).
inline constexpr const char* kxAllAreas = "*";

class CKXAccountDetermination;
class CKXDeprAreas;
class CKXDeprTypes;
class CKXDocument_LinePosting;
class CKXDocument_LinePostings;
class KXCDTN_Array;

class CKXManDepreciation_Line : public CKXDocument_Line {
 public:
  CKXManDepreciation_Line(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                          const std::shared_ptr<QELtvuiCOM::IApplication>& application);
  ~CKXManDepreciation_Line() override;

  // The base line's clear; accounts empty, area "*".
  void Clear();

  const std::string& GetDprArea() const { return dpr_area_; }
  void SetDprArea(const std::string& value) { dpr_area_ = value; }
  const std::string& GetDeprAccount() const { return depr_account_; }
  void SetDeprAccount(const std::string& value) { depr_account_ = value; }
  const std::string& GetAccumDeprAccount() const { return accum_depr_account_; }
  void SetAccumDeprAccount(const std::string& value) { accum_depr_account_ = value; }
  bool IsDirectDp() const { return direct_dp_; }
  void SetDirectDp(bool value) { direct_dp_ = value; }
  bool PostsToGL() const { return posts_to_gl_; }
  void SetPostsToGL(bool value) { posts_to_gl_ = value; }

 private:
  std::string depr_account_;
  std::string dpr_area_ = "*";
  std::string accum_depr_account_;
  bool direct_dp_ = false;
  bool posts_to_gl_ = false;
};

class CKXManDepreciation_Lines : public CKXDocument_Lines {
 public:
  CKXManDepreciation_Lines(const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                           const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                           CKXBoFixedAssets* fixedAssets, long transType);
  ~CKXManDepreciation_Lines() override;

  HRESULT Validate(const CNQDateTime& date, bool flag, const std::string& text) override;
  HRESULT TakeCode(const std::string& code) override;
  HRESULT SetTax(const std::string& taxCode) override;
  void Log() override;
  int Add() override;
  HRESULT AddLines(const std::string& docNum) override;
  // Cancelling a manual depreciation leaves the asset's master data as it is.
  HRESULT UpdateMasterDataAfterCancel(const std::string& asstNum) override;
  int GetPostingCompatibility(const CKXTransactionLineItemCntr& lineItem) override;

  // 410 for "PL", 420 for "UP", 430 for anything else (a special depreciation type). The
  // accounts of every line with an asset follow the new kind.
  void SetDocType(const std::string& docType);
  long GetTransType() const { return trans_type_; }
  void SetTransType(long value) { trans_type_ = value; }
  bool DecreasesBase() const { return decreases_base_; }
  void SetDecreasesBase(bool value) { decreases_base_ = value; }
  const std::string& GetPoolID() const { return pool_id_; }
  void SetPoolID(const std::string& value) { pool_id_ = value; }
  CKXDeprAreas* GetDprAreas() const { return depr_areas_.get(); }
  CKXDeprTypes* GetDeprTypes() const { return depr_types_.get(); }

  HRESULT InitializeFiscalPeriod(const CNQDateTime& date);
  const HmxUtilities::CboOFPR& GetPostingPeriod() const { return *posting_period_; }
  // 0, or 1 after 22103 / 22112 for another line of the same asset and area.
  HRESULT CheckDuplicate(const std::string& area);
  // The amount, not below zero.
  std::vector<KXTypedLineValue> TypedValues() const override;
  // 1 when the current line's asset has no parameters for the area in its fiscal year.
  HRESULT CheckDprArea(long areaId);
  // 1 with kind 2 (APC below the amount) or kind 1 (the amount above what the value may
  // lose); else the last value computation's result.
  HRESULT CheckNBV(const std::string& fisYear, const HmxUtilities::CboOFPR& period, int& kind);
  HRESULT FillGLDocumentLines(CKXDocument_LinePostings& postings, const CNQDateTime& documentDate);
  HRESULT PostLines(const std::string& docNum, const CNQDateTime& documentDate,
                    const std::string& fisYear, long periodNumber,
                    CKXDocument_LinePostings& postings);

  CKXManDepreciation_Line& CurrentManLine() const;
  const std::string& GetDprArea() const { return CurrentManLine().GetDprArea(); }
  void SetDprArea(const std::string& value) { CurrentManLine().SetDprArea(value); }

 private:
  CKXManDepreciation_Line& LineAt(int index) const;
  // Takes the accounts of the asset's class for the document's type into the line; 1 when the
  // class has no account determination (the line refused), the line untouched.
  HRESULT DetermineAccounts(CKXManDepreciation_Line& line);
  std::vector<std::string> LineAccounts() const override;
  HRESULT TakeLineAccounts() override;
  // The caption of the determination's field the depreciation account of the type comes from.
  long DeprAccountField() const;
  HRESULT ValidateLine(int index, const CNQDateTime& date);
  HRESULT ValidateValues(int index);
  HRESULT CheckRowValues(const std::string& fisYear, const HmxUtilities::CboOFPR& period,
                         long areaId, const std::string& deprType, int& kind, HRESULT& computed);
  void AddLinePostings(int index, CKXDocument_LinePostings& postings,
                       const CNQDateTime& documentDate);
  void StoreLine(int index, const std::string& docNum, const CNQDateTime& documentDate,
                 const std::string& fisYear, long periodNumber,
                 const CKXDocument_LinePosting* posting);
  HRESULT StoreLineItems(int index, const std::string& docNum, const CNQDateTime& documentDate,
                         const std::string& fisYear, long periodNumber, const CNQCurrency& amount);

  long trans_type_;
  std::unique_ptr<HmxUtilities::CboOFPR> posting_period_;
  bool decreases_base_ = false;
  std::string pool_id_;
  std::unique_ptr<CKXDeprAreas> depr_areas_;
  std::unique_ptr<CKXDeprTypes> depr_types_;
};
