// Forward declarations of the user interface's types, for headers that name them only
// through pointers and references.
#pragma once

namespace QELtvuiCOM {
class IApplication;
class IButton;
class ICheckBox;
class IComboBox;
class IContextMenuInfo;
class IEditText;
class IFolder;
class IForm;
class IFormDataEvent;
class IItem;
class IItemEvent;
class ILinkedButton;
class IMatrix;
class IMatrixColumn;
class IMenuEvent;
class IMenus;
class IOptionButton;
class IProgressBar;
class IStaticText;
class IUserDataSource;
class IValidValues;
class UserInput;
struct IValidValue;
struct MessageBoxRequest;
struct UiChange;
}  // namespace QELtvuiCOM
