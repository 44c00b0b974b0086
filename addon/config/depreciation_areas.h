// Depreciation areas (@KX_CDPA, texts in @KX_CDPA1): the parallel valuations of every asset.
//
// Exactly one area posts to the general ledger (the main area), at most one is the book area
// (type 1) and at most one is derived (type 3): Add and Update refuse a second one with the
// last error 20234 (posting or book area) or 20237 (derived area), naming the other area.
// Adding an area adds an inactive parameter row of it to every asset class; deleting it removes
// its text rows and those parameter rows; all in one transaction.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "addon/base/field_list.h"
#include "addon/config/language_country.h"
#include "addon/config/text_rows.h"
#include "framework/business_object.h"
#include "framework/log.h"
#include "framework/persistent_collection.h"
#include "framework/value_container.h"
#include "host/data/fwd.h"
#include "platform/hresult.h"

// Area types (U_AreaType).
enum KXAreaType : int {
  kxAreaUnknown = 0,
  kxAreaBook = 1,        // the area that posts to the G/L
  kxAreaAdditional = 2,  // cost accounting and other purposes
  kxAreaDerived = 3,     // follows the parameters of the area that names it
};

// Stored values outside their range read as 0.
int AreaTypeFromInt(int value);  // 1, 2, 3
int RetMethFromInt(int value);   // 1 gross method, 2 net method
int PostModeFromInt(int value);  // 1, 2, 3

// One area with its text in one language and country.
class CKXDeprAreasCntr : public Persistence::CNQValueContainer {
 public:
  void Assign(const CKXDeprAreasCntr& other) { *this = other; }
  // Id 0, type 2, no G/L posting, direct depreciation, gross method, posting mode 2, no
  // derived area, texts empty.
  void Clear();

  int GetDprArID() const { return dpr_ar_id_; }
  void SetDprArID(int id) { dpr_ar_id_ = id; }
  const std::string& GetDefName() const { return def_name_; }
  void SetDefName(const std::string& name) { def_name_ = name; }
  int GetAreaType() const { return area_type_; }
  void SetAreaType(int type) { area_type_ = type; }
  bool GetPostGL() const { return post_gl_; }
  void SetPostGL(bool post) { post_gl_ = post; }
  bool GetDirectDp() const { return direct_dp_; }
  void SetDirectDp(bool direct) { direct_dp_ = direct; }
  int GetRetMeth() const { return ret_meth_; }
  void SetRetMeth(int method) { ret_meth_ = method; }
  int GetPostMode() const { return post_mode_; }
  void SetPostMode(int mode) { post_mode_ = mode; }
  int GetDrvdArea() const { return drvd_area_; }
  void SetDrvdArea(int area) { drvd_area_ = area; }
  const std::string& GetDesc() const { return desc_; }
  void SetDesc(const std::string& desc) { desc_ = desc; }
  const std::string& GetLang() const { return lang_; }
  void SetLang(const std::string& lang) { lang_ = lang; }
  const std::string& GetCountry() const { return country_; }
  void SetCountry(const std::string& country) { country_ = country; }

 private:
  int dpr_ar_id_ = 0;
  std::string def_name_;
  int area_type_ = kxAreaAdditional;
  bool post_gl_ = false;
  bool direct_dp_ = true;
  int ret_meth_ = 1;
  int post_mode_ = 2;
  int drvd_area_ = 0;
  std::string desc_;
  std::string lang_;
  std::string country_;
};

