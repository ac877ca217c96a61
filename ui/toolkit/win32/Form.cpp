// Forms and controls as windows: a top-level window of its own class, with a BUTTON,
// LISTBOX, EDIT or STATIC child for each control, in the form's font and colours.
#include <windows.h>
// After windows.h, which it builds on.
#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "ui/toolkit/Exceptions.h"
#include "ui/toolkit/TApplication.h"
#include "ui/toolkit/TButton.h"
#include "ui/toolkit/TLabel.h"
#include "ui/toolkit/TListBox.h"
#include "ui/toolkit/TMemo.h"
#include "ui/toolkit/win32/Native.h"

namespace {

constexpr UINT_PTR kSubclassId = 1;
constexpr int kFirstControlId = 100;  // clear of IDOK and IDCANCEL
// A call queued to the form: its lParam owns a std::function, freed once handled.
constexpr UINT kQueuedCall = WM_APP + 1;

LRESULT CALLBACK formProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
LRESULT CALLBACK controlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                             DWORD_PTR native) noexcept;

HINSTANCE instance() { return GetModuleHandleW(nullptr); }

std::wstring registerFormClass(const std::string& formName) {
  std::wstring name = win32::widen("T" + formName);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = formProc;
  windowClass.hInstance = instance();
  windowClass.hIcon = LoadIconW(instance(), L"MAINICON");
  windowClass.hIconSm = static_cast<HICON>(
      LoadImageW(instance(), L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                 GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = name.c_str();
  RegisterClassExW(&windowClass);  // fails harmlessly for the second form of a class
  return name;
}

DWORD formStyle(unsigned borderIcons) {
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME;
  if (borderIcons & biSystemMenu) style |= WS_SYSMENU;
  if (borderIcons & biMinimize) style |= WS_MINIMIZEBOX;
  if (borderIcons & biMaximize) style |= WS_MAXIMIZEBOX;
  return style;
}

HFONT createFont(const TFont& font, int height) {
  return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, win32::widen(font.name).c_str());
}

// The height of a line, and the width of a sample of Latin and Cyrillic text.
SIZE fontExtent(HFONT font) {
  static constexpr wchar_t kSample[] = L"Quick brown fox, Съешь же ещё этих мягких булок 0123";
  HDC dc = GetDC(nullptr);
  auto old = SelectObject(dc, font);
  SIZE extent{};
  GetTextExtentPoint32W(dc, kSample, static_cast<int>(std::size(kSample) - 1), &extent);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return {extent.cx, metrics.tmHeight};
}

// The font for the screen: the largest size whose lines and text are no taller and no
// wider than the designed font's, scaled. A font's sizes do not grow in proportion (the
// stand-ins for "MS Sans Serif" grow faster), and text laid out at the design scale must
// still fit its control.
HFONT screenFont(const TFont& font, int dpi) {
  int designed = font.height;
  HFONT design = createFont(font, designed);
  SIZE limit = fontExtent(design);
  DeleteObject(design);
  limit = {win32::toScreen(limit.cx, dpi), win32::toScreen(limit.cy, dpi)};
  int step = designed < 0 ? 1 : -1;
  for (int height = win32::toScreen(designed, dpi); height != designed; height += step) {
    HFONT candidate = createFont(font, height);
    SIZE extent = fontExtent(candidate);
    if (extent.cx <= limit.cx && extent.cy <= limit.cy) return candidate;
    DeleteObject(candidate);
  }
  return createFont(font, designed);
}

HBRUSH colorBrush(TColor color) { return GetSysColorBrush(win32::systemColorIndex(color)); }

// The rightmost column that the text inks, plus one. Some fonts (Wine's stand-in for
// "MS Sans Serif" among them) draw a few pixels past the width that they report.
int inkWidth(HDC dc, const std::wstring& text, SIZE extent, int slack) {
  int width = extent.cx + slack;
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, width, extent.cy);
  auto oldBitmap = SelectObject(memory, bitmap);
  auto oldFont = SelectObject(memory, GetCurrentObject(dc, OBJ_FONT));
  RECT all{0, 0, width, extent.cy};
  FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetTextColor(memory, RGB(0, 0, 0));
  SetBkMode(memory, TRANSPARENT);
  TextOutW(memory, 0, 0, text.c_str(), static_cast<int>(text.size()));
  int inked = 0;
  for (int x = width - 1; x >= 0 && !inked; --x) {
    for (int y = 0; y < extent.cy; ++y) {
      if (GetPixel(memory, x, y) != RGB(255, 255, 255)) inked = x + 1;
    }
  }
  SelectObject(memory, oldFont);
  SelectObject(memory, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
  return inked;
}

// The label takes the width of its text in its font, however the text was set, and
// the height of the design unless its font is taller.
void fitToText(HWND label, int designedWidth, int designedHeight) {
  std::wstring text = win32::windowText(label);
  HDC dc = GetDC(label);
  auto old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  int width = text.empty() ? 0
                           : std::max({static_cast<int>(size.cx), designedWidth,
                                       inkWidth(dc, text, size, metrics.tmAveCharWidth)});
  SelectObject(dc, old);
  ReleaseDC(label, dc);
  SetWindowPos(label, nullptr, 0, 0, width, std::max<int>(designedHeight, metrics.tmHeight),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void showHintOfLine(win32::ListNative& list, LPARAM point) {
  LRESULT hit = SendMessageW(list.hwnd, LB_ITEMFROMPOINT, 0, point);
  int item = HIWORD(hit) ? -1 : LOWORD(hit);
  if (item == list.hoverItem) return;
  list.hoverItem = item;
  if (TForm* form = win32::formOf(list.hwnd)) {
    if (HWND tooltip = form->native().tooltip) SendMessageW(tooltip, TTM_UPDATE, 0, 0);
  }
}

// What the control's own procedure leaves undone: the label's size, the list's fixed
// line height (a new font resets it) and the list's hints.
void afterDefault(TControl::Native& native, UINT message, LPARAM lParam) {
  if (native.kind == TControlKind::label && (message == WM_SETTEXT || message == WM_SETFONT)) {
    auto& label = static_cast<win32::LabelNative&>(native);
    fitToText(label.hwnd, label.designedWidth, label.designedHeight);
  } else if (native.kind == TControlKind::listBox && message == WM_SETFONT) {
    SendMessageW(native.hwnd, LB_SETITEMHEIGHT, 0,
                 static_cast<win32::ListNative&>(native).itemHeight);
  } else if (native.kind == TControlKind::listBox && message == WM_MOUSEMOVE) {
    showHintOfLine(static_cast<win32::ListNative&>(native), lParam);
  }
}

// The control's subclass, which carries its native side.
LRESULT CALLBACK controlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                             DWORD_PTR native) noexcept {
  LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
  afterDefault(*reinterpret_cast<TControl::Native*>(native), message, lParam);
  return result;
}

LRESULT controlColors(const TForm& form, HDC dc, HWND hwnd) {
  TControl* control = win32::controlOf(hwnd);
  TColor color = control ? control->native().color : form.settings().color;
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(win32::systemColorIndex(color)));
  return reinterpret_cast<LRESULT>(colorBrush(color));
}

void onCommand(TForm& form, WPARAM wParam, LPARAM lParam) {
  auto from = reinterpret_cast<HWND>(lParam);
  if (!from && LOWORD(wParam) == IDCANCEL) {
    form.escapePressed();
  } else if (from && HIWORD(wParam) == BN_CLICKED) {
    if (auto* button = dynamic_cast<TButton*>(win32::controlOf(from))) button->click();
  }
}

void giveFocusBack(TForm& form) {
  HWND focus = form.native().lastFocus;
  if (!focus && !form.tabOrder().empty()) focus = form.tabOrder().front()->native().hwnd;
  if (focus && IsWindowVisible(focus)) SetFocus(focus);
}

void onActivate(TForm& form, WPARAM wParam) {
  if (LOWORD(wParam) != WA_INACTIVE) {
    giveFocusBack(form);
  } else if (HWND focus = GetFocus(); focus && IsChild(form.native().hwnd, focus)) {
    form.native().lastFocus = focus;
  }
}

bool lineHint(NMHDR& header) {
  if (header.code != TTN_GETDISPINFOW) return false;
  auto& info = reinterpret_cast<NMTTDISPINFOW&>(header);
  info.szText[0] = L'\0';
  info.lpszText = info.szText;
  auto* list = dynamic_cast<TListBox*>(win32::controlOf(reinterpret_cast<HWND>(header.idFrom)));
  if (!list) return true;
  auto& native = static_cast<win32::ListNative&>(list->native());
  int item = native.hoverItem;
  auto& hints = native.hints;
  if (item >= 0 && static_cast<std::size_t>(item) < hints.size() && !hints[item].empty()) {
    info.lpszText = hints[item].data();
  }
  return true;
}

// A list's line as the standard list draws it, except that a path too long for the list
// loses the middle of its folder rather than its file name.
void drawLine(const DRAWITEMSTRUCT& item) {
  if (item.CtlType != ODT_LISTBOX) return;
  TControl* list = win32::controlOf(item.hwndItem);
  bool selected = item.itemState & ODS_SELECTED;
  int back =
      selected ? COLOR_HIGHLIGHT : win32::systemColorIndex(list ? list->native().color : clWindow);
  FillRect(item.hDC, &item.rcItem, GetSysColorBrush(back));
  if (item.itemID != static_cast<UINT>(-1)) {
    auto length = SendMessageW(item.hwndItem, LB_GETTEXTLEN, item.itemID, 0);
    std::wstring text(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, L'\0');
    SendMessageW(item.hwndItem, LB_GETTEXT, item.itemID, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(std::max<LRESULT>(length, 0)));
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT textArea = item.rcItem;
    textArea.left += 2;
    DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &textArea,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_PATH_ELLIPSIS);
  }
  if (item.itemState & ODS_FOCUS) DrawFocusRect(item.hDC, &item.rcItem);
}

