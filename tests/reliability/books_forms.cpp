#include "reliability/books_forms.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <vector>

#include "framework/persistent_collection_cache.h"
#include "host/data/sqlite_statement.h"
#include "reliability/books_check.h"
#include "reliability/books_company.h"
#include "reliability/books_jobs.h"
#include "reliability/books_reports.h"

namespace books {

namespace {

constexpr int kYear = 2025;

// The German default classes the sequences buy (no low-value assets, which take documents of
// their own).
const char* const kClasses[] = {"Z-0001", "Z-0003", "Z-0004", "Z-0005", "Z-0006", "Z-0007"};

std::string TypedDate(int month, int day) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d.%02d.%d", day, month, kYear);
  return text;
}

// An amount between 100,10 and 20099,99 as a German user types it.
std::string Amount(std::mt19937_64& random) {
  const std::uint64_t draw = random();
  return std::to_string(100 + draw % 20000) + "," + std::to_string(10 + draw / 20000 % 90);
}

// What the sequence knows of one asset.
struct FormAsset {
  std::string number;
  int quantity = 0;  // pieces bought and not retired
  bool retired = false;
};

class ScriptWriter {
 public:
  explicit ScriptWriter(std::uint64_t seed) : random_(seed) {
    script_ << "# The form sequence of seed " << seed << "\n";
  }

  std::string Write() {
    // The program sets up the years of the host, the one before the company's closed among
    // them: the user opens that empty year again, then closes it, which changes it over.
    Line("menu KX_119");
    Line("expect-box \"Do you want to open fiscal year '" + std::to_string(kYear - 1) +
         "' for asset transactions again?\" 1");
    Line("cell-choose 1202 1 1207 Y");
    Line("press 1");
    Line("close");
    CloseYear(kYear - 1, 1);
    const int count = 2 + static_cast<int>(random_() % 3);
    for (int i = 0; i < count; ++i) NewAsset(i);
    for (int month = 1; month <= 12; ++month) {
      for (FormAsset& asset : assets_) {
        if (asset.retired) continue;
        if (asset.quantity == 0 ? random_() % 3 == 0 : random_() % 8 == 0) {
          Acquire(asset, month);
        } else if (asset.quantity > 0 && month > 2 && random_() % 10 == 0) {
          Retire(asset, month);
        }
      }
      if (month == 12 || random_() % 3 == 0) Run(month);
    }
    switch (random_() % 3) {
      case 0:
        ChangeYear(kYear);
        break;
      case 1:
        CloseYear(kYear, 2);
        break;
      default:
        break;
    }
    Forecast();
    return script_.str();
  }

 private:
  void Line(const std::string& text) { script_ << text << "\n"; }

  int Day() { return 1 + static_cast<int>(random_() % 28); }

  void NewAsset(int index) {
    FormAsset asset;
    asset.number = std::to_string(100001 + index);
    Line("menu KX_121");
    Line("menu 1282");
    Line(std::string("choose 721 ") + kClasses[random_() % std::size(kClasses)]);
    Line("type 716 \"Asset " + std::to_string(index + 1) + "\"");
    Line("press 1");
    Line("expect value 713 " + asset.number);
    Line("close");
    assets_.push_back(asset);
  }

  void Acquire(FormAsset& asset, int month) {
    const int quantity = 1 + static_cast<int>(random_() % 4);
    Line("menu KX_122");
    Line("type 18539 V1000");
    Line("key 18539 tab");
    Line("type 18527 " + TypedDate(month, Day()));
    Line("key 18527 tab");
    Line("cell 18501 1 18504 " + asset.number);
    Line("cell-key 18501 1 18504 tab");
    Line("cell 18501 1 18507 " + Amount(random_));
    Line("cell 18501 1 18568 " + std::to_string(quantity));
    // Now and then the user presses Cancel with the document typed and keeps it in the question.
    if (random_() % 4 == 0) {
      Line("expect-box \"Changes will cause the data to be deleted\" 2");
      Line("press 2");
      Line("expect form KX_FAQ_1");
    }
    AnswerPlanWarning();
    Line("press 1");
    Line("expect status-type success");
    Line("close");
    asset.quantity += quantity;
  }

  // A posting after a run may change the plan of the periods it posted: the form then says so.
  void AnswerPlanWarning() {
    Line("maybe-box \"The planned depreciation of periods that a depreciation run has already "
         "posted has changed:\" 1");
  }