// The areas with their text row of one language and country (left join: an area without one
// reads with empty Lang and Country and its DefName as Desc). With derivedOnly, only areas
// of type 3. Writes touch @KX_CDPA only.
class CKXDeprAreasPCol : public TKXFieldListPCol<CKXDeprAreasCntr> {
 public:
  CKXDeprAreasPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                   const CKXLanguage& language, const CKXCountry& country, bool derivedOnly);
  ~CKXDeprAreasPCol() override;

  KXFieldList<CKXDeprAreasCntr> Fields() const override;
  void AfterRead(CKXDeprAreasCntr& area, const Persistence::TyFieldValues& values) const override;

  using CNQPersistentCollection::Exists;
  using CNQPersistentCollection::Find;
  using CNQPersistentCollection::Remove;
  using CNQPersistentCollection::Update;
  // Clears the area and fills it with the stored one; false when there is none.
  bool Find(int id, CKXDeprAreasCntr& area);
  bool Exists(int id);
  // Writes; a failure throws CNQPersistenceException.
  void Update(const CKXDeprAreasCntr& area);
  void Remove(int id);
};

// The text rows of one area, in every language and country.
class CKXDeprAreasDescPCol : public TKXTextRowsPCol<CKXDeprAreasCntr> {
 public:
  CKXDeprAreasDescPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company, int id);
};

// The business object of the areas, with texts in one language and country.
class CKXDeprAreas : public Persistence::CNQBusinessObjectBrowser {
 public:
  // Throws _com_error(E_OUTOFMEMORY) when collection or container cannot be made.
  CKXDeprAreas(const std::shared_ptr<QELtvbsCOM::ICompany>& company, const CKXLanguage& language,
               const CKXCountry& country, bool derivedOnly);
  ~CKXDeprAreas() override;

  void GetData(CKXDeprAreasCntr& area) const;
  HRESULT SetData(const CKXDeprAreasCntr& area);
  // The current area (never null).
  CKXDeprAreasCntr* getCntr() const;
  // The description; the area number when it is empty.
  void GetDisplayName(std::string& name) const;
  int GetDprArID() const;
  bool IsPostGL() const;
  int GetDrvdArea() const;

  // E_FAIL (area cleared) when the area does not exist.
  HRESULT Goto(long id);
  // Moves to the first area that posts to the G/L; S_OK and no move when none does.
  HRESULT GotoMainArea();
  HRESULT Refresh();
  // Each one transaction (see the file comment); afterwards Add and Update show the stored
  // area. A refusal sets the last error and gives E_FAIL.
  HRESULT Add();
  HRESULT Update();
  // Removes no matter what refers to the area: ask hasActiveAssigntmentClasses first.
  HRESULT Delete();
  bool Exists(long id);

  // True when some asset class has the current area active.
  bool hasActiveAssigntmentClasses();
  // The area whose derived area is `derived`; false (area untouched) when none.
  bool FindAreaByDerivedArea(int derived, int& area);
  // The posting area and its derived area; false when the posting area has none.
  bool FindPostingAreaWithDerived(int& posting, int& derived);

 private:
  CKXDeprAreasCntr& Cntr() const;
  CKXDeprAreasPCol& PCol() const;
  // Walks every stored area (texts of the object's pair) until the visitor returns true;
  // true when it did.
  bool FindStoredArea(const std::function<bool(const CKXDeprAreasCntr&)>& visitor) const;
  bool CheckPostingArea();
  bool CheckBookArea();
  bool CheckDerivedArea();
  // The three checks while none has failed; E_FAIL when one refuses.
  HRESULT CheckUniqueAreas();
  // Another stored area that matches; false when none.
  bool FindOtherArea(const std::function<bool(const CKXDeprAreasCntr&)>& matches, int& other);
  void SetLastErrorText(long number, int other);

  CKXLanguage language_;
  CKXCountry country_;
};

// The id of the depreciation area that posts to the general ledger (the first the query gives),
// or -1; logged under the add-on object's scope name. Host errors propagate.
long KXGetDprAreaIDForGL(NQLogContext context,
                         const std::shared_ptr<QELtvbsCOM::ICompany>& company);
// Its query in the form of the database server type.
std::string DprAreaForGLQuery(int serverType);

// "100 (Book depreciation)": the area's number and, where it differs, its description; the
// number alone when the area cannot be found.
std::string KXAreaNumberAndName(CKXDeprAreas& areas, long area);
