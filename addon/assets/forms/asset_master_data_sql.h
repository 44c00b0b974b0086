// The asset master data form's statements in the form of each database server type (2 and 5
// name tables bare, 5 quotes columns; every other type brackets the add-on's tables). Typed
// values go in quoted.
#pragma once

#include <string>

// The threshold of project and distribution-rule entries above which the code columns are
// free entry.
std::string AssetFormThresholdQuery(int serverType);
// Code and name of every project (OPRJ) or distribution rule (OOCR).
std::string AssetFormCodeListQuery(bool projects, int serverType);
// The project or distribution rule of exactly that code.
std::string AssetFormCodeExactQuery(bool projects, int serverType, const std::string& code);
// The find's condition on an asset master field for a search pattern ("%" and "_" wildcards):
// a pattern with a wildcard, or with a letter, compares with LIKE (ASCII case ignored, as on
// the host's databases); any other text with "=", so that a number finds its asset through the
// key's index instead of reading the whole register.
std::string AssetFormFindCondition(const char* field, int serverType, const std::string& pattern);
// The list of codes beginning with the typed text, the columns named by the captions.
std::string AssetFormCodeSearchQuery(bool projects, int serverType, const std::string& codeCaption,
                                     const std::string& nameCaption, const std::string& typed);
