// CFrmCompanyDetails: the add-on's extension of the host's company-details form (type 136):
// two combo boxes for the fixed-asset mode and the depreciation-calculation basis, saved when
// the user confirms the form (a change of basis after a question).
#pragma once

#include <memory>

#include "addon/forms/form_base.h"
#include "host/data/fwd.h"
#include "host/ui/fwd.h"

class CKXAssetMode;
class _com_error;

class CFrmCompanyDetails : public TKXFormLife<CFrmCompanyDetails> {
 public:
  // It extends the host's form: no form code or resource of its own.
  static constexpr const char* kFormCode = "0";
  static constexpr long kFormResource = -1;

  explicit CFrmCompanyDetails(IKXFormServices* services);
  ~CFrmCompanyDetails() override;

  // Keeps the company and reads its asset mode; E_INVALIDARG for no company.
  long SetCompany(const std::shared_ptr<QELtvbsCOM::ICompany>& company);

  long InitXMLMap() override;
  long OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) override;
  long OnInitForm() override;

  void FormInitComboBoxStatus();

 private:
  void AddFields();
  void SaveChanges();
  void ShowSaveFailure(const _com_error& error);
  long Language() const;

  std::shared_ptr<QELtvbsCOM::ICompany> company_;
  std::shared_ptr<QELtvuiCOM::IUserDataSource> mode_;
  std::unique_ptr<CKXAssetMode> asset_mode_;
  std::shared_ptr<QELtvuiCOM::IUserDataSource> calc_;
};
