// The host's form XML and the batch of XML actions.
//
// Document (encoding declared ISO-8859-1 or UTF-8; element and attribute names are matched
// without regard to case; the root may be `Application` or a bare `form`):
//
// <Application>
//   <forms>
//     <action type="add">                  (also "update": changes an open form by uid)
//       <form FormType="QEL_KX_FMD" type="4" uid="KX_FMD" title="..." left="400" top="100"
//             width="600" height="405" default_button="1" pane="0" visible="1"
//             appformnumber="-1" color="0" mode="1" modal_owner="">
//         <datasources>
//           <dbdatasources><action type="add"><datasource tablename="OPRJ"/></action>
//           </dbdatasources>
//           <userdatasources><action type="add">
//             <datasource uid="713" type="9" size="12"/>       (type 0-10; see ui_enums.h)
//           </action></userdatasources>
//         </datasources>
//         <Menus>
//           <action type="enable"><Menu uid="1283"/></action>
//           <action type="disable"><Menu uid="1284"/></action>
//         </Menus>
//         <items>
//           <action type="add">
//             <item uid="713" type="16" left="127" top="5" width="188" height="14"
//                   visible="1" enabled="0" from_pane="0" to_pane="0" description=""
//                   linkto="" right_just="0" disp_desc="0" tab_order="0"
//                   AffectsFormMode="1">
//               <specific caption="" forecolor="0" backcolor="16777215" text_style="0"
//                         font_size="12" supp_zeros="0" linkedobject="4"
//                         SelectionMode="0" layout="0" val_on="Y" val_off="N" pane="1">
//                 <databind databound="1" table="" alias="713"/>
//                 <ValidValues><action type="add">
//                   <ValidValue value="1" description="Production"/>
//                 </action></ValidValues>
//                 <columns><action type="add">            (matrices)
//                   <column uid="702" type="16" title="..." description="" width="119"
//                           editable="0" visible="1" right_just="0" disp_desc="0"
//                           linkedobject="-1" val_on="Y" val_off="N"
//                           AffectsFormMode="1">
//                     <databind databound="1" table="" alias="702"/>
//                     <ValidValues>...</ValidValues>
//                   </column>
//                 </action></columns>
//               </specific>
//             </item>
//           </action>
//           <action type="group">                (folders / option buttons, in group order)
//             <item uid="726"/><item uid="727"/>
//           </action>
//           <action type="select"><item uid="726"/></action>   (folder selected at load)
//         </items>
//       </form>
//     </action>
//   </forms>
//   <Menus>                                       (menu actions, see below)
// </Application>
//
// Attributes of `specific` may also stand on `item` (and the reverse). Missing attributes
// take defaults: visible and enabled 1, panes 0, editable 1, sizes 0 except width / height
// of items 80 / 14 and of columns 100. Booleans are "1"/"0" (also "true"/"false", "Y"/"N").
// `pane` on a folder is the pane level the host sets when the folder is pressed.
// Duplicate item uids are kept; the first answers a lookup by uid.
//
// Menu actions:
// <Application><Menus><action type="add">
//   <Menu Type="2" UniqueID="KX_APP" String="..." Checked="0" Enabled="1" FatherUID="1536"
//         Image="" Position="11">
//     <Menus><action type="add"><Menu Type="1" UniqueID="KX_121" ... FatherUID="KX_APP"
//            Position="0"/></action></Menus>
//   </Menu>
// </action>
// <action type="remove"><Menu UniqueID="KX_APP"/></action></Menus></Application>
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace QELtvuiCOM {

class IApplication;
class IForm;

struct XmlOpenResult {
  std::vector<std::shared_ptr<IForm>> forms;  // opened or updated, in document order
  int refused_loads = 0;                      // forms whose load a listener refused
  bool menus_changed = false;
};

// Runs a batch of XML actions (forms and menus). Everything is read and checked first; a
// fault throws _com_error (E_INVALIDARG) before anything changes, naming the source (a file
// name; may be empty) and line: "Form XML forms.xml:12: unknown attribute titel of form".
// An item type or column type the host does not know, an attribute an element does not
// have and a `linkto` that names no item of the form are faults.
XmlOpenResult OpenXmlDocument(IApplication& app, const std::string& xml,
                              const std::string& source = "");
// The forms opened or updated, in document order.
std::vector<std::shared_ptr<IForm>> RunXmlActions(IApplication& app, const std::string& xml,
                                                  const std::string& source = "");

}  // namespace QELtvuiCOM
