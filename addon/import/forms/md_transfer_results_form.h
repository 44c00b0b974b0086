// CFrmMDTransferResults: the result of one import (opened by the import form's Display): its
// number and status and one matrix row per asset it created. Read-only.
#pragma once

#include <memory>

#include "addon/forms/form_base.h"
#include "addon/import/md_transfer_log.h"
#include "host/ui/fwd.h"

class CFrmMDTransferResults : public TKXFormLife<CFrmMDTransferResults> {
 public:
  static constexpr const char* kFormCode = "KX_FMR";
  static constexpr long kFormResource = 2600;

  explicit CFrmMDTransferResults(IKXFormServices* services);
  ~CFrmMDTransferResults() override;

  long InitXMLMap() override;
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
  // The refused lines as rows after `rowsBefore` rows of assets.
  void PutRefusedLines(long rowsBefore);
  std::shared_ptr<QELtvuiCOM::IUserDataSource> imp_no_;
  std::shared_ptr<QELtvuiCOM::IUserDataSource> status_;
  std::shared_ptr<QELtvuiCOM::IUserDataSource> row_no_;
  std::shared_ptr<QELtvuiCOM::IUserDataSource> asset_;
  std::shared_ptr<QELtvuiCOM::IUserDataSource> desc_;
  std::shared_ptr<QELtvuiCOM::IUserDataSource> inv_no_;
  std::shared_ptr<QELtvuiCOM::IMatrix> matrix_;
  std::unique_ptr<CKXMDTransferLog> log_;
  CKXMDTransferHeaderCntr header_;
};
