// CFrmDprTypePools: the special-depreciation pools (@KX_CPOL, texts in @KX_CPOL1) as one table:
// rows are added with the button or the add menu, selected rows removed with the remove menu,
// and OK saves every row. The depreciation type form opens it and, when it closes, takes the
// chosen pool id; the owner is held weakly, so a closed owner gets nothing.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "addon/config/depr_type_pool.h"
#include "addon/forms/form_base.h"

class CFrmDpTypes;

class CFrmDprTypePools : public TKXFormLife<CFrmDprTypePools> {
 public:
  static constexpr const char* kFormCode = "KX_FT1";
  static constexpr long kFormResource = 18160;
  static constexpr long kMatrix = 18165, kRowNo = 18164, kPoolId = 18163, kPoolDesc = 18162,
                        kAdd = 18161;

  explicit CFrmDprTypePools(IKXFormServices* services);
  ~CFrmDprTypePools() override;

  void SetOwner(const std::weak_ptr<CFrmDpTypes>& owner) { owner_ = owner; }

  long InitXMLMap() override;
  long OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) override;
  long OnMenuEvent(const QELtvuiCOM::IMenuEvent& pVal, bool* BubbleEvent) override;
  long OnInitForm() override;

  long FormShow(int mode, bool skipData);
  long FormPrepareData();
  long FormPutData();
  long FormValidate();
  long Add();
  long UpdateData();
  long OnDeleteRow();
  long OnFocusMatrix(int row, long column);
  long OnClickMatrix(int row, long column);
  long OnValidateMatrix(int row, long column);

  const std::string& PoolId() const { return pool_id_; }

 private:
  std::string Cell(long column, int row) const;
  void ClickCell(long column, int row);
  std::string Value(long source) const;
  void SetValue(long source, const std::string& value);
  CKXDeprTypePoolCntr PoolRow(const std::string& id, const std::string& description) const;
  void HandOver();

  std::unique_ptr<CKXDeprTypePool> pools_;
  std::vector<std::pair<std::string, std::string>> rows_;
  std::weak_ptr<CFrmDpTypes> owner_;
  std::string pool_id_;
  std::string language_;
  std::string country_;
};
