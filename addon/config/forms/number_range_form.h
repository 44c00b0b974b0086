// CFrmNumberRange: the number ranges (@KX_CNUM) of one range type at a time, chosen in the
// form's key combo, in a matrix. Edited cells are checked when they are left and again, all
// rows, at OK; OK then adds, updates and deletes the changed ranges. A range a number was drawn
// from keeps its interval, prefix and suffix and cannot be deleted; the id of a stored range
// cannot be changed. Rows are added and deleted only in the list of asset numbers (key 1).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "addon/config/number_ranges.h"
#include "addon/forms/form_base.h"
#include "host/ui/fwd.h"

// A range of the form with what OK is to do with it.
class CKXNumberRangesCntrEx : public CKXNumberRangesCntr {
 public:
  bool IsNew = false;
  bool IsChanged = false;
  bool IsDeleted = false;
};

class CFrmNumberRange : public TKXFormLife<CFrmNumberRange> {
 public:
  static constexpr const char* kFormCode = "KX_FNR";
  static constexpr long kFormResource = 300;
  static constexpr long kKeyCombo = 326;
  static constexpr long kMatrix = 302;
  static constexpr long kColNum = 328;
  static constexpr long kColId = 303;
  static constexpr long kColName = 304;
  static constexpr long kColFirst = 305;
  static constexpr long kColLast = 306;
  static constexpr long kColNext = 307;
  static constexpr long kColPrefix = 308;
  static constexpr long kColSuffix = 309;
  static constexpr long kNumSource = 329;
  static constexpr long kMaxNumber = 999999999;
  static constexpr long kMaxLength = 12;

  explicit CFrmNumberRange(IKXFormServices* services);
  ~CFrmNumberRange() override;

  long InitXMLMap() override;
  long OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) override;
  long OnMenuEvent(const QELtvuiCOM::IMenuEvent& pVal, bool* BubbleEvent) override;
  long OnInitForm() override;

  // Drops the rows and loads the ranges of the key.
  long InitNumberRangeObject(int key);
  long FormShow(int mode, bool clearOnly);
  long FormValidate();
  // Checks one matrix row (from 1); an empty column checks all columns.
  long ValidateNumberRange(int row, const std::string& column);
  // Writes the recorded changes, each range its own transaction; a written range's flags are
  // cleared, so that a second OK after a failure repeats only what was not written.
  long UpdateData();
  // The first range a save had to write, with the message of its kind of write.
  int FirstPendingRange(long& failure) const;
  // After the save's commit: deleted rows go, the others are stored as they stand.
  void MarkRangesStored();
  int CurrentKey() const { return key_; }

 private:
  using DataSourcePtr = std::shared_ptr<QELtvuiCOM::IUserDataSource>;
  using RowPtr = std::unique_ptr<CKXNumberRangesCntrEx>;

  long FormPrepareData();
  long FormPutData();
  void FormMatrixChangeSelection();
  void OnMatrixClickEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent);
  void OnMatrixGotFocusEvent(const QELtvuiCOM::IItemEvent& pVal);
  void OnPaneComboKeyEvent(bool* BubbleEvent);
  void OnAddRow();
  void OnDeleteRow();
  void OnOk(bool* BubbleEvent);
  // Whether the user may not edit the cell: the id of a stored range, or the interval, prefix
  // and suffix of a range in use.
  bool IsLockedCell(int row, long column);
  bool IsReadOnlyRange(long id);
  // The id shown in the row's id cell (the row loaded into the sources).
  std::string RowIdText(int row);
  CKXNumberRangesCntrEx* FindRow(int id);
  void EraseRow(int id);
  // Step of ValidateNumberRange: the row object of the id, made when it is new.
  CKXNumberRangesCntrEx* RowForId(int row, int id);
  bool CheckInterval(const CLogScope& scope, CKXNumberRangesCntrEx& range,
                     const std::string& column);
  void EnableMenu(long menu, bool enable);
  void ClickCell(int row, long column);
  DataSourcePtr Source(long uid) const;
  void SetSource(long uid, const std::string& value);
  std::string SourceValue(long uid) const;

  std::shared_ptr<QELtvuiCOM::IMatrix> matrix_;
  std::shared_ptr<QELtvuiCOM::IComboBox> key_combo_;
  std::vector<std::pair<long, DataSourcePtr>> sources_;
  std::unique_ptr<CKXNumberRanges> ranges_;
  std::vector<std::pair<int, RowPtr>> rows_;  // in the order they were met
  // Per matrix row (index row - 1): the id of the row object the row was last checked or
  // shown as; 0 for a row not yet checked.
  std::vector<int> row_ids_;
  int key_ = kxRangeMasterData;
  int clicks_ = 0;
};