// A window manager may offer to maximize a window without a maximize box: the window
// then keeps its place and size.
void keepSizeWhenMaximized(HWND hwnd, LPARAM lParam) {
  auto& info = *reinterpret_cast<MINMAXINFO*>(lParam);
  RECT r;
  GetWindowRect(hwnd, &r);
  info.ptMaxPosition = {r.left, r.top};
  info.ptMaxSize = {r.right - r.left, r.bottom - r.top};
}

LRESULT formMessage(TForm& form, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      onCommand(form, wParam, lParam);
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
      return controlColors(form, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(hwnd, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, colorBrush(form.settings().color));
      return 1;
    }
    case WM_CLOSE:
      form.Close();
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_MAXIMIZE && !(form.settings().borderIcons & biMaximize)) return 0;
      break;
    case WM_GETMINMAXINFO:
      if (!(form.settings().borderIcons & biMaximize)) keepSizeWhenMaximized(hwnd, lParam);
      break;
    case WM_ACTIVATE:
      onActivate(form, wParam);
      return 0;
    case WM_SETFOCUS:
      giveFocusBack(form);
      return 0;
    case WM_DRAWITEM:
      drawLine(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_NOTIFY:
      if (lineHint(*reinterpret_cast<NMHDR*>(lParam))) return 0;
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

using QueuedCall = std::unique_ptr<std::function<void()>>;

QueuedCall takeCall(LPARAM lParam) {
  return QueuedCall(reinterpret_cast<std::function<void()>*>(lParam));
}

// The calls still waiting when the window goes are freed unrun.
void dropQueuedCalls(HWND hwnd) {
  MSG message;
  while (PeekMessageW(&message, hwnd, kQueuedCall, kQueuedCall, PM_REMOVE)) {
    takeCall(message.lParam);
  }
}

// Windows calls the procedures, and nothing may unwind into it. What a handler throws is
// caught where the toolkit runs the handler; anything else ends the program here. A
// queued call comes to a form whose object may already be gone.
LRESULT CALLBACK formProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* form = reinterpret_cast<TForm*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (message == kQueuedCall) {
    QueuedCall call = takeCall(lParam);
    if (form) Application->runHandler(*call);
    return 0;
  }
  if (message == WM_NCDESTROY) dropQueuedCalls(hwnd);
  if (!form) return DefWindowProcW(hwnd, message, wParam, lParam);
  return formMessage(*form, hwnd, message, wParam, lParam);
}

