// The host's own forms: the main menu (169, open from the start) and the company details
// (136, opened by menu 3331).
#pragma once

#include <memory>
#include <string>

namespace QELtvuiCOM {

class IApplication;
class IForm;

inline constexpr const char* kMainMenuFormType = "169";
inline constexpr const char* kCompanyDetailsFormType = "136";
inline constexpr const char* kCompanyDetailsMenu = "3331";

// Opens a host form by type; throws for a type the host does not have.
std::shared_ptr<IForm> OpenHostForm(IApplication& app, const std::string& form_type);

}  // namespace QELtvuiCOM
