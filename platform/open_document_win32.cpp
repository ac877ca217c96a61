#include <windows.h>
#include <shellapi.h>

#include "platform/open_document.h"

namespace vostrel {

// The shell answers at once: it has started the viewer or says why not.
OpenResult openDocument(const std::filesystem::path& path, std::chrono::milliseconds) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = path.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (ShellExecuteExW(&info)) return {};
  DWORD error = GetLastError();
  if (error == ERROR_NO_ASSOCIATION) return {OpenResult::Outcome::noViewer, 0, {}};
  return {OpenResult::Outcome::failed, 0, {static_cast<int>(error), std::system_category()}};
}

}  // namespace vostrel