struct WindowKind {
  const wchar_t* className;
  DWORD style;
  DWORD exStyle;
  std::wstring text;
};

std::wstring joinLines(const std::vector<TText>& lines) {
  std::wstring text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += L"\r\n";
    text += win32::widen(lines[i]);
  }
  return text;
}

WindowKind windowKind(const TControlSettings& settings) {
  std::wstring caption = win32::widen(settings.caption());
  switch (settings.kind) {
    case TControlKind::button:
      return {L"BUTTON", BS_PUSHBUTTON, 0, caption};
    case TControlKind::listBox:
      return {L"LISTBOX",
              WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS,
              WS_EX_CLIENTEDGE,
              {}};
    case TControlKind::memo: {
      DWORD style = ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL;
      if (settings.look.centered) style |= ES_CENTER;
      return {L"EDIT", style, settings.look.borderless ? 0u : DWORD{WS_EX_CLIENTEDGE},
              joinLines(settings.text)};
    }
    case TControlKind::label:
      return {L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, caption};
  }
  return {L"STATIC", 0, 0, {}};
}

// The kind's own side, with what it keeps beside its window.
TControl::NativePtr newNative(const TControlSettings& settings, int dpi) {
  if (settings.kind == TControlKind::listBox) {
    auto* list = new win32::ListNative;
    list->itemHeight = win32::toScreen(settings.look.itemHeight, dpi);
    return TControl::NativePtr(list);
  }
  if (settings.kind == TControlKind::label) {
    auto* label = new win32::LabelNative;
    label->designedWidth = win32::toScreen(settings.bounds.width, dpi);
    label->designedHeight = win32::toScreen(settings.bounds.height, dpi);
    return TControl::NativePtr(label);
  }
  return TControl::NativePtr(new TControl::Native);
}

}  // namespace

