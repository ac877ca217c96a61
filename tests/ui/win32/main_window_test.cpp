// The main window on the Win32 toolkit, read back through the windows themselves and
// driven by keys, the real open dialog and the real message box, under Wine.
#include <windows.h>
// After windows.h, which they build on.
#include <commctrl.h>
#include <commdlg.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "messages/texts.h"
#include "messages/window_texts.h"
#include "support/files.h"
#include "tab_form.h"
#include "ui/Main.h"
#include "ui/toolkit/Exceptions.h"
#include "ui/toolkit/TApplication.h"
#include "ui/toolkit/win32/Native.h"

namespace {

using namespace std::chrono_literals;
using vostrel::test::amaFile;
using vostrel::test::Bytes;
using vostrel::test::records;
using win32::narrow;
using win32::widen;

constexpr int kFileNameBox = 0x47C;  // the dialog's file-name combo box (cmb13)
constexpr int kMessageBoxText = 0xFFFF;
constexpr auto kPatience = 10s;

std::vector<Bytes> concat(std::vector<Bytes> a, const std::vector<Bytes>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The rectangle in the parent's client coordinates, as Windows has it.
TRect placeOf(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

std::wstring className(HWND hwnd) {
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return name;
}

LONG_PTR styleOf(HWND hwnd) { return GetWindowLongPtrW(hwnd, GWL_STYLE); }
LONG_PTR exStyleOf(HWND hwnd) { return GetWindowLongPtrW(hwnd, GWL_EXSTYLE); }

// A label's width: that of its text, or the few pixels more that some fonts ink past it.
::testing::AssertionResult fitsText(HWND label, const std::wstring& text, int atLeast = 0) {
  int width = placeOf(label).width;
  HDC dc = GetDC(label);
  auto old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(label, dc);
  if (atLeast > extent.cx + metrics.tmAveCharWidth) {
    if (width == atLeast) return ::testing::AssertionSuccess() << width;
    return ::testing::AssertionFailure() << "width " << width << ", not " << atLeast;
  }
  if (width >= extent.cx && width <= extent.cx + metrics.tmAveCharWidth) {
    return ::testing::AssertionSuccess() << width;
  }
  return ::testing::AssertionFailure() << "width " << width << ", text " << extent.cx;
}

// Handles what is waiting, as the application's loop would, and returns.
void processMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) return;
    win32::dispatch(message);
  }
}

// Handles messages for a while, as the application's loop would.
void settle(std::chrono::milliseconds time = 100ms) {
  auto end = std::chrono::steady_clock::now() + time;
  do {
    processMessages();
    Sleep(5);
  } while (std::chrono::steady_clock::now() < end);
}

// A key as the keyboard gives it, with modifiers held down around it.
void press(WORD key, std::vector<WORD> modifiers = {}, bool extended = false) {
  std::vector<INPUT> inputs;
  auto add = [&](WORD vk, bool up, bool ext) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (ext ? KEYEVENTF_EXTENDEDKEY : 0);
    inputs.push_back(input);
  };
  for (WORD m : modifiers) add(m, false, false);
  add(key, false, extended);
  add(key, true, extended);
  for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) add(*m, true, false);
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

bool ourWindow(HWND hwnd) {
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  return process == GetCurrentProcessId();
}

// A visible top-level dialog window of this process other than the form, or none.
HWND findDialog() {
  HWND found = nullptr;
  EnumWindows(
      [](HWND hwnd, LPARAM into) -> BOOL {
        if (className(hwnd) == L"#32770" && IsWindowVisible(hwnd) && ourWindow(hwnd)) {
          *reinterpret_cast<HWND*>(into) = hwnd;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

HWND waitForDialog(std::chrono::milliseconds patience = kPatience) {
  auto end = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < end) {
    if (HWND dialog = findDialog()) return dialog;
    Sleep(20);
  }
  return nullptr;
}

// Answers the next modal dialog from a helper thread, while the window's thread runs the
// dialog's own loop. Whatever is still open a while after the answer is cancelled, so
// that no test hangs.
class DialogAnswer {
 public:
  explicit DialogAnswer(std::function<void(HWND)> answer,
                        std::chrono::milliseconds patience = kPatience)
      : thread_([this, answer = std::move(answer), patience] {
          HWND dialog = waitForDialog(patience);
          if (!dialog) return;
          seen_ = true;
          answer(dialog);
          closeLeftovers();
        }) {}
  ~DialogAnswer() { join(); }
  bool seen() {
    join();
    return seen_;
  }
  bool leftOpen() {
    join();
    return leftOpen_;
  }

 private:
  void closeLeftovers() {
    auto end = std::chrono::steady_clock::now() + 5s;
    while (findDialog() && std::chrono::steady_clock::now() < end) Sleep(20);
    while (HWND dialog = findDialog()) {
      leftOpen_ = true;
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
      Sleep(200);
    }
  }
  void join() {
    if (thread_.joinable()) thread_.join();
  }
  std::atomic<bool> seen_{false};
  std::atomic<bool> leftOpen_{false};
  std::thread thread_;
};

// Goes to the folder and chooses the names in it, as typed into the file-name box.
std::function<void(HWND)> choose(const std::filesystem::path& folder, std::wstring names) {
  return [folder, names](HWND dialog) {
    SendMessageW(dialog, CDM_SETCONTROLTEXT, kFileNameBox,
                 reinterpret_cast<LPARAM>(folder.wstring().c_str()));
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    SendMessageW(dialog, CDM_SETCONTROLTEXT, kFileNameBox, reinterpret_cast<LPARAM>(names.c_str()));
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  };
}

std::function<void(HWND)> dismiss() {
  return [](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); };
}

std::wstring quoted(const std::vector<std::wstring>& names) {
  std::wstring text;
  for (const auto& name : names) text += L"\"" + name + L"\" ";
  return text;
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    startDir_ = std::filesystem::current_path();
    form_ = std::make_unique<TfrmMain>();
    form_->Show();
    SetForegroundWindow(hwnd());
    settle();
  }
  void TearDown() override {
    form_.reset();
    settle(20ms);
    std::filesystem::current_path(startDir_);
  }

  TfrmMain& form() { return *form_; }
  const std::filesystem::path& startDir() const { return startDir_; }
  HWND hwnd() { return form_->native().hwnd; }
  HWND control(std::string_view name) { return form_->findControl(name)->native().hwnd; }

  // Presses btnSelectFiles and lets answer deal with the dialog.
  void selectFiles(std::function<void(HWND)> answer) {
    DialogAnswer dialog(std::move(answer));
    form().btnSelectFiles->click();
    ASSERT_TRUE(dialog.seen());
    ASSERT_FALSE(dialog.leftOpen());
  }
  std::vector<std::wstring> listLines() {
    std::vector<std::wstring> lines;
    HWND list = control("lbFileNames");
    for (LRESULT i = 0; i < SendMessageW(list, LB_GETCOUNT, 0, 0); ++i) {
      std::wstring text(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)), L'\0');
      SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
      lines.push_back(text);
    }
    return lines;
  }
  std::wstring text(std::string_view name) { return win32::windowText(control(name)); }

  vostrel::test::TempDir dir_;

 private:
  std::filesystem::path startDir_;
  std::unique_ptr<TfrmMain> form_;
};

