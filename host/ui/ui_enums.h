// Host UI values: form modes, event types, item types, data types and the other numbered
// vocabularies of the host's UI interface.
#pragma once

namespace QELtvuiCOM {

enum BoFormMode {
  fm_FIND_MODE = 0,
  fm_OK_MODE = 1,
  fm_UPDATE_MODE = 2,
  fm_ADD_MODE = 3,
  fm_VIEW_MODE = 4,
  fm_PRINT_MODE = 5,
};

enum BoEventTypes {
  et_ITEM_PRESSED = 1,
  et_KEY_DOWN = 2,
  et_GOT_FOCUS = 3,
  et_LOST_FOCUS = 4,
  et_COMBO_SELECT = 5,
  et_CLICK = 6,
  et_DOUBLE_CLICK = 7,
  et_MATRIX_LINK_PRESSED = 8,
  et_MATRIX_COLLAPSE_PRESSED = 9,
  et_VALIDATE = 10,
  et_FORM_LOAD = 16,
  et_FORM_UNLOAD = 17,
  et_FORM_ACTIVATE = 18,
  et_FORM_DEACTIVATE = 19,
  et_FORM_CLOSE = 20,
  et_FORM_RESIZE = 21,
  et_FORM_KEY_DOWN = 22,
  et_MENU_CLICK = 32,
  // Form-data events (forms with database data sources) and the right click.
  et_FORM_DATA_ADD = 34,
  et_FORM_DATA_UPDATE = 35,
  et_FORM_DATA_DELETE = 36,
  et_FORM_DATA_LOAD = 37,
  et_RIGHT_CLICK = 38,
};

enum BoFormItemTypes {
  it_BUTTON = 4,
  it_STATIC = 8,
  it_EDIT = 16,
  it_FOLDER = 99,
  it_RECTANGLE = 100,
  it_PANE_COMBO_BOX = 104,
  it_COMBO_BOX = 113,
  it_LINKED_BUTTON = 116,
  it_PICTURE = 117,
  it_EXTEDIT = 118,
  it_CHECK_BOX = 121,
  it_OPTION_BUTTON = 122,
  it_MATRIX = 127,
};

// User data source types.
enum BoDataType {
  dt_LONG_NUMBER = 0,
  dt_SHORT_NUMBER = 1,
  dt_QUANTITY = 2,
  dt_SUM = 3,
  dt_PRICE = 4,
  dt_RATE = 5,
  dt_MEASURE = 6,
  dt_PERCENT = 7,
  dt_LONG_TEXT = 8,
  dt_SHORT_TEXT = 9,
  dt_DATE = 10,
};

enum BoStatusBarMessageType {
  smt_None = 0,
  smt_Warning = 1,
  smt_Error = 2,
  smt_Success = 3,
};

enum BoMatrixSelect {
  ms_None = 0,
  ms_Single = 1,
  ms_Auto = 2,
  ms_NotSupported = 3,
};

enum BoClickType {
  ct_Regular = 0,
  ct_Double = 1,
  ct_Collapsed = 2,
};

enum BoMenuType {
  mt_SEPERATOR = 0,
  mt_STRING = 1,
  mt_POPUP = 2,
};

enum BoAppEventTypes {
  aet_ApplicationLoad = 0,
  aet_ShutDown = 1,  // the host client unloads
  aet_CompanyChanged = 2,
  aet_LanguageChanged = 3,
};

// Search key of IValidValues::Remove and IComboBox::Select.
enum BoSearchKey {
  psk_Index = 0,
  psk_ByValue = 1,
  psk_ByDescription = 2,
};

// Host language numbers (3 = English).
enum BoLanguages {
  ln_English = 3,
  ln_German = 9,
};

}  // namespace QELtvuiCOM
