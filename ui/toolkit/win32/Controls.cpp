// The controls' members, each a message to its window.
#include <algorithm>

#include "ui/toolkit/TButton.h"
#include "ui/toolkit/TLabel.h"
#include "ui/toolkit/TListBox.h"
#include "ui/toolkit/TMemo.h"
#include "ui/toolkit/win32/Native.h"

namespace {

int dpiOf(HWND control) {
  TForm* form = win32::formOf(control);
  return form ? form->native().dpi : 96;
}

win32::ListNative& listOf(const TListBox& list) {
  return static_cast<win32::ListNative&>(list.native());
}

void holdRedraw(win32::ListNative& list) {
  list.redrawHeld = true;
  SendMessageW(list.hwnd, WM_SETREDRAW, FALSE, 0);
  list.heldTop =
      static_cast<std::size_t>(std::max<LRESULT>(SendMessageW(list.hwnd, LB_GETTOPINDEX, 0, 0), 0));
  RECT client;
  GetClientRect(list.hwnd, &client);
  int lineHeight = std::max(1, list.itemHeight);
  list.heldRows = static_cast<std::size_t>((client.bottom + lineHeight - 1) / lineHeight);
}

}  // namespace

TRect TControl::bounds() const {
  RECT r;
  GetWindowRect(native_->hwnd, &r);
  MapWindowPoints(nullptr, GetParent(native_->hwnd), reinterpret_cast<POINT*>(&r), 2);
  int dpi = dpiOf(native_->hwnd);
  return {win32::toDesign(r.left, dpi), win32::toDesign(r.top, dpi),
          win32::toDesign(r.right - r.left, dpi), win32::toDesign(r.bottom - r.top, dpi)};
}

bool TControl::visible() const { return GetWindowLongPtrW(native_->hwnd, GWL_STYLE) & WS_VISIBLE; }

void TControl::setVisible(bool visible) {
  ShowWindow(native_->hwnd, visible ? SW_SHOWNA : SW_HIDE);
}

bool TControl::focused() const { return GetFocus() == native_->hwnd; }

void TControl::setFocus() { SetFocus(native_->hwnd); }

// What changed is painted, no more: the control has invalidated it. A list whose lines
// were added with its drawing held is drawn whole, with its scroll bar.
void TControl::repaintNow() {
  HWND hwnd = native_->hwnd;
  auto* list = native_->kind == TControlKind::listBox
                   ? static_cast<win32::ListNative*>(native_.get())
                   : nullptr;
  if (list && list->redrawHeld) {
    list->redrawHeld = false;
    SendMessageW(hwnd, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
    return;
  }
  RedrawWindow(hwnd, nullptr, nullptr, RDW_UPDATENOW);
}

TText TButton::caption() const { return win32::narrow(win32::windowText(native().hwnd)); }

TText TLabel::caption() const { return win32::narrow(win32::windowText(native().hwnd)); }

// The label's window fits itself to the new text.
void TLabel::setCaption(const TText& caption) {
  SetWindowTextW(native().hwnd, win32::widen(caption).c_str());
}

std::size_t TListBox::lineCount() const {
  LRESULT count = SendMessageW(native().hwnd, LB_GETCOUNT, 0, 0);
  return count > 0 ? static_cast<std::size_t>(count) : 0;
}

TText TListBox::line(std::size_t index) const {
  HWND hwnd = native().hwnd;
  LRESULT length = SendMessageW(hwnd, LB_GETTEXTLEN, index, 0);
  if (length == LB_ERR) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  length = SendMessageW(hwnd, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return win32::narrow(text);
}

// A list adds a line in a few microseconds with its drawing held, and in about 10 ms
// under Wine without, for the redraw of its scroll bar: a run over thousands of files
// holds it until the next repaintNow.
std::size_t TListBox::addLine(const TText& text) {
  win32::ListNative& list = listOf(*this);
  if (!list.redrawHeld) holdRedraw(list);
  std::wstring wide = win32::widen(text);
  LRESULT index = SendMessageW(list.hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  auto at = static_cast<std::size_t>(std::max<LRESULT>(index, 0));
  list.hints.resize(at + 1);
  return at;
}

bool TListBox::inView(std::size_t index) const {
  win32::ListNative& list = listOf(*this);
  if (!list.redrawHeld) holdRedraw(list);
  return index >= list.heldTop && index < list.heldTop + list.heldRows;
}

void TListBox::setLine(std::size_t index, const TText& text) {
  if (index >= lineCount()) return;
  HWND hwnd = native().hwnd;
  bool selected = SendMessageW(hwnd, LB_GETCURSEL, 0, 0) == static_cast<LRESULT>(index);
  std::wstring wide = win32::widen(text);
  SendMessageW(hwnd, LB_DELETESTRING, index, 0);
  SendMessageW(hwnd, LB_INSERTSTRING, index, reinterpret_cast<LPARAM>(wide.c_str()));
  if (selected) SendMessageW(hwnd, LB_SETCURSEL, index, 0);
}

void TListBox::setLineHint(std::size_t index, const TText& hint) {
  auto& hints = listOf(*this).hints;
  if (index >= hints.size()) return;
  hints[index] = win32::widen(hint);
}

void TListBox::clear() {
  win32::ListNative& list = listOf(*this);
  SendMessageW(list.hwnd, LB_RESETCONTENT, 0, 0);
  if (list.redrawHeld) repaintNow();
  list.hints.clear();
}

// The stored lines are those between the hard line breaks; wrapping adds none.
std::vector<TText> TMemo::lines() const {
  std::wstring text = win32::windowText(native().hwnd);
  std::vector<TText> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2) {
    lines.push_back(win32::narrow(std::wstring_view(text).substr(start, end - start)));
  }
  lines.push_back(win32::narrow(std::wstring_view(text).substr(start)));
  return lines;
}
