// CFrmAccountDetermination: the form of the G/L account determinations (@KX_CDTN). One
// determination at a time: find it by its identifier, browse, add, change and remove it; its 18
// accounts are looked up in a choose list and checked against the chart of accounts when their
// field is left. A determination an asset class names cannot be removed.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "addon/forms/form_base.h"
#include "framework/log.h"
#include "host/ui/fwd.h"

class CKXAccountDetermination;
class KXCDTN_Array;

class CFrmAccountDetermination : public TKXFormLife<CFrmAccountDetermination> {
 public:
  static constexpr const char* kFormCode = "KX_FAD";
  static constexpr long kFormResource = 1000;
  static constexpr long kIdentifier = 1001;
  static constexpr long kDescription = 1003;
  static constexpr long kChooseButton = 1050;
  static constexpr int kAccounts = 18;

  explicit CFrmAccountDetermination(IKXFormServices* services);
  ~CFrmAccountDetermination() override;

  long InitXMLMap() override;
  long put_Key(const std::string& key) override;
  long OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) override;
  long OnMenuEvent(const QELtvuiCOM::IMenuEvent& pVal, bool* BubbleEvent) override;
  long OnInitForm() override;
  long OnCreateForm(CNQAddOnXMLForm* pXMLForm) override;

  // Shows the row (null: only redraws).
  long FillForm(const KXCDTN_Array* row);
  // Shows a cleared row: identifier "0", every text a blank.
  long ClearForm();
  // Sets the host form's mode and the menus that go with it.
  void SwitchFormMode(int mode);
  long SaveItem();
  long RemoveItem();
  long OnFindAccount(long item);
  long OnFindAcctDetn(long item);
  // 0 for an empty field or an account of the chart, else 1 (with the status-bar error).
  long OnValidateAccount(long item);

  // The edit text of account i (0 .. kAccounts - 1); -1 for a number that is no account field.
  static long AccountItem(int index);
  static int AccountIndex(long item);

 private:
  using DataSourcePtr = std::shared_ptr<QELtvuiCOM::IUserDataSource>;

  void OnClick(const QELtvuiCOM::IItemEvent& pVal, long item, bool* BubbleEvent);
  void OnOkPressed(bool* BubbleEvent);
  void OnKeyDown(const QELtvuiCOM::IItemEvent& pVal, long item, bool* BubbleEvent);
  void OnValidate(const QELtvuiCOM::IItemEvent& pVal, long item, bool* BubbleEvent);
  void OnMenuAfter(long menu, bool* BubbleEvent);
  // Whether a determination of the identifier is stored (a new one may not take it: the
  // status bar says so).
  bool IdentifierTaken(const std::string& identifier);
  // The user's answer to string 780: true when the changes may be dropped.
  bool ConfirmDropChanges() const;
  int Mode() const;
  bool Segmented() const;
  std::string ItemText(long item) const;
  // The text of the id with the identifier, shown as it stands; a write's failure with the
  // company's refusal (IKXFormServices::StatusBarWriteFailure).
  std::string DirectText(long id) const;
  void DirectMessage(long id) const;
  void WriteFailureMessage(long id) const;
  long Language() const;
  // The choose list of the SQL the business object built (its failure: nothing opens).
  long OpenChooseList(const CLogScope& scope, HRESULT built, long title, const std::string& input,
                      const std::string& sql);
  // The search pattern of a typed text: "*" -> "%", "+" -> "_", empty -> "%".
  static std::string SearchPattern(const std::string& text);

  std::unique_ptr<CKXAccountDetermination> acct_detn_;
  DataSourcePtr identifier_;
  DataSourcePtr description_;
  std::array<DataSourcePtr, kAccounts> accounts_;
  std::string code_;
  std::string name_;
  long choose_item_ = 0;

  friend class AccountDeterminationFormTest;
};
