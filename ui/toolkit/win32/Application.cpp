// The application object on Windows: the message loop, the form's keys and the
// exception box.
#include <windows.h>
// After windows.h, which it builds on.
#include <commctrl.h>

#include <algorithm>
#include <filesystem>

#include "ui/toolkit/TApplication.h"
#include "ui/toolkit/TButton.h"
#include "ui/toolkit/win32/Native.h"

struct TApplication::Native {};

void TApplication::NativeDeleter::operator()(Native* native) const { delete native; }

// Every Windows session has its desktop.
bool TApplication::displayAvailable() { return true; }

// The language, the translations and storeNoSettings concern Qt's dialogs: the common
// dialogs speak the language of Windows, and what Windows records of them (its lists of
// recent folders) is the system's, not a setting of the program.
void TApplication::startPlatform(int&, char**) { native_.reset(new Native); }

void TApplication::Initialize() {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
}

void TApplication::Run() {
  if (TForm* form = MainForm()) form->Show();
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) win32::dispatch(message);
}

namespace {

std::wstring modulePath() {
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path;
}

void showBox(const TApplication& application, UINT icon, const TText& message) {
  TForm* form = application.MainForm();
  HWND owner = form && form->visible() ? form->native().hwnd : nullptr;
  MessageBoxW(owner, win32::widen(message).c_str(), win32::widen(application.Title()).c_str(),
              MB_OK | icon);
}

}  // namespace

TText TApplication::Title() const {
  if (!settings_.title.empty()) return settings_.title;
  return win32::narrow(std::filesystem::path(modulePath()).stem().native());
}

std::filesystem::path TApplication::ExeName() const { return modulePath(); }

void TApplication::showError(const TText& message) const { showBox(*this, MB_ICONSTOP, message); }

void TApplication::showWarning(const TText& message) const {
  showBox(*this, MB_ICONWARNING, message);
}

namespace {

void moveFocus(TForm& form, bool back) {
  const std::vector<TControl*>& order = form.tabOrder();
  if (order.empty()) return;
  auto count = static_cast<std::ptrdiff_t>(order.size());
  auto at = std::ranges::find(order, form.focusedControl()) - order.begin();
  if (at == count) at = back ? 0 : count - 1;
  for (std::ptrdiff_t step = 1; step <= count; ++step) {
    TControl* next = order[static_cast<std::size_t>((at + (back ? -step : step) + count) % count)];
    if (next->visible() && IsWindowEnabled(next->native().hwnd)) {
      next->setFocus();
      return;
    }
  }
}

// Esc goes to the form, which decides by the focused control; Return presses the
// focused button; both go through the form's window procedure, as a click does. Tab and
// Shift+Tab follow the form's tab order: this is the one place that handles them.
bool formKey(const MSG& message) {
  if (message.message != WM_KEYDOWN) return false;
  TForm* form = win32::formOf(message.hwnd);
  if (!form) return false;
  HWND window = form->native().hwnd;
  switch (message.wParam) {
    case VK_ESCAPE:
      SendMessageW(window, WM_COMMAND, IDCANCEL, 0);
      return true;
    case VK_RETURN:
      if (auto* button = dynamic_cast<TButton*>(form->focusedControl())) {
        HWND hwnd = button->native().hwnd;
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), BN_CLICKED),
                     reinterpret_cast<LPARAM>(hwnd));
        return true;
      }
      return false;
    case VK_TAB:
      if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
      moveFocus(*form, GetKeyState(VK_SHIFT) < 0);
      return true;
  }
  return false;
}

}  // namespace

namespace win32 {

void dispatch(MSG& message) {
  if (formKey(message)) return;
  if (TForm* form = formOf(message.hwnd); form && IsDialogMessageW(form->native().hwnd, &message)) {
    return;
  }
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

}  // namespace win32
