// Import lines and files for the tests: a good line of 67 fields with one area group, changed
// field by field, and files written byte for byte.
#pragma once

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace import_test {

using FieldEdits = std::map<int, std::string>;

// Z-0001 of class Z, area 100 under LINP, 36 months from 2023-01-01 with 12 left, APC 3600.00
// and 2400.00 accumulated.
inline std::string Line(const FieldEdits& edits = {}) {
  std::array<std::string, 67> fields{};
  fields[0] = "Z-0001";
  fields[1] = "Z";
  fields[2] = "Press";
  fields[3] = "Press";
  fields[4] = "2023-01-01";
  fields[12] = "3600.00";
  fields[13] = "1";
  fields[15] = "100";
  fields[16] = "2023-01-01";
  fields[17] = "36";
  fields[18] = "12";
  fields[19] = "LINP";
  fields[20] = "2400.00";
  for (const auto& [index, text] : edits) fields[static_cast<std::size_t>(index)] = text;
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? ";" : "") + fields[i];
  return line;
}

inline std::string Header() {
  std::string line = "Inventory Number";
  for (int i = 1; i < 67; ++i) line += ";Caption " + std::to_string(i);
  return line;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A file of the test's own, removed with the object.
class ScratchFile {
 public:
  explicit ScratchFile(const std::string& bytes, const std::string& stem = "import") {
    static int counter = 0;
    path_ =
        std::filesystem::temp_directory_path() / ("kx_" + stem + "_" + std::to_string(::getpid()) +
                                                  "_" + std::to_string(++counter) + ".txt");
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  ~ScratchFile() { std::filesystem::remove(path_); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// UTF-16 bytes of an ASCII text, with the byte-order mark of the order.
inline std::string Utf16(const std::string& ascii, bool bigEndian = false) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : ascii) {
    if (bigEndian) bytes += '\0';
    bytes += c;
    if (!bigEndian) bytes += '\0';
  }
  return bytes;
}

}  // namespace import_test
