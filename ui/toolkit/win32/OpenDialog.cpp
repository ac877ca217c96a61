// The open dialog: GetOpenFileNameW, Explorer-style, with a selection buffer that grows
// before the dialog fills it, so that thousands of files can be chosen at once. Not the
// newer IFileOpenDialog: only the common dialog offers the read-only check box that
// ofHideReadOnly hides, and it is the dialog the form's settings describe.
#include <windows.h>
// After windows.h, which they build on.
#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "ui/toolkit/TOpenDialog.h"
#include "ui/toolkit/win32/Native.h"

namespace {

constexpr std::size_t kInitialBuffer = 4096;
constexpr UINT_PTR kSubclassId = 1;

// Shared by the dialog's procedures while it is open.
struct DialogState {
  OPENFILENAMEW* ofn = nullptr;
  std::wstring* buffer = nullptr;
};

DWORD dialogFlags(unsigned options) {
  DWORD flags = OFN_EXPLORER | OFN_ENABLEHOOK;
  if (options & TOpenDialog::ofAllowMultiSelect) flags |= OFN_ALLOWMULTISELECT;
  if (options & TOpenDialog::ofFileMustExist) flags |= OFN_FILEMUSTEXIST;
  if (options & TOpenDialog::ofEnableSizing) flags |= OFN_ENABLESIZING;
  if (options & TOpenDialog::ofNoChangeDir) flags |= OFN_NOCHANGEDIR;
  if (options & TOpenDialog::ofHideReadOnly) flags |= OFN_HIDEREADONLY;
  return flags;
}

// "label|pattern|label|pattern" as the dialog wants it: NUL after each, a second NUL at
// the end. A text without its pattern is its own pattern, as "*.fil" is.
std::wstring dialogFilter(const TText& filter) {
  std::vector<std::wstring> parts;
  std::size_t start = 0;
  for (std::size_t end; (end = filter.find('|', start)) != TText::npos; start = end + 1) {
    parts.push_back(win32::widen(filter.substr(start, end - start)));
  }
  parts.push_back(win32::widen(filter.substr(start)));
  if (parts.size() % 2 != 0) parts.push_back(parts.back());
  std::wstring result;
  for (const std::wstring& part : parts) result += part + L'\0';
  return result + L'\0';
}

LRESULT dialogLength(HWND dialog, UINT message) { return SendMessageW(dialog, message, 0, 0); }

// Before the dialog takes OK, the buffer is made large enough for the folder and every
// name typed or selected, each perhaps with the default extension added.
void growBuffer(DialogState& state, HWND dialog) {
  LRESULT folder = dialogLength(dialog, CDM_GETFOLDERPATH);
  LRESULT nameLength = dialogLength(dialog, CDM_GETSPEC);
  auto needed = static_cast<std::size_t>(std::max<LRESULT>(folder, 0) +
                                         3 * std::max<LRESULT>(nameLength, 0) + 16);
  if (needed <= state.buffer->size()) return;
  try {
    state.buffer->resize(needed, L'\0');
  } catch (...) {
    return;  // the dialog then reports the buffer too small, and opens again
  }
  state.ofn->lpstrFile = state.buffer->data();
  state.ofn->nMaxFile = static_cast<DWORD>(state.buffer->size());
}

// The dialog's subclass, as the form's controls have theirs, which carries the state;
// it takes itself off as the dialog goes.
LRESULT CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                            DWORD_PTR state) noexcept {
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
    growBuffer(*reinterpret_cast<DialogState*>(state), dialog);
  } else if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(dialog, dialogProc, kSubclassId);
  }
  return DefSubclassProc(dialog, message, wParam, lParam);
}

// The hook is the dialog's empty child; it watches the dialog itself.
UINT_PTR CALLBACK hookProc(HWND hook, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_INITDIALOG) return 0;
  auto* ofn = reinterpret_cast<OPENFILENAMEW*>(lParam);
  auto* state = reinterpret_cast<DialogState*>(ofn->lCustData);
  SetWindowSubclass(GetParent(hook), dialogProc, kSubclassId, reinterpret_cast<DWORD_PTR>(state));
  return 0;
}

// The folder, then each name, NUL after each, a second NUL at the end; or one full path.
std::vector<std::filesystem::path> selection(const wchar_t* buffer) {
  std::wstring first(buffer);
  std::vector<std::filesystem::path> files;
  for (const wchar_t* name = buffer + first.size() + 1; *name; name += wcslen(name) + 1) {
    files.push_back(std::filesystem::path(first) / name);
  }
  if (files.empty()) files.emplace_back(first);
  return files;
}

// A folder among files, typed there (the dialog leaves a selected one out of its name
// box), is left out: the files are what was chosen. Folders alone are kept, for the run
// to name as not read.
std::vector<std::filesystem::path> withoutFolders(std::vector<std::filesystem::path> paths) {
  auto folder = [](const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
  };
  if (std::all_of(paths.begin(), paths.end(), folder)) return paths;
  std::erase_if(paths, folder);
  return paths;
}

}  // namespace

// Should the buffer still prove too small, the dialog opens again with a larger one.
bool TOpenDialog::Execute() {
  files_.clear();
  std::wstring filter = dialogFilter(settings_.filter);
  std::wstring defaultExt = win32::widen(settings_.defaultExt);
  std::size_t size = std::max(kInitialBuffer, fileName_.native().size() + 1);
  for (;;) {
    std::wstring buffer = fileName_.native();
    buffer.resize(size, L'\0');
    OPENFILENAMEW ofn{};
    DialogState state{&ofn, &buffer};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner_.native().hwnd;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = static_cast<DWORD>(settings_.filterIndex);
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
    ofn.Flags = dialogFlags(settings_.options);
    ofn.lCustData = reinterpret_cast<LPARAM>(&state);
    ofn.lpfnHook = hookProc;
    if (GetOpenFileNameW(&ofn)) {
      files_ = withoutFolders(selection(ofn.lpstrFile));
      fileName_ = files_.front();
      return true;
    }
    if (CommDlgExtendedError() != FNERR_BUFFERTOOSMALL) return false;
    size = std::max<std::size_t>(2 * ofn.nMaxFile, *reinterpret_cast<const WORD*>(buffer.data()));
  }
}