TEST_F(MainWindowTest, FormSettings) {
  EXPECT_EQ(win32::windowText(hwnd()), L"Vostrel for S-12 v1.01");
  EXPECT_EQ(className(hwnd()), L"TfrmMain");
  RECT outer;
  GetWindowRect(hwnd(), &outer);
  EXPECT_EQ((TRect{outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top}),
            (TRect{310, 107, 287, 451}));
  EXPECT_EQ(form().bounds(), (TRect{310, 107, 287, 451}));

  LONG_PTR style = styleOf(hwnd());
  for (LONG_PTR bit : {WS_CAPTION, WS_SYSMENU, WS_MINIMIZEBOX, WS_THICKFRAME}) {
    EXPECT_EQ(style & bit, bit) << std::hex << bit;
  }
  EXPECT_EQ(style & WS_MAXIMIZEBOX, 0);
  EXPECT_EQ(GetMenu(hwnd()), nullptr);

  HFONT font = form().native().font;
  LOGFONTW logFont{};
  ASSERT_TRUE(GetObjectW(font, sizeof logFont, &logFont));
  EXPECT_STREQ(logFont.lfFaceName, L"MS Sans Serif");
  EXPECT_EQ(logFont.lfHeight, -11);
  EXPECT_EQ(logFont.lfCharSet, DEFAULT_CHARSET);
  EXPECT_EQ(logFont.lfWeight, FW_NORMAL);
  EXPECT_FALSE(logFont.lfItalic);
  for (const char* name : {"btnSelectFiles", "lbFileNames", "btnClose", "Memo1", "Memo2", "Label1",
                           "lblRezult", "Label2", "Label3", "Label4"}) {
    EXPECT_EQ(SendMessageW(control(name), WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font))
        << name;
  }

  auto icon = reinterpret_cast<HICON>(GetClassLongPtrW(hwnd(), GCLP_HICON));
  ASSERT_NE(icon, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  BITMAP bitmap{};
  GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
  EXPECT_EQ(bitmap.bmWidth, 32);
  EXPECT_EQ(bitmap.bmHeight, 32);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
}

// On a screen of another DPI the toolkit scales places, sizes and the font, and reports
// them at the design scale. wine_check.sh runs this once more at 144 DPI.
TEST_F(MainWindowTest, PlacesSizesAndFontFollowTheScreensDpi) {
  int dpi = win32::screenDpi();
  if (const char* expected = std::getenv("VOSTREL_EXPECT_DPI")) {
    EXPECT_EQ(dpi, std::atoi(expected));
  }
  auto scaled = [dpi](TRect r) {
    return TRect{MulDiv(r.left, dpi, 96), MulDiv(r.top, dpi, 96), MulDiv(r.width, dpi, 96),
                 MulDiv(r.height, dpi, 96)};
  };
  RECT outer;
  GetWindowRect(hwnd(), &outer);
  EXPECT_EQ((TRect{outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top}),
            scaled({310, 107, 287, 451}));
  EXPECT_EQ(form().bounds(), (TRect{310, 107, 287, 451}));
  EXPECT_EQ(placeOf(control("btnClose")), scaled({216, 296, 51, 25}));
  EXPECT_EQ(form().btnClose->bounds(), (TRect{216, 296, 51, 25}));
  EXPECT_EQ(placeOf(control("lbFileNames")), scaled({8, 96, 257, 169}));
  EXPECT_EQ(SendMessageW(control("lbFileNames"), LB_GETITEMHEIGHT, 0, 0), MulDiv(13, dpi, 96));
  // The font grows with the screen, but its lines no taller than the designed font's,
  // scaled: the largest size that still fits.
  LOGFONTW logFont{};
  ASSERT_TRUE(GetObjectW(form().native().font, sizeof logFont, &logFont));
  EXPECT_LE(logFont.lfHeight, dpi > 96 ? -12 : -11);
  EXPECT_GE(logFont.lfHeight, MulDiv(-11, dpi, 96));
  auto lineHeight = [](HFONT font) {
    HDC dc = GetDC(nullptr);
    auto old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return int(metrics.tmHeight);
  };
  HFONT design = CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0,
                             0, 0, L"MS Sans Serif");
  EXPECT_LE(lineHeight(form().native().font), MulDiv(lineHeight(design), dpi, 96));
  DeleteObject(design);
  RecordProperty("dpi", dpi);
}