  // Scrapping of one piece (of an asset with several) or of the whole asset.
  void Retire(FormAsset& asset, int month) {
    const bool partial = asset.quantity > 1 && random_() % 2 == 0;
    Line("menu KX_123");
    Line("choose 18934 SC");
    Line("type 18927 " + TypedDate(month, Day()));
    Line("key 18927 tab");
    // The asset column takes no typing: the asset is found in its choose list.
    Line("cell-key 18901 1 18904 tab");
    Line("type 5 " + asset.number);
    Line("press 1");
    Line("expect cell 18901 1 18904 " + asset.number);
    if (partial) {
      Line("cell-choose 18901 1 18964 Y");
      Line("cell 18901 1 18976 1");
      Line("cell-key 18901 1 18976 tab");
    }
    AnswerPlanWarning();
    Line("press 1");
    Line("expect status-type success");
    Line("close");
    if (partial) {
      asset.quantity -= 1;
    } else {
      asset.retired = true;
    }
  }

  // The forecast of all assets to the year's end shows each asset in a row of its own, those
  // never bought and those retired among them.
  void Forecast() {
    Line("menu KX_131");
    Line("type 2016 " + TypedDate(12, 31));
    Line("press 1");
    Line("expect rows 2003 " + std::to_string(assets_.size()));
    for (std::size_t i = 0; i < assets_.size(); ++i) {
      Line("expect cell 2003 " + std::to_string(i + 1) + " 2004 " + assets_[i].number);
    }
    Line("close");
  }

  // A run to the month, summarised by project, distribution rule, both or not at all.
  void Run(int month) {
    static const char* const kSums[] = {"", " project", " rule", " both"};
    Line("answer 1");
    Line("depreciation-run 100 " + std::to_string(kYear) + " " + std::to_string(month) +
         kSums[random_() % 4]);
  }

  // The year change form on the year, its two questions answered with OK.
  void ChangeYear(int year) {
    Line("menu KX_130");
    Line("choose 1301 " + std::to_string(year));
    Line("answer 1");
    Line("answer 1");
    Line("press 1");
    Line("close");
  }

  // The year (in the row of the fiscal-year administration form) closed there, which opens the
  // change form preset with the year and its close; OK changes the year over and closes it.
  void CloseYear(int year, int row) {
    Line("menu KX_119");
    Line("expect-box \"Do you want to close fiscal year '" + std::to_string(year) +
         "' for asset transactions?\" 1");
    Line("cell-choose 1202 " + std::to_string(row) + " 1207 N");
    Line("answer 1");
    Line("answer 1");
    Line("press 1");
    Line("close");
  }

  std::mt19937_64 random_;
  std::ostringstream script_;
  std::vector<FormAsset> assets_;
};

// Runs the program with the arguments, its output into the file; its exit code (-1 when it
// could not be started or did not exit).
int RunProgram(const std::vector<std::string>& args, const std::string& output) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
      ::dup2(out, 1);
      ::dup2(out, 2);
    }
    const int in = ::open("/dev/null", O_RDONLY);
    if (in >= 0) ::dup2(in, 0);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

long long Count(QELtvbsCOM::ICompany& company, const std::string& sql) {
  host::data::Statement statement(company, sql);
  return statement.Step() ? statement.ColumnInt64(0) : 0;
}

}  // namespace

std::string FormScript(std::uint64_t seed) { return ScriptWriter(seed).Write(); }

std::optional<Failure> RunFormSequence(const FormPrograms& programs, std::uint64_t seed,
                                       const std::string& work) {
  std::filesystem::create_directories(work);
  const std::string company = work + "/forms.db";
  const std::string script = work + "/forms.txt";
  const std::string output = work + "/forms.out";
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(company + suffix);
  std::ofstream(script, std::ios::binary) << FormScript(seed);
  if (RunProgram({programs.companyTool, "create", company, "--country", "DE", "--year",
                  std::to_string(kYear)},
                 output) != 0) {
    return Failure{0, "the company was not made: " + ReadText(output), {}};
  }
  const int code =
      RunProgram({programs.program, "Company=" + company + ";User=manager;Language=3;Log=" + work +
                                        "/forms.log;Script=" + script + ";Today=" +
                                        std::to_string(kYear) + "-12-31"},
                 output);
  ++Counts().forms;
  if (code != 0) {
    return Failure{0,
                   "the script ended with " + std::to_string(code) + ":\n" + ReadText(output),
                   {{"form-sequence", "script " + script}}};
  }
  const auto opened = OpenCompany(company);
  std::vector<Violation> violations = CheckBooks(opened);
  for (Violation& violation : CheckReports(opened)) violations.push_back(std::move(violation));
  if (Count(*opened, "SELECT COUNT(*) FROM \"@KX_ODOC\"") == 0) {
    violations.push_back({"form-sequence", "no document posted"});
  }
  Persistence::CDBRecordCache::ClearAllCaches();
  if (violations.empty()) return std::nullopt;
  return Failure{0, "form sequence", std::move(violations)};
}

}  // namespace books