namespace win32 {

TForm* formOf(HWND hwnd) {
  HWND root = hwnd ? GetAncestor(hwnd, GA_ROOT) : nullptr;
  if (!root || reinterpret_cast<WNDPROC>(GetWindowLongPtrW(root, GWLP_WNDPROC)) != formProc) {
    return nullptr;
  }
  return reinterpret_cast<TForm*>(GetWindowLongPtrW(root, GWLP_USERDATA));
}

TControl* controlOf(HWND hwnd) {
  // A control is a child of a form's window; the form's tooltip is a popup, not a child.
  HWND parent = hwnd ? GetAncestor(hwnd, GA_PARENT) : nullptr;
  if (!parent || !(GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) ||
      reinterpret_cast<WNDPROC>(GetWindowLongPtrW(parent, GWLP_WNDPROC)) != formProc) {
    return nullptr;
  }
  return reinterpret_cast<TControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

}  // namespace win32

TForm::TForm(Settings settings) : settings_(std::move(settings)), native_(new Native) {
  int dpi = native_->dpi = win32::screenDpi();
  native_->font = screenFont(settings_.font, dpi);
  const TRect& r = settings_.bounds;
  native_->hwnd = CreateWindowExW(
      0, registerFormClass(settings_.name).c_str(), win32::widen(settings_.caption).c_str(),
      formStyle(settings_.borderIcons), win32::toScreen(r.left, dpi), win32::toScreen(r.top, dpi),
      win32::toScreen(r.width, dpi), win32::toScreen(r.height, dpi), nullptr, nullptr, instance(),
      this);
  if (!native_->hwnd) throw Exception(Application->settings().windowNotCreated);
  SendMessageW(native_->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(native_->font), FALSE);
}

// The controls go first, while their parent still stands; from here on the window's
// messages no longer reach this object.
TForm::~TForm() {
  SetWindowLongPtrW(native_->hwnd, GWLP_USERDATA, 0);
  dialogs_.clear();
  controls_.clear();
}

void TForm::NativeDeleter::operator()(Native* native) const {
  if (native->hwnd) DestroyWindow(native->hwnd);
  if (native->font) DeleteObject(native->font);
  delete native;
}

void TForm::Show() {
  if (!native_->lastFocus && !tabOrder_.empty()) {
    native_->lastFocus = tabOrder_.front()->native().hwnd;
  }
  ShowWindow(native_->hwnd, SW_SHOW);
  giveFocusBack(*this);
  UpdateWindow(native_->hwnd);
}

// By the title bar's button, which sends WM_CLOSE here, or by the form's own call alike.
void TForm::Close() {
  closing();
  ShowWindow(native_->hwnd, SW_HIDE);
  if (Application && Application->MainForm() == this) PostQuitMessage(0);
}

// A call that cannot be posted, the window gone, is freed at once.
void TForm::queue(std::function<void()> call) {
  auto* held = new std::function<void()>(std::move(call));
  if (!PostMessageW(native_->hwnd, kQueuedCall, 0, reinterpret_cast<LPARAM>(held))) delete held;
}

TText TForm::caption() const { return win32::narrow(win32::windowText(native_->hwnd)); }

TRect TForm::bounds() const {
  RECT r;
  GetWindowRect(native_->hwnd, &r);
  int dpi = native_->dpi;
  return {win32::toDesign(r.left, dpi), win32::toDesign(r.top, dpi),
          win32::toDesign(r.right - r.left, dpi), win32::toDesign(r.bottom - r.top, dpi)};
}

bool TForm::visible() const { return IsWindowVisible(native_->hwnd); }

// Peeking at paint messages lets the platform take in what was uncovered; input stays
// in the queue.
void TForm::repaintNow() {
  MSG message;
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_PAINT);
  RedrawWindow(native_->hwnd, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// PM_QS_PAINT takes only paint messages from the queue; messages sent by other threads
// are handled on the way, as by any peek. A window whose paint does not validate it
// would come back at once: the loop is bounded.
void TForm::paintPending() {
  MSG message;
  for (int i = 0; i < 64 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT); ++i) {
    DispatchMessageW(&message);
  }
}

TControl* TForm::focusedControl() const {
  HWND focus = GetFocus();
  return focus && IsChild(native_->hwnd, focus) ? win32::controlOf(focus) : nullptr;
}

TControl::NativePtr TForm::createNative(const TControlSettings& settings) {
  int dpi = native_->dpi;
  TControl::NativePtr created = newNative(settings, dpi);
  created->kind = settings.kind;
  bool ownColor = settings.kind == TControlKind::memo || settings.kind == TControlKind::listBox;
  created->color = ownColor ? settings.look.color : settings_.color;
  WindowKind kind = windowKind(settings);
  const TRect& r = settings.bounds;
  auto id = static_cast<INT_PTR>(kFirstControlId + controls_.size());
  created->hwnd = CreateWindowExW(kind.exStyle, kind.className, kind.text.c_str(),
                                  WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | kind.style,
                                  win32::toScreen(r.left, dpi), win32::toScreen(r.top, dpi),
                                  win32::toScreen(r.width, dpi), win32::toScreen(r.height, dpi),
                                  native_->hwnd, reinterpret_cast<HMENU>(id), instance(), nullptr);
  if (!created->hwnd) throw Exception(Application->settings().windowNotCreated);
  SetWindowSubclass(created->hwnd, controlProc, kSubclassId,
                    reinterpret_cast<DWORD_PTR>(created.get()));
  SendMessageW(created->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(native_->font), FALSE);
  // In table order, each new control in front of those before it.
  SetWindowPos(created->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return created;
}

void TForm::bind(TControl& control) {
  TControl::Native& native = control.native();
  SetWindowLongPtrW(native.hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&control));
  if (native.kind != TControlKind::listBox) return;
  if (!native_->tooltip) {
    native_->tooltip =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                        WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, native_->hwnd, nullptr, instance(), nullptr);
  }
  TTTOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V1_SIZE;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = native_->hwnd;
  tool.uId = reinterpret_cast<UINT_PTR>(native.hwnd);
  tool.lpszText = LPSTR_TEXTCALLBACKW;
  SendMessageW(native_->tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

// Tab is handled in one place, as the form's key before the message is dispatched
// (formKey), by the form's tab order. No control carries WS_TABSTOP, so IsDialogMessage,
// which would follow the windows' order instead, has no stop of its own.
void TForm::applyTabOrder() {}

// The control is gone: the messages of its last moment, as its window is destroyed, no
// longer reach it.
void TControl::NativeDeleter::operator()(Native* native) const {
  SetWindowLongPtrW(native->hwnd, GWLP_USERDATA, 0);
  RemoveWindowSubclass(native->hwnd, controlProc, kSubclassId);
  DestroyWindow(native->hwnd);
  delete native;
}
