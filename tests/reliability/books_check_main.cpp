// books-check <company file>: lists every broken invariant of the company's books; exit code 0
// when they are whole, 1 when one is broken, 2 when the file cannot be read. What the
// configuration leaves to complete comes first, each line a warning that fails nothing.
#include <exception>
#include <iostream>

#include "host/data/company.h"
#include "reliability/books_check.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: books-check <company file>\n";
    return 2;
  }
  try {
    const auto company = QELtvbsCOM::ICompany::Open(argv[1], "manager");
    for (const std::string& warning : books::CheckWarnings(company)) {
      std::cout << "warning: " << warning << "\n";
    }
    const std::vector<books::Violation> violations = books::CheckBooks(company);
    if (violations.empty()) {
      std::cout << "books whole\n";
      return 0;
    }
    std::cout << books::Describe(violations);
    return 1;
  } catch (const std::exception& error) {
    std::cerr << "books-check: " << error.what() << "\n";
  } catch (...) {
    std::cerr << "books-check: the company cannot be read\n";
  }
  return 2;
}
