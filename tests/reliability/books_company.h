// The company the driver works on: a company of the company tool with the add-on's base tables,
// fiscal year 2024, two account determinations with every posting account, a linear type and
// two asset classes. Made once as a template file and copied for every run.
#pragma once

#include <memory>
#include <string>

#include "host/data/company.h"

namespace books {

// Makes the template company at `path` (replacing what is there); throws when it cannot.
void MakeTemplateCompany(const std::string& path);

// Copies the template to `path` (removing the journal files of an earlier copy).
void CopyCompany(const std::string& templatePath, const std::string& path);

std::shared_ptr<QELtvbsCOM::ICompany> OpenCompany(const std::string& path);

}  // namespace books
