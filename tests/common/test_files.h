// Where the tests find their files: the tests folder of the source tree (NQ_TEST_DATA, which
// CTest sets, else the folder this header lies in), so a test program also runs by hand.
#pragma once

#include <cstdlib>
#include <filesystem>

namespace test_support {

inline std::filesystem::path TestsFolder() {
  if (const char* root = std::getenv("NQ_TEST_DATA")) return root;
  return std::filesystem::path(__FILE__).parent_path().parent_path();
}

// The repository's root folder.
inline std::filesystem::path SourceFolder() { return TestsFolder().parent_path(); }

}  // namespace test_support
