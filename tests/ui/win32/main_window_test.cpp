// What only the Win32 toolkit has, under Wine: styles, window classes, system colours,
// DPI scaling, the dialog's own settings, pixels on the screen. The window's behaviour,
// the same on every toolkit, is in ../main_window_behaviour_test.cpp.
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
#include "win32/driver.h"

namespace {

using namespace std::chrono_literals;
using vostrel::test::amaFile;
using vostrel::test::Bytes;
using vostrel::test::records;
using namespace vostrel::test::w32;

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

std::wstring quoted(const std::vector<std::wstring>& names) {
  std::wstring text;
  for (const auto& name : names) text += L"\"" + name + L"\" ";
  return text;
}

class win32_window : public ::testing::Test {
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

TEST_F(win32_window, form_settings) {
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
TEST_F(win32_window, places_sizes_and_font_follow_the_screens_dpi) {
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
  HFONT design = CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0,
                             0, L"MS Sans Serif");
  EXPECT_LE(lineHeight(form().native().font), MulDiv(lineHeight(design), dpi, 96));
  DeleteObject(design);
  RecordProperty("dpi", dpi);
}

// Every stored line of a memo that holds text is shown whole, wrapped or not, at the
// screen's DPI: its last line ends above the memo's bottom edge, and nothing is scrolled.
// wine_check.sh runs this at 120 and 144 DPI too.
TEST_F(win32_window, memo_lines_whole_at_the_screens_dpi) {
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
    EXPECT_LE(bottom, client.bottom) << name << ": line " << lastLine << " of height " << lineHeight
                                     << " at DPI " << win32::screenDpi();
    EXPECT_EQ(SendMessageW(memo, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << name;
  }
}

// Every line the result may show, in the label's font, ends inside the form's client
// area at the screen's DPI: the label stands on the form's bottom part with nothing to
// wrap to. wine_check.sh runs this at 120 and 144 DPI too.
TEST_F(win32_window, result_lines_fit_at_the_screens_dpi) {
  HWND label = control("lblRezult");
  RECT client;
  GetClientRect(hwnd(), &client);
  const int room = client.right - placeOf(label).left;
  // The largest count an 800.fil below 2 GB can have.
  std::vector<std::string> lines = {vostrel::text::resultLine(1'048'575)};
  for (int value = 1; value < vostrel::kRunStatusCount; ++value) {
    lines.emplace_back(vostrel::text::failureLine(static_cast<vostrel::RunStatus>(value)));
  }
  HDC dc = GetDC(label);
  auto old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
  for (const auto& line : lines) {
    std::wstring text = win32::widen(line);
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    EXPECT_LE(extent.cx, room) << line << " at DPI " << win32::screenDpi();
  }
  SelectObject(dc, old);
  ReleaseDC(label, dc);
}

// A window manager may offer to maximize the window even without a maximize box; the
// window keeps its place and size whichever way it is asked.
TEST_F(win32_window, declines_maximize) {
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

TEST_F(win32_window, resizing_moves_no_control) {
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

class win32_control : public win32_window, public ::testing::WithParamInterface<Place> {};

// The places are the behaviour suite's; here, the window class of each control, and a
// label's size, which is its text's in the platform's font.
TEST_P(win32_control, is_the_designed_kind) {
  const Place& place = GetParam();
  HWND hwnd = control(place.name);
  EXPECT_EQ(className(hwnd), place.windowClass);
  if (className(hwnd) == L"Static") {
    EXPECT_TRUE(fitsText(hwnd, win32::windowText(hwnd)));
    EXPECT_EQ(placeOf(hwnd).height, place.rect.height);
  }
}

INSTANTIATE_TEST_SUITE_P(table, win32_control,
                         ::testing::Values(Place{"btnSelectFiles", L"Button", {8, 32, 75, 25}},
                                           Place{"lbFileNames", L"ListBox", {8, 96, 257, 169}},
                                           Place{"btnClose", L"Button", {216, 296, 51, 25}},
                                           Place{"Memo1", L"Edit", {88, 8, 185, 73}},
                                           Place{"Memo2", L"Edit", {8, 272, 201, 97}},
                                           Place{"Label1", L"Static", {8, 80, 0, 13}},
                                           Place{
                                               "lblRezult", L"Static", {11, 272, 0, 13}},  // empty
                                           Place{"Label2", L"Static", {80, 376, 0, 13}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(win32_window, control_kinds) {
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
TEST_F(win32_window, labels_follow_their_text) {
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

TEST_F(win32_window, system_colors) {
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

TEST_F(win32_window, close_box_and_alt_f4_close) {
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

// The dialog as the window asks for it: resizable, its read-only box shown, the one
// filter, and the form taking no input while it is open.
TEST_F(win32_window, dialog_settings) {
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

// More names than the dialog's first buffer holds: it grows before the dialog fills it.
TEST_F(win32_window, hundreds_of_files_at_once) {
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

// The run does not return to the message loop: the window must be whole on the screen,
// the dialog gone from it, while the run is held in a file (that each row is painted
// before its file is the behaviour suite's). b.fil is a FIFO, made by the script that
// runs this test: reading it blocks until the helper thread writes it, and meanwhile
// that thread looks at the screen.
TEST_F(win32_window, whole_on_screen_while_the_run_is_held) {
  auto pipe = fifo();
  if (!pipe) GTEST_SKIP() << "VOSTREL_FIFO_FOLDER names no folder with a FIFO b.fil";
  std::filesystem::path folder = pipe->path().parent_path();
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

  auto spy = watchPaints(control("lbFileNames"));
  std::atomic<bool> wholeWhenBlocked{false};
  std::thread feeder([&] {
    if (!pipe->open()) return;
    auto end = std::chrono::steady_clock::now() + kPatience;
    while (spy->rowsPainted() < 2 && std::chrono::steady_clock::now() < end) Sleep(10);
    Sleep(300);  // the run is now held in reading b.fil
    wholeWhenBlocked = screenPixels(hwnd(), areas) == before;
    pipe->write(amaFile(records(1, 50)));
    pipe->close();
  });
  selectFiles(choose(folder, quoted({L"a.fil", L"b.fil", L"c.fil"})));
  feeder.join();
  EXPECT_TRUE(wholeWhenBlocked);
  EXPECT_EQ(listLines().size(), 3u);
}

// Inside a long file the run ticks, and the window handles its paint messages: the
// list, spoilt from another thread while the run reads b.fil, a FIFO, is painted again
// before the file ends, and its rows are on the screen.
TEST_F(win32_window, paints_during_a_long_file) {
  auto pipe = fifo();
  if (!pipe) GTEST_SKIP() << "VOSTREL_FIFO_FOLDER names no folder with a FIFO b.fil";
  std::filesystem::path folder = pipe->path().parent_path();
  vostrel::test::writeFile(folder / "a.fil", amaFile(records(2)));
  HWND list = control("lbFileNames");
  auto spy = watchPaints(list);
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
    if (!pipe->open()) return;
    auto write = [&](const Bytes& bytes) { pipe->write(bytes); };
    Bytes whole = amaFile(records(3 * vostrel::kProgressRecords, 7));
    std::size_t half = 64 + 62 * std::size_t(vostrel::kProgressRecords / 2);
    write(Bytes(whole.begin(), whole.begin() + long(half)));
    Sleep(300);  // the run is now held in the middle of b.fil
    int before = spy->paints();
    InvalidateRect(list, nullptr, TRUE);
    write(Bytes(whole.begin() + long(half), whole.end() - 62));
    auto end = std::chrono::steady_clock::now() + kPatience;
    while (spy->paints() == before && std::chrono::steady_clock::now() < end) Sleep(10);
    repainted = spy->paints() > before;
    std::vector<COLORREF> pixels = screenPixels(hwnd(), {row});
    rowsSeen = std::ranges::count(pixels, GetSysColor(COLOR_WINDOWTEXT)) > 0;
    write(Bytes(whole.end() - 62, whole.end()));
    pipe->close();
  });
  selectFiles(choose(folder, quoted({L"a.fil", L"b.fil"})));
  feeder.join();
  EXPECT_TRUE(repainted);
  EXPECT_TRUE(rowsSeen);
  EXPECT_EQ(listLines().size(), 2u);
}

// A control needs its form's window; with that gone, Windows refuses it, and the failure
// says so in the user's terms rather than by the control's name.
TEST(start_up, refused_control_is_told_in_the_users_terms) {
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

class path_text : public ::testing::TestWithParam<PathCase> {};

TEST_P(path_text, is_utf8_and_never_fails) {
  EXPECT_EQ(pathText(std::filesystem::path(GetParam().path)), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    table, path_text,
    ::testing::Values(PathCase{"ascii", L"C:\\data\\a.fil", "C:\\data\\a.fil"},
                      PathCase{"cyrillic", L"Z:\\Папка\\Файл.fil", "Z:\\Папка\\Файл.fil"},
                      PathCase{"surrogate_pair", L"\xD83D\xDCDE.fil", "\xF0\x9F\x93\x9E.fil"},
                      PathCase{"lone_high", L"a\xD83D.fil", "a\xEF\xBF\xBD.fil"},
                      PathCase{"lone_low",
                               L"\xDCDE"
                               L"b",
                               "\xEF\xBF\xBD"
                               "b"},
                      PathCase{"high_at_end", L"c\xD800", "c\xEF\xBF\xBD"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

int main(int argc, char** argv) {
  TApplication application(argc, argv, applicationSettings());
  Application->Initialize();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
