// CFrmDeprRunResults, the form "Depreciation Run - Results" (KX_FD3): one recorded run read-only,
// its header and its postings, one row per account determination or, after Details, each
// determination followed by its assets. Amounts are the run's stored values.
#pragma once

#include <memory>
#include <string>

#include "addon/run/depr_run_tables.h"
#include "addon/forms/form_base.h"

class CKXDeprAreas;
class CKXAccountDetermination;

class CFrmDeprRunResults : public TKXFormLife<CFrmDeprRunResults> {
 public:
  static constexpr const char* kFormCode = "KX_FD3";
  static constexpr long kFormResource = 2200;

  explicit CFrmDeprRunResults(IKXFormServices* services);
  ~CFrmDeprRunResults() override;

  long InitXMLMap() override;
  long OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) override;
  long OnMenuEvent(const QELtvuiCOM::IMenuEvent& pVal, bool* BubbleEvent) override;
  long OnInitForm() override;

  // The run to show; set before the form is created.
  void SetRunHeader(const CKXDeprRunHeaderCntr& header) { header_.CopyFrom(header); }
  bool IsDetailsMode() const { return details_; }

  // Clears the form, or fills it from the run's tables; then the mode.
  long FormShow(long mode, bool clear);
  // Opens the asset of a row in the asset master data form in OK mode (nothing for row -1).
  long OnShowFixedAsset(long row);

 private:
  long FormPutData();
  void FormClear();
  void FormSwitchMode(long mode);
  void PutHeader();
  void PutPostings(const std::shared_ptr<QELtvuiCOM::IMatrix>& matrix);
  void PutDetails(const std::shared_ptr<QELtvuiCOM::IMatrix>& matrix);
  void AddRow(const std::shared_ptr<QELtvuiCOM::IMatrix>& matrix, const std::string& acctDetn,
              const std::string& glDoc, const std::string& asset, const CNQCurrency& ordinary,
              const CNQCurrency& special);
  void FormInitComboBoxDeprArea();
  void FormInitComboBoxStatus();
  void FormInitComboBoxMxAcctDetn();
  void Put(long source, const std::string& value) const;

  std::unique_ptr<CKXDeprAreas> areas_;
  std::unique_ptr<CKXAccountDetermination> determinations_;
  CKXDeprRunHeaderCntr header_;
  bool details_ = false;
};
