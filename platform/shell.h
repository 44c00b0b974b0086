// Process and shell services: COM initialisation of the thread, the executable's own file
// name, opening a file with its program, and the folder browser.
//
// Nothing here shows a window. Opening a file is remembered and reported to the front end's
// hook instead of starting a program; the folder browser asks the front end's hook for the
// entry the user picks. Like the window system, the state belongs to the calling thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/hresult.h"
#include "platform/windows.h"

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

// S_OK the first time on a thread, S_FALSE after that. Nothing else happens.
HRESULT CoInitialize(void* reserved);
HRESULT CoInitializeEx(void* reserved, DWORD coinit);
void CoUninitialize();

// The running executable's full file name ("/" separates folders). `module` is null or the
// executable's handle (GetModuleHandleW(nullptr)). Returns the number of characters copied
// without the terminating zero; when the buffer is too small the name is cut to size - 1
// characters and `size` is returned; 0 for another module or an empty buffer.
DWORD GetModuleFileNameW(HINSTANCE module, char* file_name, DWORD size);

constexpr int SE_ERR_FNF = 2;  // file not found

// Opens a file with its program ("open" when the verb is null or empty): the call is
// remembered and the front end's hook is told. A relative file is taken in `directory`
// when one is given. Returns a value above 32 when the file exists, SE_ERR_FNF otherwise.
HINSTANCE ShellExecuteW(HWND owner, const char* verb, const char* file, const char* parameters,
                        const char* directory, int show_command);

struct ITEMIDLIST;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;
using LPITEMIDLIST = ITEMIDLIST*;
using BFFCALLBACK = int (*)(HWND, UINT, LPARAM, LPARAM);

constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;
constexpr UINT BIF_BROWSEINCLUDEFILES = 0x4000;

struct BROWSEINFOW {
  HWND hwndOwner = nullptr;
  PCIDLIST_ABSOLUTE pidlRoot = nullptr;
  char* pszDisplayName = nullptr;  // MAX_PATH characters; may be the title's buffer
  const char* lpszTitle = nullptr;
  UINT ulFlags = 0;
  BFFCALLBACK lpfn = nullptr;  // not called
  LPARAM lParam = 0;
  int iImage = 0;
};

// Shows the folder browser: the front end's hook picks an entry. Returns the entry's item
// list, or null when the user cancelled or there is no front end. The entry's name (its last
// path part, cut to MAX_PATH - 1 characters) goes into pszDisplayName after the title was
// read. The list is the caller's: CoTaskMemFree releases it (lists never released go with
// the thread or ResetShell).
PIDLIST_ABSOLUTE SHBrowseForFolderW(BROWSEINFOW* info);
// Writes the list's file-system path with its terminating zero into `path` (MAX_PATH
// characters). FALSE, with `path` empty, for a null list or a path that does not fit.
BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE id_list, char* path);
// Releases an item list of SHBrowseForFolderW; anything else (and null) is ignored.
void CoTaskMemFree(void* memory);

namespace platform {

struct FolderBrowseRequest {
  std::string title;
  UINT flags = 0;
};

// The front end's folder browser: the path the user chose, or nothing when cancelled.
using FolderBrowserHook = std::function<std::optional<std::string>(const FolderBrowseRequest&)>;
void SetFolderBrowserHook(FolderBrowserHook hook);

struct ShellExecution {
  std::string verb;
  std::string file;  // as opened (with the directory when one was given)
  std::string parameters;
  bool found = false;  // the file exists
};

using ShellExecuteHook = std::function<void(const ShellExecution&)>;
void SetShellExecuteHook(ShellExecuteHook hook);
// Every ShellExecuteW of the thread, oldest first.
const std::vector<ShellExecution>& ShellExecutions();

// Forgets the hooks, the executions, the item lists and the COM state of the thread.
void ResetShell();

}  // namespace platform
