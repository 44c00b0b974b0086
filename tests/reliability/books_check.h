// The books' invariants over a company file: what the add-on posted to the ledger, its
// document, run and plan rows, the register's values and its number ranges agree with each
// other. Each broken invariant is listed with the rows that break it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/data/company.h"

namespace books {

struct Violation {
  std::string invariant;  // a short name, e.g. "entry-balanced"
  std::string rows;       // the rows that break it
};

// Every broken invariant of the company's books; empty when they are whole.
std::vector<Violation> CheckBooks(const std::shared_ptr<QELtvbsCOM::ICompany>& company);

// What the company's configuration leaves to complete, which breaks no invariant but keeps
// assets from a plan or a posting: the default-data check's findings (a class's area naming a
// depreciation type or an account determination that does not exist, a determination without
// accounts), one line each, in English.
std::vector<std::string> CheckWarnings(const std::shared_ptr<QELtvbsCOM::ICompany>& company);

// One line a violation: "<invariant>: <rows>".
std::string Describe(const std::vector<Violation>& violations);

}  // namespace books