// Every stored line of a memo that holds text is shown whole, wrapped or not, at the
// screen's DPI: its last line ends above the memo's bottom edge, and nothing is scrolled.
// wine_check.sh runs this at 120 and 144 DPI too.
TEST_F(MainWindowTest, MemoLinesWholeAtTheScreensDpi) {
  for (const char* name : {"Memo1", "Memo2"}) {
    HWND memo = control(name);
    std::wstring text = win32::windowText(memo);
    std::size_t lastText = text.find_last_not_of(L" \r\n");
    ASSERT_NE(lastText, std::wstring::npos);
    auto lastLine = SendMessageW(memo, EM_LINEFROMCHAR, lastText, 0);
    auto top = SendMessageW(memo, EM_POSFROMCHAR, 0, 0);
    auto second = SendMessageW(memo, EM_POSFROMCHAR, SendMessageW(memo, EM_LINEINDEX, 1, 0), 0);
    int lineHeight = HIWORD(second) - HIWORD(top);
    RECT client;
    GetClientRect(memo, &client);
    int bottom = HIWORD(top) + static_cast<int>(lastLine + 1) * lineHeight;
    EXPECT_LE(bottom, client.bottom) << name << ": line " << lastLine << " of height "
                                     << lineHeight << " at DPI " << win32::screenDpi();
    EXPECT_EQ(SendMessageW(memo, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << name;
  }
}

// A window manager may offer to maximize the window even without a maximize box; the
// window keeps its place and size whichever way it is asked.
TEST_F(MainWindowTest, DeclinesMaximize) {
  RECT before;
  GetWindowRect(hwnd(), &before);
  auto same = [&] {
    RECT now;
    GetWindowRect(hwnd(), &now);
    return EqualRect(&now, &before) != FALSE;
  };
  SendMessageW(hwnd(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  settle(20ms);
  EXPECT_FALSE(IsZoomed(hwnd()));
  EXPECT_TRUE(same());
  ShowWindow(hwnd(), SW_MAXIMIZE);
  settle(20ms);
  EXPECT_TRUE(same());
  ShowWindow(hwnd(), SW_RESTORE);
}

TEST_F(MainWindowTest, ResizingMovesNoControl) {
  std::vector<TRect> before;
  for (HWND child = GetWindow(hwnd(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    before.push_back(placeOf(child));
  }
  SetWindowPos(hwnd(), nullptr, 0, 0, 420, 600, SWP_NOMOVE | SWP_NOZORDER);
  settle(20ms);
  std::vector<TRect> after;
  for (HWND child = GetWindow(hwnd(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    after.push_back(placeOf(child));
  }
  EXPECT_EQ(after, before);
}

struct Place {
  const char* name;
  const wchar_t* windowClass;
  TRect rect;  // a width of 0: the width of the text
};

void PrintTo(const Place& place, std::ostream* os) { *os << place.name; }

class ControlPlace : public MainWindowTest, public ::testing::WithParamInterface<Place> {};

TEST_P(ControlPlace, IsTheDesignedOne) {
  const Place& place = GetParam();
  HWND hwnd = control(place.name);
  EXPECT_EQ(className(hwnd), place.windowClass);
  TRect expected = place.rect;
  if (className(hwnd) == L"Static") {
    EXPECT_TRUE(fitsText(hwnd, win32::windowText(hwnd)));
    expected.width = placeOf(hwnd).width;
  }
  EXPECT_EQ(placeOf(hwnd), expected);
  EXPECT_EQ(form().findControl(place.name)->bounds(), expected);
}

INSTANTIATE_TEST_SUITE_P(Controls, ControlPlace,
                         ::testing::Values(Place{"btnSelectFiles", L"Button", {8, 32, 75, 25}},
                                           Place{"lbFileNames", L"ListBox", {8, 96, 257, 169}},
                                           Place{"btnClose", L"Button", {216, 296, 51, 25}},
                                           Place{"Memo1", L"Edit", {88, 8, 185, 73}},
                                           Place{"Memo2", L"Edit", {8, 272, 201, 97}},
                                           Place{"Label1", L"Static", {8, 80, 0, 13}},
                                           Place{"lblRezult", L"Static", {11, 272, 0, 13}},  // empty
                                           Place{"Label2", L"Static", {80, 376, 0, 13}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, Texts) {
  EXPECT_EQ(text("btnSelectFiles"), L"Выбрать");
  EXPECT_EQ(text("btnClose"), L"Закрыть");
  EXPECT_EQ(text("Label1"), L"Обработанные файлы:");
  EXPECT_EQ(text("lblRezult"), L"");
  EXPECT_EQ(text("Label2"), L"Автор: команда Vostrel");
  EXPECT_TRUE(IsWindowVisible(control("Label2")));
  EXPECT_FALSE(IsWindowVisible(control("Label3")));  // no e-mail address given
  EXPECT_FALSE(IsWindowVisible(control("Label4")));  // no web address given
  EXPECT_EQ(SendMessageW(control("lbFileNames"), LB_GETCOUNT, 0, 0), 0);

  EXPECT_EQ(text("Memo1"),
            L"Выберите все АМА-файлы (через\r\nCTRL+ или SHIFT+), из которых\r\n"
            L"нужно сформировать файл 800. \r\nПроцесс обработки будет отобра-\r\n"
            L"жаться в окне \"Обработанные \r\nфайлы\".\r\n \r\n ");
  EXPECT_EQ(text("Memo2"),
            L"Программа помогает восстановить \r\nтарификационные данные S-12, если\r\n"
            L"оператор в процессе снятия тарифи-\r\nкационных данных ошибся и два ра-\r\n"
            L"за подряд дал команду \u0421RN:164 c\r\nопцией ACTIVATE. Подробнее см.\r\n"
            L"файл README.TXT\r\n ");
  std::vector<TText> lines = form().Memo2->lines();
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[4].back(), 'c');  // Latin, as the command is spelt
  EXPECT_EQ(form().Memo1->lines().size(), 8u);
  EXPECT_EQ(form().btnSelectFiles->caption(), "Выбрать");
}

TEST_F(MainWindowTest, ControlKinds) {
  HWND list = control("lbFileNames");
  LONG_PTR listStyle = styleOf(list);
  EXPECT_TRUE(listStyle & LBS_NOTIFY);
  SCROLLBARINFO bar{};
  bar.cbSize = sizeof bar;
  ASSERT_TRUE(GetScrollBarInfo(list, OBJID_VSCROLL, &bar));
  EXPECT_TRUE(bar.rgstate[0] & STATE_SYSTEM_INVISIBLE);  // until the lines exceed the height
  EXPECT_FALSE(listStyle & (LBS_SORT | LBS_MULTIPLESEL | LBS_EXTENDEDSEL));
  EXPECT_TRUE(listStyle & LBS_HASSTRINGS);          // drawn by the form, the lines kept by the list
  EXPECT_TRUE(exStyleOf(list) & WS_EX_CLIENTEDGE);  // the sunken border
  EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), 13);

  for (const char* name : {"Memo1", "Memo2"}) {
    HWND memo = control(name);
    LONG_PTR style = styleOf(memo);
    EXPECT_TRUE(style & ES_MULTILINE) << name;
    EXPECT_TRUE(style & ES_CENTER) << name;
    EXPECT_FALSE(style & (ES_AUTOHSCROLL | WS_HSCROLL)) << name;  // it wraps
    EXPECT_FALSE(style & (WS_BORDER | ES_READONLY)) << name;
    EXPECT_FALSE(exStyleOf(memo) & WS_EX_CLIENTEDGE) << name;
  }
  for (const char* name : {"btnSelectFiles", "btnClose"}) {
    EXPECT_EQ(styleOf(control(name)) & BS_TYPEMASK, BS_PUSHBUTTON) << name;
  }
  EXPECT_TRUE(form().btnClose->cancel());
  EXPECT_FALSE(form().btnSelectFiles->cancel());

  // The result line stands in front of the description it is drawn on, which clips it.
  EXPECT_TRUE(styleOf(control("Memo2")) & WS_CLIPSIBLINGS);
  std::vector<HWND> frontToBack;
  for (HWND child = GetWindow(hwnd(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    frontToBack.push_back(child);
  }
  auto at = [&](HWND h) { return std::ranges::find(frontToBack, h) - frontToBack.begin(); };
  EXPECT_LT(at(control("lblRezult")), at(control("Memo2")));
}

// Labels take the size of their text however it is set, directly on the window too.
TEST_F(MainWindowTest, LabelsFollowTheirText) {
  HWND label = control("lblRezult");
  // With text, at least as wide as Memo2's first line behind it.
  form().lblRezult->setCaption("Обработано блоков: 12345");
  EXPECT_TRUE(fitsText(label, L"Обработано блоков: 12345", 198));
  SetWindowTextW(label, L"Пропущен: что-то ещё длиннее, чем строка описания");
  EXPECT_TRUE(fitsText(label, L"Пропущен: что-то ещё длиннее, чем строка описания", 198));
  EXPECT_EQ(form().lblRezult->caption(), "Пропущен: что-то ещё длиннее, чем строка описания");
  SetWindowTextW(label, L"");
  EXPECT_EQ(placeOf(label).width, 0);
  EXPECT_EQ(placeOf(label).height, 13);

  // Not wrapped onto a second line: the text fits on one.
  EXPECT_TRUE(styleOf(label) & SS_LEFTNOWORDWRAP);
}

// Sets distinct system colours for the test and puts the previous ones back.
class DistinctColors {
 public:
  DistinctColors() {
    for (std::size_t i = 0; i < std::size(kElements); ++i) saved_[i] = GetSysColor(kElements[i]);
    SetSysColors(int(std::size(kElements)), kElements, kColors);
  }
  ~DistinctColors() { SetSysColors(int(std::size(kElements)), kElements, saved_); }
  static constexpr INT kElements[] = {COLOR_BTNFACE, COLOR_WINDOW, COLOR_SCROLLBAR,
                                      COLOR_ACTIVEBORDER, COLOR_WINDOWTEXT};
  static constexpr COLORREF kColors[] = {RGB(200, 190, 180), RGB(250, 250, 240), RGB(150, 200, 150),
                                         RGB(150, 150, 210), RGB(10, 10, 10)};

 private:
  COLORREF saved_[std::size(kElements)] = {};
};

TEST_F(MainWindowTest, SystemColors) {
  DistinctColors colors;
  form().repaintNow();
  HDC dc = GetDC(hwnd());
  // Points where no text is drawn: the form, the last lines of both memos, the empty list
  // and the margin between Label1's text and its edge.
  struct Probe {
    const char* where;
    POINT at;
    int color;
  };
  for (auto [where, at, color] :
       {Probe{"form", {4, 4}, COLOR_BTNFACE}, Probe{"Memo1", {90, 78}, COLOR_SCROLLBAR},
        Probe{"Memo2", {10, 366}, COLOR_ACTIVEBORDER},
        Probe{"lbFileNames", {100, 200}, COLOR_WINDOW}, Probe{"Label1", {8, 92}, COLOR_BTNFACE}}) {
    EXPECT_EQ(GetPixel(dc, at.x, at.y), GetSysColor(color)) << where;
  }
  ReleaseDC(hwnd(), dc);
}

TEST_F(MainWindowTest, TabOrderAndFirstFocus) {
  EXPECT_EQ(GetFocus(), control("btnSelectFiles"));
  EXPECT_EQ(form().focusedControl(), form().btnSelectFiles);
  std::vector<std::string> forward;
  for (int i = 0; i < 6; ++i) {
    forward.push_back(form().focusedControl()->name());
    press(VK_TAB);
    settle(30ms);
  }
  EXPECT_EQ(forward, (std::vector<std::string>{"btnSelectFiles", "lbFileNames", "btnClose", "Memo1",
                                               "Memo2", "btnSelectFiles"}));
  std::vector<std::string> back;
  for (int i = 0; i < 6; ++i) {
    back.push_back(form().focusedControl()->name());
    press(VK_TAB, {VK_SHIFT});
    settle(30ms);
  }
  EXPECT_EQ(back, (std::vector<std::string>{"lbFileNames", "btnSelectFiles", "Memo2", "Memo1",
                                            "btnClose", "lbFileNames"}));
}

TEST(Toolkit, TabOrderIsNotCreationOrder) {
  TabForm tabs;
  tabs.Show();
  SetForegroundWindow(tabs.native().hwnd);
  settle();
  std::vector<std::string> visits;
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(tabs.focusedControl(), nullptr);
    visits.push_back(tabs.focusedControl()->name());
    press(VK_TAB);
    settle(30ms);
  }
  EXPECT_EQ(visits, TabForm::tabVisits());
  press(VK_TAB, {VK_SHIFT});
  settle(30ms);
  EXPECT_EQ(tabs.focusedControl()->name(), "btnB");
  press(VK_TAB, {VK_SHIFT});
  settle(30ms);
  EXPECT_EQ(tabs.focusedControl()->name(), "btnA");
}

struct KeyCase {
  const char* name;
  const char* focus;
  WORD key;
  bool extended;
  bool opensDialog;
  bool closes;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class Keys : public MainWindowTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(Keys, DoWhatTheFocusSays) {
  const KeyCase& c = GetParam();
  form().findControl(c.focus)->setFocus();
  std::wstring memoText = text("Memo1");
  DialogAnswer dialog(dismiss(), c.opensDialog ? kPatience : 500ms);
  press(c.key, {}, c.extended);
  settle(600ms);
  EXPECT_EQ(dialog.seen(), c.opensDialog);
  EXPECT_EQ(form().visible(), !c.closes);
  EXPECT_EQ(text("Memo1"), memoText);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Keys,
    ::testing::Values(KeyCase{"ReturnOnSelect", "btnSelectFiles", VK_RETURN, false, true, false},
                      KeyCase{"EnterOnSelect", "btnSelectFiles", VK_RETURN, true, true, false},
                      KeyCase{"ReturnOnClose", "btnClose", VK_RETURN, false, false, true},
                      KeyCase{"ReturnOnList", "lbFileNames", VK_RETURN, false, false, false},
                      KeyCase{"EscOnSelect", "btnSelectFiles", VK_ESCAPE, false, false, true},
                      KeyCase{"EscOnList", "lbFileNames", VK_ESCAPE, false, false, true},
                      KeyCase{"EscOnClose", "btnClose", VK_ESCAPE, false, false, true},
                      KeyCase{"EscInMemo1", "Memo1", VK_ESCAPE, false, false, false},
                      KeyCase{"EscInMemo2", "Memo2", VK_ESCAPE, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, TypingInAMemoChangesOnlyWhatItShows) {
  form().Memo2->setFocus();
  SendMessageW(control("Memo2"), EM_SETSEL, 0, 0);
  for (WORD key : {WORD('X'), WORD('Y'), WORD(VK_RETURN)}) press(key);
  settle();
  EXPECT_EQ(text("Memo2").substr(0, 5), L"xy\r\nП");
  EXPECT_TRUE(form().visible());
  EXPECT_EQ(SendMessageW(control("lbFileNames"), LB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(text("Memo1").substr(0, 8), L"Выберите");
}

TEST_F(MainWindowTest, CloseBoxAndAltF4Close) {
  SendMessageW(hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(form().visible());
  form().Show();
  SetForegroundWindow(hwnd());
  settle();
  ASSERT_TRUE(form().visible());
  press(VK_F4, {VK_MENU});
  settle();
  EXPECT_FALSE(form().visible());
}

TEST_F(MainWindowTest, WholeRunWithCyrillicNames) {
  auto folder = dir_ / L"Папка АМА";
  std::filesystem::create_directory(folder);
  vostrel::test::writeFile(folder / L"Файл один.fil", amaFile(records(20)));
  vostrel::test::writeFile(folder / L"Файл два.fil", amaFile(records(20, 100)));
  selectFiles(choose(folder, quoted({L"Файл два.fil", L"Файл один.fil"})));

  // The dialog's own order, which here is the order typed.
  EXPECT_EQ(listLines(), (std::vector<std::wstring>{(folder / L"Файл два.fil").wstring(),
                                                    (folder / L"Файл один.fil").wstring()}));
  EXPECT_EQ(text("lblRezult"), L"Обработано блоков: 2");
  EXPECT_TRUE(fitsText(control("lblRezult"), L"Обработано блоков: 2", 198));
  EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), folder));
  EXPECT_TRUE(vostrel::test::sameBytes(
      vostrel::test::readFile(folder / "800.fil"),
      vostrel::test::expectedOutput(concat(records(20, 100), records(20)))));
  EXPECT_EQ(form().dlgOpen->fileName(), folder / L"Файл два.fil");
}

TEST_F(MainWindowTest, OneFileIsOneFullPath) {
  vostrel::test::writeFile(dir_ / "a.fil", amaFile(records(3)));
  selectFiles(choose(dir_.path(), L"a.fil"));
  EXPECT_EQ(listLines(), std::vector<std::wstring>{(dir_ / "a.fil").wstring()});
  EXPECT_EQ(text("lblRezult"), L"Обработано блоков: 1");
}

// The dialog itself refuses a name that is not there and stays open.
TEST_F(MainWindowTest, MissingNameIsRefusedByTheDialog) {
  vostrel::test::writeFile(dir_ / "a.fil", amaFile(records(3)));
  std::atomic<bool> refused{false};
  selectFiles([&](HWND dialog) {
    choose(dir_.path(), L"nothing-here.fil")(dialog);
    Sleep(300);
    HWND complaint = findDialog();
    refused = complaint && complaint != dialog;
    if (complaint != dialog) PostMessageW(complaint, WM_COMMAND, IDOK, 0);
    Sleep(300);
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_TRUE(refused);
  EXPECT_TRUE(listLines().empty());
}

// The dialog as the window asks for it: resizable, its read-only box shown, the one
// filter, and the form taking no input while it is open.
TEST_F(MainWindowTest, DialogSettings) {
  constexpr int kReadOnlyBox = 0x410, kFileTypes = 0x470;
  std::atomic<bool> sizable{false}, readOnlyShown{false}, formDisabled{false};
  std::wstring filter(64, L'\0');
  selectFiles([&](HWND dialog) {
    Sleep(200);
    sizable = styleOf(dialog) & WS_THICKFRAME;
    readOnlyShown = IsWindowVisible(GetDlgItem(dialog, kReadOnlyBox));
    GetDlgItemTextW(dialog, kFileTypes, filter.data(), 64);
    formDisabled = !IsWindowEnabled(hwnd());
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_TRUE(sizable);
  EXPECT_TRUE(readOnlyShown);
  EXPECT_STREQ(filter.c_str(), L"*.fil");
  EXPECT_TRUE(formDisabled);
  EXPECT_TRUE(IsWindowEnabled(hwnd()));
}

TEST_F(MainWindowTest, SecondOpeningStartsAtFirstPath) {
  vostrel::test::writeFile(dir_ / "a.fil", amaFile(records(3)));
  vostrel::test::writeFile(dir_ / "b.fil", amaFile(records(3)));
  selectFiles(choose(dir_.path(), quoted({L"b.fil", L"a.fil"})));
  std::filesystem::current_path(startDir());
  std::wstring name(MAX_PATH, L'\0');
  std::wstring folder(MAX_PATH, L'\0');
  selectFiles([&](HWND dialog) {
    Sleep(200);
    GetDlgItemTextW(dialog, kFileNameBox, name.data(), MAX_PATH);
    SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder.data()));
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_STREQ(name.c_str(), L"b.fil");
  EXPECT_TRUE(std::filesystem::equivalent(folder.c_str(), dir_.path()));
}

TEST_F(MainWindowTest, DismissingChangesNothing) {
  vostrel::test::writeFile(dir_ / "a.fil", amaFile(records(3)));
  selectFiles(choose(dir_.path(), L"a.fil"));
  auto lines = listLines();
  selectFiles(dismiss());
  EXPECT_EQ(listLines(), lines);
  EXPECT_EQ(text("lblRezult"), L"Обработано блоков: 1");
}

struct BoxSeen {
  std::wstring title, text;
  bool stopIcon = false;
  int buttons = 0;
};

// Reads the message box and presses its OK.
std::function<void(HWND)> readBox(BoxSeen& seen) {
  return [&seen](HWND box) {
    seen.title = win32::windowText(box);
    seen.text = win32::windowText(GetDlgItem(box, kMessageBoxText));
    HICON stop = LoadIconW(nullptr, IDI_HAND);
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      if (className(c) == L"Button" && IsWindowVisible(c)) ++seen.buttons;
      if (className(c) == L"Static" && SendMessageW(c, STM_GETICON, 0, 0) == LRESULT(stop)) {
        seen.stopIcon = true;
      }
    }
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  };
}

// Answers the first dialog, waits for it to close, then answers the next one.
std::function<void(HWND)> then(std::function<void(HWND)> first, std::function<void(HWND)> next) {
  return [first, next](HWND dialog) {
    first(dialog);
    auto end = std::chrono::steady_clock::now() + kPatience;
    while (IsWindow(dialog) && std::chrono::steady_clock::now() < end) Sleep(20);
    if (HWND box = waitForDialog()) next(box);
  };
}

struct FailureCase {
  const char* name;
  std::function<HANDLE(const std::filesystem::path& output)> spoil;  // may hold a handle
  const wchar_t* reason;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class RunFailure : public MainWindowTest, public ::testing::WithParamInterface<FailureCase> {};

// A failed run names its failure on the result line, whole, and tells it in the message
// box with its reason and what to do next. A second run first empties the list.
TEST_P(RunFailure, IsNamedOnTheLineAndToldInTheBox) {
  vostrel::test::writeFile(dir_ / "a.fil", amaFile(records(3)));
  selectFiles(choose(dir_.path(), L"a.fil"));
  HANDLE held = GetParam().spoil(dir_ / "800.fil");
  BoxSeen seen;
  selectFiles(then(choose(dir_.path(), L"a.fil"), readBox(seen)));
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  SetFileAttributesW((dir_ / "800.fil").c_str(), FILE_ATTRIBUTE_NORMAL);

  std::wstring line = text("lblRezult");
  EXPECT_TRUE(listLines().empty());
  EXPECT_EQ(line.rfind(L"Не удалось", 0), 0u) << narrow(line);
  // Whole, and as wide as Memo2's first line behind it at least.
  RECT label, memo, client;
  GetWindowRect(control("lblRezult"), &label);
  GetWindowRect(control("Memo2"), &memo);
  GetClientRect(hwnd(), &client);
  EXPECT_TRUE(fitsText(control("lblRezult"), line, 198));
  EXPECT_GE(label.right, memo.right);
  EXPECT_LE(placeOf(control("lblRezult")).left + placeOf(control("lblRezult")).width, client.right);
  EXPECT_EQ(seen.title, L"ui_tests");
  EXPECT_TRUE(seen.stopIcon);
  EXPECT_EQ(seen.text.rfind(line + L": " + GetParam().reason + L".", 0), 0u) << narrow(seen.text);
  EXPECT_NE(seen.text.find(L"Прежний файл 800.fil, если он был, не изменён."), std::wstring::npos);
  EXPECT_EQ(findDialog(), nullptr);
}

HANDLE makeFolder(const std::filesystem::path& output) {
  std::filesystem::remove(output);
  std::filesystem::create_directory(output);
  return INVALID_HANDLE_VALUE;
}

HANDLE makeReadOnly(const std::filesystem::path& output) {
  SetFileAttributesW(output.c_str(), FILE_ATTRIBUTE_READONLY);
  return INVALID_HANDLE_VALUE;
}

// Held open with no sharing, as another program may hold a file.
HANDLE holdOpen(const std::filesystem::path& output) {
  return CreateFileW(output.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, RunFailure,
    ::testing::Values(FailureCase{"OutputIsAFolder", makeFolder, L"это папка"},
                      FailureCase{"ReadOnly", makeReadOnly, L"доступ запрещён"},
                      FailureCase{"HeldByAnotherProgram", holdOpen, L"файл занят другой программой"}),
    [](const auto& info) { return std::string(info.param.name); });

// The hint of a line, as the list's tooltip asks for it with the pointer over the line.
std::wstring hintOfLine(HWND form, HWND list, int line) {
  RECT item;
  SendMessageW(list, LB_GETITEMRECT, line, reinterpret_cast<LPARAM>(&item));
  SendMessageW(list, WM_MOUSEMOVE, 0, MAKELPARAM(item.left + 5, item.top + 5));
  NMTTDISPINFOW info{};
  info.hdr.hwndFrom = nullptr;
  info.hdr.idFrom = reinterpret_cast<UINT_PTR>(list);
  info.hdr.code = TTN_GETDISPINFOW;
  SendMessageW(form, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
  return info.lpszText ? info.lpszText : L"";
}

TEST_F(MainWindowTest, UnreadAndSkippedRows) {
  vostrel::test::writeFile(dir_ / "a.fil", amaFile(records(3)));
  vostrel::test::writeFile(dir_ / "locked.fil", amaFile(records(3, 50)));
  vostrel::test::writeFile(dir_ / "800.fil", amaFile(records(40)));
  // Held open with no sharing, as another program may hold a file.
  HANDLE locked = CreateFileW((dir_ / "locked.fil").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);
  selectFiles(choose(dir_.path(), quoted({L"800.fil", L"locked.fil", L"a.fil"})));
  CloseHandle(locked);

  std::wstring output = (dir_ / "800.fil").wstring();
  std::wstring unread = (dir_ / "locked.fil").wstring();
  EXPECT_EQ(listLines(), (std::vector<std::wstring>{widen(vostrel::text::kSkipped) + output,
                                                    widen(vostrel::text::kNotRead) + unread,
                                                    (dir_ / "a.fil").wstring()}));
  HWND list = control("lbFileNames");
  EXPECT_EQ(hintOfLine(hwnd(), list, 0), L"Это выходной файл");
  EXPECT_FALSE(hintOfLine(hwnd(), list, 1).empty());
  EXPECT_EQ(hintOfLine(hwnd(), list, 2), L"");
  EXPECT_EQ(text("lblRezult"), L"Обработано блоков: 1");
}

TEST_F(MainWindowTest, ManyPathsGetScrollBar) {
  std::vector<std::wstring> names;
  for (int i = 0; i < 30; ++i) {
    wchar_t name[16];
    swprintf(name, 16, L"f%02d.fil", i);
    vostrel::test::writeFile(dir_ / name, amaFile(records(1, i)));
    names.push_back(name);
  }
  selectFiles(choose(dir_.path(), quoted(names)));
  HWND list = control("lbFileNames");
  EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 30);
  SCROLLBARINFO bar{};
  bar.cbSize = sizeof bar;
  ASSERT_TRUE(GetScrollBarInfo(list, OBJID_VSCROLL, &bar));
  EXPECT_FALSE(bar.rgstate[0] & STATE_SYSTEM_INVISIBLE);
  EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 0);  // does not follow the new lines
  RECT first, second;
  SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
  EXPECT_EQ(second.top - first.top, 13);
}

// What a line of the list shows, pixel by pixel.
std::vector<COLORREF> linePixels(HWND list, int line) {
  RECT item;
  SendMessageW(list, LB_GETITEMRECT, line, reinterpret_cast<LPARAM>(&item));
  std::vector<COLORREF> pixels;
  HDC dc = GetDC(list);
  for (int y = item.top; y < item.bottom; ++y) {
    for (int x = item.left; x < item.right; ++x) pixels.push_back(GetPixel(dc, x, y));
  }
  ReleaseDC(list, dc);
  return pixels;
}

// Two files in one folder too long for the list still look different: the folder loses
// its middle, the names stay.
TEST_F(MainWindowTest, LongPathsKeepTheirNames) {
  auto folder =
      dir_ / (std::wstring(12, L'п') + L" очень длинная папка с данными станции за декабрь");
  std::filesystem::create_directory(folder);
  vostrel::test::writeFile(folder / "ama1.fil", amaFile(records(1)));
  vostrel::test::writeFile(folder / "ama2.fil", amaFile(records(1, 1)));
  selectFiles(choose(folder, quoted({L"ama1.fil", L"ama2.fil"})));
  HWND list = control("lbFileNames");
  ASSERT_EQ(listLines(), (std::vector<std::wstring>{(folder / "ama1.fil").wstring(),
                                                    (folder / "ama2.fil").wstring()}));
  RECT item;
  SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
  HDC dc = GetDC(list);
  auto old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0)));
  SIZE full{};
  GetTextExtentPoint32W(dc, listLines()[0].c_str(), int(listLines()[0].size()), &full);
  SelectObject(dc, old);
  ReleaseDC(list, dc);
  ASSERT_GT(full.cx, item.right - item.left);  // the path is wider than the list
  form().lbFileNames->repaintNow();
  EXPECT_NE(linePixels(list, 0), linePixels(list, 1));
}

// More names than the dialog's first buffer holds: it grows before the dialog fills it.
TEST_F(MainWindowTest, HundredsOfFilesAtOnce) {
  std::vector<std::wstring> names;
  std::vector<Bytes> expected;
  for (int i = 0; i < 400; ++i) {
    wchar_t name[64];
    swprintf(name, 64, L"АМА-файл номер %04d со станции.fil", i);
    vostrel::test::writeFile(dir_ / name, amaFile(records(1, i)));
    names.push_back(name);
    expected.push_back(records(1, i).front());
  }
  selectFiles(choose(dir_.path(), quoted(names)));
  auto lines = listLines();
  ASSERT_EQ(lines.size(), names.size());
  EXPECT_EQ(lines.back(), (dir_ / names.back()).wstring());
  EXPECT_TRUE(vostrel::test::sameBytes(vostrel::test::readFile(dir_ / "800.fil"),
                                       vostrel::test::expectedOutput(expected)));
}

// What the screen shows in the given rectangles of the form's client area, pixel by pixel.
std::vector<COLORREF> screenPixels(HWND form, const std::vector<RECT>& areas) {
  std::vector<COLORREF> pixels;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  for (RECT area : areas) {
    MapWindowPoints(form, nullptr, reinterpret_cast<POINT*>(&area), 2);
    int width = area.right - area.left, height = area.bottom - area.top;
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    auto old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) pixels.push_back(GetPixel(memory, x, y));
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

// Counts the lines of a list each time it has painted itself.
class PaintSpy {
 public:
  explicit PaintSpy(HWND list) : list_(list) {
    SetPropW(list, L"PaintSpy", this);
    previous_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PaintSpy::proc)));
  }
  ~PaintSpy() {
    SetWindowLongPtrW(list_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
    RemovePropW(list_, L"PaintSpy");
  }
  int paintedLines() const { return painted_; }
  int paints() const { return paints_; }

 private:
  static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* spy = static_cast<PaintSpy*>(GetPropW(hwnd, L"PaintSpy"));
    LRESULT result = CallWindowProcW(spy->previous_, hwnd, message, wParam, lParam);
    if (message == WM_PAINT) {
      spy->painted_ = int(SendMessageW(hwnd, LB_GETCOUNT, 0, 0));
      ++spy->paints_;
    }
    return result;
  }
  HWND list_;
  WNDPROC previous_ = nullptr;
  std::atomic<int> painted_{-1};
  std::atomic<int> paints_{0};
};

// The run does not return to the message loop: the window must be whole on the screen,
// the dialog gone from it, and the list must paint each new line before its file is taken
// up. b.fil is a FIFO, made by the script that runs this test: reading it blocks until the
// helper thread writes it, and meanwhile that thread looks at the screen.
TEST_F(MainWindowTest, WholeOnScreenAndListPaintedBeforeEachFile) {
  const char* fifoFolder = std::getenv("VOSTREL_FIFO_FOLDER");
  if (!fifoFolder) GTEST_SKIP() << "VOSTREL_FIFO_FOLDER names no folder with a FIFO b.fil";
  std::filesystem::path folder(widen(fifoFolder));
  vostrel::test::writeFile(folder / "a.fil", amaFile(records(2)));
  vostrel::test::writeFile(folder / "c.fil", amaFile(records(2, 20)));
  std::vector<RECT> areas;
  for (const char* name : {"Memo1", "Memo2", "Label1"}) {
    RECT r;
    GetWindowRect(control(name), &r);
    MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&r), 2);
    areas.push_back(r);
  }
  settle(300ms);
  std::vector<COLORREF> before = screenPixels(hwnd(), areas);
  ASSERT_NE(std::ranges::count(before, GetSysColor(COLOR_SCROLLBAR)), 0);

  PaintSpy spy(control("lbFileNames"));
  std::atomic<int> linesWhenBlocked{-1};
  std::atomic<bool> wholeWhenBlocked{false};
  std::thread feeder([&] {
    HANDLE pipe = CreateFileW((folder / "b.fil").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              0, nullptr);
    auto end = std::chrono::steady_clock::now() + kPatience;
    while (spy.paintedLines() < 2 && std::chrono::steady_clock::now() < end) Sleep(10);
    Sleep(300);  // the run is now held in reading b.fil
    linesWhenBlocked = spy.paintedLines();
    wholeWhenBlocked = screenPixels(hwnd(), areas) == before;
    Bytes bytes = amaFile(records(1, 50));
    DWORD written = 0;
    WriteFile(pipe, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(pipe);
  });
  selectFiles(choose(folder, quoted({L"a.fil", L"b.fil", L"c.fil"})));
  feeder.join();
  EXPECT_EQ(linesWhenBlocked, 2);
  EXPECT_TRUE(wholeWhenBlocked);
  EXPECT_EQ(listLines().size(), 3u);
  EXPECT_EQ(text("lblRezult"), L"Обработано блоков: 1");
  EXPECT_TRUE(vostrel::test::sameBytes(
      vostrel::test::readFile(folder / "800.fil"),
      vostrel::test::expectedOutput(concat(concat(records(2), records(1, 50)), records(2, 20)))));
}

// Inside a long file the run ticks, and the window handles its paint messages: the
// list, spoilt from another thread while the run reads b.fil, a FIFO, is painted again
// before the file ends, and its rows are on the screen.
TEST_F(MainWindowTest, PaintsDuringALongFile) {
  const char* fifoFolder = std::getenv("VOSTREL_FIFO_FOLDER");
  if (!fifoFolder) GTEST_SKIP() << "VOSTREL_FIFO_FOLDER names no folder with a FIFO b.fil";
  std::filesystem::path folder(widen(fifoFolder));
  vostrel::test::writeFile(folder / "a.fil", amaFile(records(2)));
  HWND list = control("lbFileNames");
  PaintSpy spy(list);
  // b.fil's row, measured here: the window's thread cannot answer while it reads b.fil.
  RECT row;
  GetClientRect(list, &row);
  auto lineHeight = static_cast<LONG>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
  row.top = lineHeight;
  row.bottom = 2 * lineHeight;
  MapWindowPoints(list, hwnd(), reinterpret_cast<POINT*>(&row), 2);
  std::atomic<bool> repainted{false};
  std::atomic<bool> rowsSeen{false};
  std::thread feeder([&] {
    HANDLE pipe = CreateFileW((folder / "b.fil").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              0, nullptr);
    auto write = [&](const Bytes& bytes) {
      DWORD written = 0;
      WriteFile(pipe, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    };
    Bytes whole = amaFile(records(3 * vostrel::kProgressRecords, 7));
    std::size_t half = 64 + 62 * std::size_t(vostrel::kProgressRecords / 2);
    write(Bytes(whole.begin(), whole.begin() + long(half)));
    Sleep(300);  // the run is now held in the middle of b.fil
    int before = spy.paints();
    InvalidateRect(list, nullptr, TRUE);
    write(Bytes(whole.begin() + long(half), whole.end() - 62));
    auto end = std::chrono::steady_clock::now() + kPatience;
    while (spy.paints() == before && std::chrono::steady_clock::now() < end) Sleep(10);
    repainted = spy.paints() > before;
    std::vector<COLORREF> pixels = screenPixels(hwnd(), {row});
    rowsSeen = std::ranges::count(pixels, GetSysColor(COLOR_WINDOWTEXT)) > 0;
    write(Bytes(whole.end() - 62, whole.end()));
    CloseHandle(pipe);
  });
  selectFiles(choose(folder, quoted({L"a.fil", L"b.fil"})));
  feeder.join();
  EXPECT_TRUE(repainted);
  EXPECT_TRUE(rowsSeen);
  EXPECT_EQ(listLines().size(), 2u);
}

// The handler has no wrapper of its own: the toolkit runs it guarded, however the button
// is pressed.
struct ThrowCase {
  const char* name;
  bool abort;
  bool byEscape;  // else clicked
};

void PrintTo(const ThrowCase& c, std::ostream* os) { *os << c.name; }

class ExceptionBox : public MainWindowTest, public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(ExceptionBox, ShowsTheMessageAndGoesOn) {
  const ThrowCase& c = GetParam();
  auto fail = [abort = c.abort] {
    if (abort) throw EAbort();
    throw Exception("Сбой в обработчике");
  };
  form().btnClose->setOnClick(fail);
  BoxSeen seen;
  DialogAnswer box(readBox(seen), c.abort ? 500ms : kPatience);
  if (c.byEscape) {
    SendMessageW(hwnd(), WM_COMMAND, IDCANCEL, 0);
  } else {
    SendMessageW(hwnd(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control("btnClose")), BN_CLICKED),
                 reinterpret_cast<LPARAM>(control("btnClose")));
  }
  EXPECT_EQ(box.seen(), !c.abort);
  EXPECT_TRUE(form().visible());
  if (c.abort) return;
  EXPECT_EQ(seen.title, widen(Application->Title()));
  EXPECT_EQ(seen.title, L"ui_tests");
  EXPECT_EQ(seen.text, L"Сбой в обработчике");
  EXPECT_TRUE(seen.stopIcon);
  EXPECT_EQ(seen.buttons, 1);
}

INSTANTIATE_TEST_SUITE_P(Throws, ExceptionBox,
                         ::testing::Values(ThrowCase{"FromAHandler", false, false},
                                           ThrowCase{"FromAHandlerByEscape", false, true},
                                           ThrowCase{"EAbortIsSilent", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StartUp, FailureIsShownAndExitsOne) {
  BoxSeen seen;
  DialogAnswer box(readBox(seen));
  int status = Application->start([] { throw Exception("Форма не прочитана"); });
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(box.seen());
  EXPECT_EQ(seen.text, L"Форма не прочитана");
  EXPECT_TRUE(seen.stopIcon);
}

// A control needs its form's window; with that gone, Windows refuses it, and the failure
// says so in the user's terms rather than by the control's name.
TEST(StartUp, RefusedControlIsToldInTheUsersTerms) {
  TabForm form;
  DestroyWindow(form.native().hwnd);
  try {
    form.addControl({TControlKind::button, "btnRefused", {8, 8, 75, 25}, {"Refused"}, {}, -1});
    ADD_FAILURE() << "the control was made without a parent";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string_view(e.what()), vostrel::text::kWindowNotCreated);
  }
}

struct PathCase {
  const char* name;
  std::wstring path;
  std::string text;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class PathText : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathText, IsUtf8AndNeverFails) {
  EXPECT_EQ(pathText(std::filesystem::path(GetParam().path)), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Names, PathText,
    ::testing::Values(PathCase{"Ascii", L"C:\\data\\a.fil", "C:\\data\\a.fil"},
                      PathCase{"Cyrillic", L"Z:\\Папка\\Файл.fil", "Z:\\Папка\\Файл.fil"},
                      PathCase{"SurrogatePair", L"\xD83D\xDCDE.fil", "\xF0\x9F\x93\x9E.fil"},
                      PathCase{"LoneHigh", L"a\xD83D.fil", "a\xEF\xBF\xBD.fil"},
                      PathCase{"LoneLow",
                               L"\xDCDE"
                               L"b",
                               "\xEF\xBF\xBD"
                               "b"},
                      PathCase{"HighAtEnd", L"c\xD800", "c\xEF\xBF\xBD"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

int main(int argc, char** argv) {
  TApplication application(argc, argv, applicationSettings());
  Application->Initialize();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
