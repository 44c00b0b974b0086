// The company tool: creates a company database and runs SQL against one (see
// host/company/company_tool.h for the commands).
#include <iostream>
#include <string>
#include <vector>

#include "host/company/company_tool.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return host::company::RunCompanyTool(args, std::cout, std::cerr);
}
