// Depreciation types (@KX_CDPT) with their description in one language (@KX_CDPT1).
//
// The reading collection joins at most one text row per type: by type and language, and by
// country as well for the companies of "AU", "CA", "GB", "SG" and "ZA". Where the join by
// language alone finds several rows of one type (a New Zealand company whose data carries
// "AU" texts beside the base "US" ones), the type is listed once, with the row of the
// company's country, else the first in U_Country order.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "addon/config/depr_type_record.h"
#include "addon/config/language_country.h"
#include "addon/config/text_record_browser.h"
#include "addon/config/text_rows.h"
#include "framework/business_object.h"
#include "framework/log.h"
#include "framework/persistent_collection.h"
#include "host/data/fwd.h"
#include "platform/hresult.h"

// All types of the company, each with its text row in the collection's language.
class CKXDeprTypesPCol : public TKXFieldListPCol<CKXDeprTypesCntr> {
 public:
  CKXDeprTypesPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                   const CKXLanguage& language, const CKXCountry& country);
  ~CKXDeprTypesPCol() override;

  // Row to record: percentages divided by 100, codes from their texts, and the description
  // (the stored name when there is no text row) as DefName.
  KXFieldList<CKXDeprTypesCntr> Fields() const override;
  void AfterRead(CKXDeprTypesCntr& type, const Persistence::TyFieldValues& values) const override;
  // Record to row (@KX_CDPT only): codes as texts, percentages times 100.
  void ContainerToMap(const Persistence::CNQValueContainer& container,
                      Persistence::TyFieldValues& values) override;

  // Clears the record and fills it with the type; false when there is none.
  bool FindRecord(const std::string& id, CKXDeprTypesCntr& type);
  bool ExistsRecord(const std::string& id);
  // Writes; a failure throws CNQPersistenceException.
  void AddRecord(const CKXDeprTypesCntr& type);
  void UpdateRecord(const CKXDeprTypesCntr& type);
  void RemoveRecord(const std::string& id);

 protected:
  std::shared_ptr<const Persistence::detail::TyRowSet> ReadRows(const TyDataStamp& stamp) override;

 private:
  std::string country_;
  bool joined_by_country_;
};

// The text rows of one type, in every language and country.
class CKXDeprTypesDescPCol : public TKXTextRowsPCol<CKXDeprTypesCntr> {
 public:
  CKXDeprTypesDescPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                       const std::string& typeId);
};

class CKXDeprTypes
    : public TKXTextRecordBrowser<CKXDeprTypesCntr, CKXDeprTypesPCol, CKXDeprTypesDescPCol,
                                  &CKXDeprTypesCntr::GetDprTypID> {
 public:
  // The longest type id the type tables hold.
  static constexpr std::size_t kIdLength = 6;

  // Loads all types; throws _com_error(E_OUTOFMEMORY) when its parts cannot be made.
  CKXDeprTypes(const std::shared_ptr<QELtvbsCOM::ICompany>& company, const CKXLanguage& language,
               const CKXCountry& country);
  ~CKXDeprTypes() override;

  // The writes are those of TKXTextRecordBrowser; Goto clears the record to the defaults. Update
  // writes the row of the record's language and country (taking over the (EN, US) row for "EN"
  // when there is none). Delete refuses (E_FAIL) a type that an asset class or an asset uses.
  // Add refuses an id that exists or is longer than kIdLength (the last error says which).
  // Turns the current record into an unsaved copy: id and description empty.
  HRESULT CreateCopy();

  // True when an asset class's area parameters (@KX_CCLSDPA) name the current type; with an
  // empty type id, when any such row exists. True as well when the question cannot be asked.
  bool hasAssigntmentClasses();
  // True when an asset's evaluation parameters (@KX_OAMD2) name the current type; true as well
  // when the question cannot be asked.
  bool hasAssignmentAssets();

  std::string GetDprTypID() const { return getCntr()->GetDprTypID(); }
  std::string GetDesc() const { return getCntr()->GetDesc(); }
  std::string GetShortDesc() const { return getCntr()->GetDescShort(); }
  int GetDpMethID() const { return getCntr()->GetDpMethID(); }
  CNQCurrency GetDeprTo() const { return getCntr()->GetDeprTo(); }
  bool GetRounding() const { return getCntr()->GetRounding(); }
  int GetPerAcq1() const { return getCntr()->GetPerAcq1(); }
  int GetPerAcq2() const { return getCntr()->GetPerAcq2(); }
  int GetPerRet() const { return getCntr()->GetPerRet(); }
  int GetAcqPRTyp() const { return getCntr()->GetAcqPRTyp(); }
  int GetSubPRTyp() const { return getCntr()->GetSubPRTyp(); }
  int GetRtPRTyp() const { return getCntr()->GetRtPRTyp(); }
  bool GetDprRtMon() const { return getCntr()->GetDprRtMon(); }
  CNQCurrency GetPerDpRev() const { return getCntr()->GetPerDpRev(); }
  CNQCurrency GetSalvPerc() const { return getCntr()->GetSalvPerc(); }
  std::string GetSpAlDpr() const { return getCntr()->GetspAlDpr(); }

 private:
  HRESULT CheckNewId(const CLogScope& scope, const std::string& id) override;
  void BeforeUpdate() override { SetLastError(0, ""); }
  HRESULT StoreRecord(const std::string& id) override;
  // Every percentage of the type within 0 to 100, as the type form holds it (24003).
  HRESULT CheckRecord(const CLogScope& scope) override;
  void WriteText(CKXDeprTypesDescPCol& texts) override;
  bool IsInUse(const CLogScope& scope) override;
};
