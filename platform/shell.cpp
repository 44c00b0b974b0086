/*
 * Stands in for process and shell services using per-thread state and hooks instead of windows or
 * started programs. Opening a file records the call, then tells one hook; browsing asks another
 * hook for a path and wraps it in an item list. The state owns these lists while callers hold
 * plain pointers to them, until they are freed or the state is reset. Hooks have to be set on the
 * same thread that makes the calls.
 */
#include "platform/shell.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

struct ITEMIDLIST {
  std::string path;
};

namespace {

namespace fs = std::filesystem;

struct ShellState {
  bool com_initialised = false;
  platform::FolderBrowserHook folder_browser;
  platform::ShellExecuteHook shell_execute;
  std::vector<platform::ShellExecution> executions;
  // Each list has its own allocation, so the pointers handed out stay valid when this vector grows
  // or loses other entries.
  std::vector<std::unique_ptr<ITEMIDLIST>> id_lists;
};

ShellState& State() {
  thread_local ShellState state;
  return state;
}

// Copies text with its terminating zero into a buffer of `size` characters, cut to fit.
void CopyCut(const std::string& text, char* buffer, std::size_t size) {
  if (!buffer || size == 0) return;
  const std::size_t length = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

// The last part of a path ("/a/b/" gives "b").
std::string EntryName(const std::string& path) {
  fs::path p(path);
  // A trailing slash leaves the file name empty, so the parent "/a/b" of "/a/b/" supplies it; "/"
  // alone gives an empty name.
  if (!p.has_filename()) p = p.parent_path();
  return p.filename().string();
}

}  // namespace

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

HRESULT CoInitializeEx(void*, DWORD) {
  if (State().com_initialised) return S_FALSE;
  State().com_initialised = true;
  return S_OK;
}

// Initialisation is a flag, not a count: one call clears it however many CoInitializeEx calls came
// before.
void CoUninitialize() { State().com_initialised = false; }

DWORD GetModuleFileNameW(HINSTANCE module, char* file_name, DWORD size) {
  if (!file_name || size == 0) return 0;
  if (module && module != GetModuleHandleW(nullptr)) {
    file_name[0] = '\0';
    return 0;
  }
  std::error_code error;
  // The link names the running executable on Linux; the error_code overload reports failure
  // without throwing.
  const std::string name = fs::read_symlink("/proc/self/exe", error).string();
  if (error || name.empty()) {
    file_name[0] = '\0';
    return 0;
  }
  CopyCut(name, file_name, size);
  // A name of 5 characters returns 5 both for size 6 (complete) and size 5 (cut to 4), so a result
  // equal to `size` means it was cut.
  return name.size() < size ? static_cast<DWORD>(name.size()) : size;
}

HINSTANCE ShellExecuteW(HWND, const char* verb, const char* file, const char* parameters,
                        const char* directory, int) {
  platform::ShellExecution execution;
  execution.verb = verb && *verb ? verb : "open";
  execution.file = file ? file : "";
  execution.parameters = parameters ? parameters : "";
  if (directory && *directory && fs::path(execution.file).is_relative())
    execution.file = (fs::path(directory) / execution.file).string();
  std::error_code error;
  execution.found = !execution.file.empty() && fs::exists(execution.file, error);
  // Recorded before the hook runs, so the hook finds this call in ShellExecutions; missing files
  // are recorded and reported too.
  State().executions.push_back(execution);
  if (State().shell_execute) State().shell_execute(execution);
  const std::uintptr_t result = execution.found ? 42 : SE_ERR_FNF;
  return reinterpret_cast<HINSTANCE>(result);
}

PIDLIST_ABSOLUTE SHBrowseForFolderW(BROWSEINFOW* info) {
  if (!info || !State().folder_browser) return nullptr;
  platform::FolderBrowseRequest request;
  // The title is copied before the display name is written, because both may share one buffer.
  request.title = info->lpszTitle ? info->lpszTitle : "";
  request.flags = info->ulFlags;
  // The hook may reach this thread's shell state; keep a copy while it runs.
  const platform::FolderBrowserHook hook = State().folder_browser;
  const std::optional<std::string> chosen = hook(request);
  if (!chosen) return nullptr;
  CopyCut(EntryName(*chosen), info->pszDisplayName, MAX_PATH);
  State().id_lists.push_back(std::make_unique<ITEMIDLIST>(ITEMIDLIST{*chosen}));
  return State().id_lists.back().get();
}

BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE id_list, char* path) {
  if (!path) return 0;
  path[0] = '\0';
  // A path that is too long is refused rather than cut, as a cut path would name another entry;
  // MAX_PATH - 1 characters still fit.
  if (!id_list || id_list->path.empty() || id_list->path.size() >= MAX_PATH) return 0;
  CopyCut(id_list->path, path, MAX_PATH);
  return 1;
}

// Compares addresses only and never reads through `memory`; a list made on another thread is not
// found here.
void CoTaskMemFree(void* memory) {
  auto& lists = State().id_lists;
  auto it = std::find_if(
      lists.begin(), lists.end(),
      [memory](const std::unique_ptr<ITEMIDLIST>& list) { return list.get() == memory; });
  if (it != lists.end()) lists.erase(it);
}

namespace platform {

void SetFolderBrowserHook(FolderBrowserHook hook) { State().folder_browser = std::move(hook); }

void SetShellExecuteHook(ShellExecuteHook hook) { State().shell_execute = std::move(hook); }

// The reference is to the live list: later calls append to it and ResetShell empties it.
const std::vector<ShellExecution>& ShellExecutions() { return State().executions; }

void ResetShell() { State() = ShellState{}; }

}  // namespace platform
