// CFrmMDTransferResults: the result of one import (opened by the import form's Display): its
// number and status and one matrix row per asset it created. Read-only.
#pragma once

#include <memory>

#include "addon/import/md_transfer_log.h"
#include "framework/addon_form.h"

namespace QELtvuiCOM {
class IUserDataSource;
}

class CFrmMDTransferResults : public CNQAddOnForm {
 public:
  explicit CFrmMDTransferResults(CNQAddOn* addOn);
  ~CFrmMDTransferResults() override;

  long InitXMLMap() override;
  long InitFormResource() override;
  long IncInstanceCount() override { return ++open_forms_; }
  long DecInstanceCount() override { return --open_forms_; }
  long OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) override;
  long OnMenuEvent(const QELtvuiCOM::IMenuEvent& pVal, bool* BubbleEvent) override;
  long OnInitForm() override;

  // The import to show; before CreateForm.
  void SetHeader(const CKXMDTransferHeaderCntr& header) { header_.Assign(header); }
  HRESULT FormShow(int mode);
  void FormSwitchMode(int mode);
  HRESULT FormPrepareData() { return S_OK; }
  HRESULT FormPutData();
  void FormInitComboBoxStatus();

 private:
  std::shared_ptr<QELtvuiCOM::IUserDataSource> imp_no_;
  std::shared_ptr<QELtvuiCOM::IUserDataSource> status_;
  std::shared_ptr<QELtvuiCOM::IUserDataSource> row_no_;
  std::shared_ptr<QELtvuiCOM::IUserDataSource> asset_;
  std::shared_ptr<QELtvuiCOM::IUserDataSource> desc_;
  std::shared_ptr<QELtvuiCOM::IUserDataSource> inv_no_;
  std::shared_ptr<QELtvuiCOM::IMatrix> matrix_;
  std::unique_ptr<CKXMDTransferLog> log_;
  CKXMDTransferHeaderCntr header_;
  static int open_forms_;
};
