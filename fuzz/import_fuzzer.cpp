// Fuzzes the import file's reader, the line parser and the line container: any bytes as an
// import file. Every line is format-checked and converted twice; the answers are 0 or 1, the
// same both times, and a converted line has at most one row per area.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>

#include "addon/import/master_data_cntr.h"
#include "addon/import/master_data_parser.h"
#include "addon/import/master_data_reader.h"

namespace {

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "import fuzzer: %s\n", what);
  std::abort();
}

// The areas of the line's rows, each once; aborts on a second row of one area.
template <class Row, class Get>
std::set<long> DistinctAreas(long count, Get&& get) {
  std::set<long> areas;
  for (long i = 0; i < count; ++i) {
    Row row;
    Require(get(i, row), "a row inside the count is missing");
    Require(areas.insert(row.GetDprArID()).second, "two rows of one area");
  }
  return areas;
}

struct Answer {
  long format = 0;
  long conversion = 0;
  long params = 0;
  long values = 0;
  bool operator==(const Answer&) const = default;
};

Answer Convert(const CKXMasterDataParser& parser, const std::string& line) {
  CKXMasterDataCntr data;
  Answer answer;
  answer.format = parser.CheckLineDataFormat(line);
  answer.conversion = parser.ConvertData(line, data);
  Require(answer.format == 0 || answer.format == 1, "format check answered neither 0 nor 1");
  Require(answer.conversion == 0 || answer.conversion == 1, "conversion answered neither 0 nor 1");
  answer.params = data.GetParamsCount();
  answer.values = data.GetValuesCount();
  DistinctAreas<CKXFixedAssetsCntrParamsEx>(
      answer.params, [&](long i, CKXFixedAssetsCntrParamsEx& row) { return data.GetParamsAt(i, row); });
  DistinctAreas<CKXFixedAssetsCntrValuesEx>(
      answer.values, [&](long i, CKXFixedAssetsCntrValuesEx& row) { return data.GetValuesAt(i, row); });
  return answer;
}

std::string ScratchFile() {
  static const std::string path =
      std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/kx_import_fuzz_" +
      std::to_string(::getpid()) + ".txt";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string path = ScratchFile();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(bytes, 1, size, file);
  std::fclose(file);

  const CKXMasterDataParser parser(CNQDateTime(2025, 1, 1), "2025");
  CKXMasterDataReader reader(path);
  // Only a file that mixes encodings is refused at the opening, and it says why.
  if (reader.FileOpen() != 0) {
    Require(!reader.GetError().empty(), "the file cannot be opened");
    std::remove(path.c_str());
    return 0;
  }
  while (reader.FileEnde() == 1 && reader.FileError() == 1) {
    std::optional<std::string> line;
    const long read = reader.ReadLine(line);
    Require(read == 0 || read == 1, "ReadLine answered neither 0 nor 1");
    if (read != 0) break;
    if (!line) continue;
    Require(Convert(parser, *line) == Convert(parser, *line), "two answers for one line");
  }
  Require(reader.FileClose() == 0, "the file cannot be closed");
  std::remove(path.c_str());
  return 0;
}
