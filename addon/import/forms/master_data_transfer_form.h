// CFrmMasterDataTransfer: the master-data import form (menu KX_117). The user chooses the file
// and the fiscal year whose first day is the import's key date and starts the import; the
// matrix lists the earlier imports, Display opens the results of one and Undo removes it.
//
// Imports and undos run as long jobs: the form fills a CKXThreadImportParams and posts the job
// to its services' job window, which runs it on the main thread after the current event
// (import_job.h). Only the form's checks run here; a refused Import or Undo starts nothing and
// keeps what the user chose.
#pragma once

#include <memory>
#include <string>

#include "addon/forms/form_base.h"
#include "framework/date_time.h"
#include "host/ui/fwd.h"

class CKXFiscalYears;
class CKXMDTransferLog;
class CKXAssetMode;
class CFrmMasterDataTransfer;

// The block of one import or undo job.
struct CKXThreadImportParams {
  bool import = true;
  std::shared_ptr<QELtvbsCOM::ICompany> company;
  std::weak_ptr<CFrmMasterDataTransfer> form;  // not refreshed once closed
  std::string file;
  CNQDateTime keyDate;
  std::string fisYear;
  int importId = -1;
  long formLeft = 0;
  long formTop = 0;
  std::shared_ptr<QELtvuiCOM::IApplication> application;
  IKXFormServices* services = nullptr;  // not owned; null: the standalone ones
};

class CFrmMasterDataTransfer : public TKXFormLife<CFrmMasterDataTransfer> {
 public:
  static constexpr const char* kFormCode = "KX_FMT";
  static constexpr long kFormResource = 2500;

  explicit CFrmMasterDataTransfer(IKXFormServices* services);
  ~CFrmMasterDataTransfer() override;

  long InitXMLMap() override;
  long OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) override;
  long OnMenuEvent(const QELtvuiCOM::IMenuEvent& pVal, bool* BubbleEvent) override;
  long OnInitForm() override;

  // The checks before an import: file (20400, 20401), fiscal year (20402), transfer mode (2532).
  HRESULT FormValidate();
  HRESULT ExecuteImport() { return ThreadStart(true); }
  // Builds the job's block and posts it; a fiscal year that cannot be found shows 20402.
  HRESULT ThreadStart(bool import);
  void FormInitComboBoxFisYears();
  void FormInitMxCmbStatus();
  // Rebuilds the log matrix from the import log, numbered from 1.
  HRESULT FormPutData();
  HRESULT UndoImport();
  HRESULT OnShowDetails();
  static bool ImportFileExists(const std::string& path);

 private:
  bool BrowseForImportFile(std::string& path);
  int GetSelectedLogRow() const;
  std::string Text(long id) const;
  // A message box with the one button "OK".
  void ShowMessage(const std::string& text) const;
  bool IsTransferMode();

  std::shared_ptr<QELtvuiCOM::IUserDataSource> file_;
  std::shared_ptr<QELtvuiCOM::IUserDataSource> year_;
  std::shared_ptr<QELtvuiCOM::IUserDataSource> row_no_;
  std::shared_ptr<QELtvuiCOM::IUserDataSource> imp_no_;
  std::shared_ptr<QELtvuiCOM::IUserDataSource> status_;
  std::shared_ptr<QELtvuiCOM::IUserDataSource> proc_no_;
  std::shared_ptr<QELtvuiCOM::IUserDataSource> saved_no_;
  std::shared_ptr<QELtvuiCOM::IUserDataSource> date_;
  std::shared_ptr<QELtvuiCOM::IUserDataSource> time_;
  std::shared_ptr<QELtvuiCOM::IUserDataSource> user_;
  std::shared_ptr<QELtvuiCOM::IMatrix> matrix_;
  std::shared_ptr<QELtvuiCOM::IMatrixColumn> status_column_;
  std::shared_ptr<QELtvuiCOM::IComboBox> years_combo_;
  std::unique_ptr<CKXFiscalYears> fiscal_years_;
  std::unique_ptr<CKXMDTransferLog> log_;
  std::unique_ptr<CKXAssetMode> asset_mode_;
  int selected_import_ = -1;
};
