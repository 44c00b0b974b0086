/*
 * Exercises the shell, COM and module-name calls of the platform layer, which take narrow strings
 * even under their W names. A test installs a hook where one is needed, makes the call, then
 * compares the result with what the hook was told. Recorded executions and hooks are state shared
 * between tests, so the fixture resets it on both sides of each one.
 */
#include "platform/shell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::ResetShell(); }
  // The hooks capture locals of the test body by reference, so they must not stay installed after
  // it returns.
  void TearDown() override { platform::ResetShell(); }
};

TEST_F(ShellTest, ComIsInitialisedOncePerThread) {
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  // S_FALSE still counts as success: the thread was already initialised by the call above.
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
}

TEST_F(ShellTest, ModuleFileNameIsTheRunningExecutableAndIsCutToTheBuffer) {
  char name[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, name, MAX_PATH);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(fs::path(name), fs::canonical("/proc/self/exe"));
  EXPECT_EQ(GetModuleFileNameW(GetModuleHandleW(nullptr), name, MAX_PATH), length);

  char small[4];
  // A result equal to the buffer size signals a cut name: of 4 bytes, three hold text and the last
  // the terminator.
  EXPECT_EQ(GetModuleFileNameW(nullptr, small, sizeof small), sizeof small);
  EXPECT_EQ(std::string(small), std::string(name, 3));
  EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HINSTANCE>(std::uintptr_t{77}), name, MAX_PATH),
            0u);
}

TEST_F(ShellTest, ShellExecuteIsRememberedToldToTheHookAndFailsForAMissingFile) {
  const fs::path folder = fs::temp_directory_path();
  const std::string file = "nq_shell_test_help.chm";
  std::ofstream(folder / file) << "help";
  std::vector<std::string> told;
  platform::SetShellExecuteHook(
      [&](const platform::ShellExecution& e) { told.push_back(e.verb + " " + e.file); });

  // The bare file name is found through the directory argument, and the hook receives the joined
  // path.
  HINSTANCE opened =
      ShellExecuteW(nullptr, "open", file.c_str(), nullptr, folder.string().c_str(), SW_SHOWNORMAL);
  // A null verb is reported to the hook as "open".
  HINSTANCE missing =
      ShellExecuteW(nullptr, nullptr, "/no/such/Help_X.chm", nullptr, nullptr, SW_SHOWNORMAL);
  fs::remove(folder / file);

  // The returned handle is really a number: above 32 means success, otherwise it is an error code.
  EXPECT_GT(reinterpret_cast<std::uintptr_t>(opened), 32u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(missing), std::uintptr_t{SE_ERR_FNF});
  ASSERT_EQ(platform::ShellExecutions().size(), 2u);
  EXPECT_TRUE(platform::ShellExecutions()[0].found);
  EXPECT_FALSE(platform::ShellExecutions()[1].found);
  EXPECT_EQ(told, (std::vector<std::string>{"open " + (folder / file).string(),
                                            "open /no/such/Help_X.chm"}));
}

// The import form hands one buffer as both the title and the display name.
TEST_F(ShellTest, FolderBrowserAsksTheHookAndGivesThePath) {
  std::string asked;
  std::optional<std::string> answer = "/data/import/assets.txt";
  platform::SetFolderBrowserHook([&](const platform::FolderBrowseRequest& r) {
    asked = r.title + " " + std::to_string(r.flags);
    return answer;
  });
  char buffer[1024] = "File Name";
  BROWSEINFOW info;
  info.pszDisplayName = buffer;
  info.lpszTitle = buffer;
  info.ulFlags = BIF_BROWSEINCLUDEFILES;

  PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info);
  ASSERT_NE(list, nullptr);
  // The title must be read before the display name is written, as both share this buffer.
  EXPECT_EQ(asked, "File Name 16384");
  EXPECT_STREQ(buffer, "assets.txt");
  EXPECT_TRUE(SHGetPathFromIDListW(list, buffer));
  EXPECT_STREQ(buffer, "/data/import/assets.txt");
  CoTaskMemFree(list);

  // The hook holds `answer` by reference, so emptying it makes the same hook act as a cancelled
  // dialog.
  answer.reset();
  EXPECT_EQ(SHBrowseForFolderW(&info), nullptr);
  EXPECT_FALSE(SHGetPathFromIDListW(nullptr, buffer));
  EXPECT_STREQ(buffer, "");
}

TEST_F(ShellTest, FolderBrowserWithoutFrontEndOrWithTooLongAPathFails) {
  char buffer[MAX_PATH] = "File Name";
  BROWSEINFOW info;
  info.pszDisplayName = buffer;
  info.lpszTitle = buffer;
  EXPECT_EQ(SHBrowseForFolderW(&info), nullptr);

  const std::string long_path = "/" + std::string(MAX_PATH, 'x');
  platform::SetFolderBrowserHook(
      [&](const platform::FolderBrowseRequest&) { return std::optional<std::string>(long_path); });
  PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(std::string(buffer).size(), MAX_PATH - 1);  // the display name is cut
  // A path that does not fit fails and empties the buffer, whereas the display name is shortened.
  EXPECT_FALSE(SHGetPathFromIDListW(list, buffer));
  EXPECT_STREQ(buffer, "");
  // Never released: the platform lets go of it with ResetShell (no leak under ASan).
}

}  // namespace
