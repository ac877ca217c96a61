// The behaviour suite's driver on Win32: it reads the controls' windows, presses keys
// with SendInput, and answers the open dialog and the message box from a helper thread.
#include "driver.h"

// After windows.h, which they build on.
#include <commctrl.h>
#include <commdlg.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "ui/toolkit/win32/Native.h"
#include "window_driver.h"

namespace vostrel::test::w32 {

using namespace std::chrono_literals;
using ::win32::narrow;
using ::win32::widen;

// Drains what is queued and returns without blocking. WM_QUIT ends the pass undispatched, and
// since PM_REMOVE has taken it off the queue, the caller is not told of it.
void processMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) return;
    ::win32::dispatch(message);
  }
}

// Pumps messages for the given time rather than just sleeping, so posted input, paints and timers
// are handled meanwhile. The loop tests the clock last, so even a time of zero gives one pass.
void settle(std::chrono::milliseconds time) {
  auto end = std::chrono::steady_clock::now() + time;
  do {
    processMessages();
    Sleep(5);
  } while (std::chrono::steady_clock::now() < end);
}

// Builds the key events as a hand would make them: modifiers down, key down and up, modifiers up
// in reverse. VK_TAB with {VK_SHIFT} gives four events: Shift down, Tab down, Tab up, Shift up.
// They go to whichever window has the keyboard, and are only queued on return, so a caller must
// pump messages before it looks at the effect.
void press(WORD key, std::vector<WORD> modifiers, bool extended) {
  std::vector<INPUT> inputs;
  auto add = [&](WORD vk, bool up, bool ext) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    // The main Enter and the keypad's share VK_RETURN; the extended flag is what tells them apart.
    input.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (ext ? KEYEVENTF_EXTENDEDKEY : 0);
    inputs.push_back(input);
  };
  for (WORD m : modifiers) add(m, false, false);
  add(key, false, extended);
  add(key, true, extended);
  for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) add(*m, true, false);
  // One call for the whole batch, so that no other input can slip in between a modifier and its
  // key.
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

std::wstring className(HWND hwnd) {
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return name;
}

// Gives a child's place in its parent's client area. For a window with neither parent nor owner
// GetParent is null, and the place stays in screen coordinates.
TRect placeOf(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  // A RECT is laid out as two POINTs, so both corners are mapped in one call.
  MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

namespace {

bool ourWindow(HWND hwnd) {
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  return process == GetCurrentProcessId();
}

}  // namespace

// Finds a visible dialog of this process, or null. L"#32770" is the window class of Windows'
// standard dialogs, so the open dialog and a message box both match; a caller that expects one
// over the other has to compare handles.
HWND findDialog() {
  HWND found = nullptr;
  EnumWindows(
      [](HWND hwnd, LPARAM into) -> BOOL {
        if (className(hwnd) == L"#32770" && IsWindowVisible(hwnd) && ourWindow(hwnd)) {
          *reinterpret_cast<HWND*>(into) = hwnd;
          // FALSE stops the enumeration, so the first match is the one kept.
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// Polls without pumping messages, so it belongs on a thread other than the one that shows the
// dialog. Null means that none came within the patience.
HWND waitForDialog(std::chrono::milliseconds patience) {
  auto end = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < end) {
    if (HWND dialog = findDialog()) return dialog;
    Sleep(20);
  }
  return nullptr;
}

DialogAnswer::DialogAnswer(std::vector<Answer> answers, std::chrono::milliseconds patience)
    : count_(answers.size()), thread_([this, answers = std::move(answers), patience] {
        HWND previous = nullptr;
        for (const Answer& answer : answers) {
          auto end = std::chrono::steady_clock::now() + kPatience;
          while (previous && IsWindow(previous) && std::chrono::steady_clock::now() < end)
            Sleep(20);
          HWND dialog = waitForDialog(patience);
          if (!dialog) break;
          ++seen_;
          answer(dialog);
          previous = dialog;
        }
        if (seen_ > 0) closeLeftovers();
        finished_ = true;
      }) {}

// Gives open dialogs five seconds to close by themselves, then closes the rest, so that the thread
// showing them gets out of its modal loop. leftOpen_ records that this was needed. The second loop
// goes on until no dialog is found.
void DialogAnswer::closeLeftovers() {
  auto end = std::chrono::steady_clock::now() + 5s;
  while (findDialog() && std::chrono::steady_clock::now() < end) Sleep(20);
  while (HWND dialog = findDialog()) {
    leftOpen_ = true;
    // Both commands are posted, for a dialog that heeds just one of them, and posting keeps this
    // thread from waiting on the dialog's.
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    Sleep(200);
  }
}

// Enters the folder first, then the names relative to it, through the same file name box. The
// strings are captured by value because the answer runs later, on the helper thread.
DialogAnswer::Answer choose(const std::wstring& folder, const std::wstring& names) {
  return [folder, names](HWND dialog) {
    SendMessageW(dialog, CDM_SETCONTROLTEXT, kFileNameBox,
                 reinterpret_cast<LPARAM>(folder.c_str()));
    // Sent, not posted: the dialog must have taken the folder from the box before the next line
    // overwrites it.
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    SendMessageW(dialog, CDM_SETCONTROLTEXT, kFileNameBox, reinterpret_cast<LPARAM>(names.c_str()));
    // Posted, since this OK can close the dialog or open a message box inside its handling, and a
    // sent one would not return until that was over.
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  };
}

DialogAnswer::Answer dismiss() {
  return [](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); };
}

namespace {

// Lines end in "\n", as the suite reads them.
std::string textOf(HWND hwnd) {
  std::string text = narrow(::win32::windowText(hwnd));
  // Erases just the "\r" of each pair: "a\r\nb" becomes "a\nb".
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

// The program's other windows on screen beside the box: dialogs, and the toolkit's forms.
void readBeneath(HWND box, MessageBoxSeen& seen) {
  struct Look {
    HWND box;
    MessageBoxSeen* seen;
  } look{box, &seen};
  EnumWindows(
      [](HWND hwnd, LPARAM into) -> BOOL {
        auto& [box, seen] = *reinterpret_cast<Look*>(into);
        if (hwnd == box || !IsWindowVisible(hwnd) || !ourWindow(hwnd)) return TRUE;
        seen->overDialog = seen->overDialog || className(hwnd) == L"#32770";
        seen->formShown = seen->formShown || ::win32::formOf(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&look));
}

void readBox(HWND box, MessageBoxSeen& seen) {
  seen.title = textOf(box);
  seen.text = textOf(GetDlgItem(box, kMessageBoxText));
  HICON stop = LoadIconW(nullptr, IDI_HAND), warning = LoadIconW(nullptr, IDI_EXCLAMATION);
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (className(c) == L"Button" && IsWindowVisible(c)) ++seen.buttons;
    if (className(c) != L"Static") continue;
    auto icon = SendMessageW(c, STM_GETICON, 0, 0);
    seen.errorIcon = seen.errorIcon || icon == LRESULT(stop);
    seen.warningIcon = seen.warningIcon || icon == LRESULT(warning);
  }
  readBeneath(box, seen);
}

// The dialog's list of the folder: a list view inside its shell view, made anew for each
// folder the dialog goes to.
HWND folderList(HWND dialog) {
  HWND view = FindWindowExW(dialog, nullptr, L"SHELLDLL_DefView", nullptr);
  return view ? FindWindowExW(view, nullptr, WC_LISTVIEWW, nullptr) : nullptr;
}

// Whether the list shows that many entries within the patience.
bool waitForEntries(HWND dialog, int entries) {
  auto end = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < end) {
    HWND list = folderList(dialog);
    if (list && SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) == entries) return true;
    Sleep(20);
  }
  return false;
}

void setSelected(HWND list, int item, bool selected) {
  LVITEMW state{};
  state.stateMask = LVIS_SELECTED;
  state.state = selected ? LVIS_SELECTED : 0;
  SendMessageW(list, LVM_SETITEMSTATE, WPARAM(item), reinterpret_cast<LPARAM>(&state));
}

// Wine's dialog fills its name box anew at each item's change, minutes over thousands:
// the shell view hears nothing while all are selected, then of the last item, and the
// dialog fills the box once from the whole selection.
WNDPROC shellViewProc = nullptr;
std::atomic<bool> quietList{false};

LRESULT CALLBACK quietShellView(HWND view, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY && quietList &&
      reinterpret_cast<const NMHDR*>(lParam)->code == LVN_ITEMCHANGED) {
    return 0;
  }
  return CallWindowProcW(shellViewProc, view, message, wParam, lParam);
}

void selectAll(HWND list, int entries) {
  HWND view = GetParent(list);
  shellViewProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(quietShellView)));
  quietList = true;
  setSelected(list, -1, true);
  setSelected(list, entries - 1, false);
  quietList = false;
  setSelected(list, entries - 1, true);
  SetWindowLongPtrW(view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(shellViewProc));
}

// What one neutral answer does with the dialog Windows shows.
struct Answering {
  HWND dialog;

  void operator()(const Dismiss&) const { dismiss()(dialog); }
  // The common dialog does not follow typing: a name typed key by key is the same text.
  void operator()(const ChooseFiles& c) const {
    choose(c.folder.wstring(), widen(c.typed))(dialog);
  }
  void operator()(const ChooseRefused& c) const {
    choose(c.folder.wstring(), widen(c.typed))(dialog);
    Sleep(300);
    HWND complaint = findDialog();
    if (complaint && complaint != dialog) {
      readBox(complaint, *c.refusal);
      PostMessageW(complaint, WM_COMMAND, IDOK, 0);
    }
    Sleep(300);
    *c.stayedOpen = IsWindow(dialog) && IsWindowVisible(dialog);
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  }
  // Wine's list takes no Ctrl+A: every item is selected as Windows' Ctrl+A selects it,
  // which the dialog follows as it follows the mouse.
  void operator()(const SelectAll& s) const {
    std::wstring folder = s.folder.wstring();
    SendMessageW(dialog, CDM_SETCONTROLTEXT, kFileNameBox,
                 reinterpret_cast<LPARAM>(folder.c_str()));
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    if (waitForEntries(dialog, s.entries)) selectAll(folderList(dialog), s.entries);
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  }
  void operator()(const ReadMessageBox& r) const {
    readBox(dialog, *r.seen);
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  }
  void operator()(const ReadDialogStart& r) const {
    Sleep(200);
    std::wstring name(MAX_PATH, L'\0'), folder(MAX_PATH, L'\0');
    GetDlgItemTextW(dialog, kFileNameBox, name.data(), MAX_PATH);
    SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder.data()));
    r.start->name = narrow(name.c_str());
    r.start->folder = folder.c_str();
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  }
};

class Win32PendingAnswers final : public PendingAnswers {
 public:
  Win32PendingAnswers(std::vector<DialogAnswer::Answer> answers, std::chrono::milliseconds patience)
      : answer_(std::move(answers), patience) {}
  // A box may come after the action that called for it has returned, from a call the
  // form queued: the window's messages are handled meanwhile, as its loop would.
  bool seen() override {
    while (!answer_.found()) w32::settle(std::chrono::milliseconds(10));
    return answer_.seen();
  }
  bool leftOpen() override { return answer_.leftOpen(); }

 private:
  DialogAnswer answer_;
};

// Counts a list's paints by subclassing its window. The window holds a pointer to this object
// until the destructor removes the subclass, so the object must stay at its address. It has to be
// made and destroyed on the list's own thread, as window subclassing does not work across threads.
class Win32PaintWatch final : public PaintWatch {
 public:
  explicit Win32PaintWatch(HWND list) : list_(list) {
    SetWindowSubclass(list, &Win32PaintWatch::proc, kId, reinterpret_cast<DWORD_PTR>(this));
  }
  ~Win32PaintWatch() override { RemoveWindowSubclass(list_, &Win32PaintWatch::proc, kId); }
  int rowsPainted() const override { return rows_; }
  int paints() const override { return paints_; }

 private:
  // The id and proc together name the subclass, so removal must pass the same pair as
  // installation.
  static constexpr UINT_PTR kId = 0x5057;
  static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR data) {
    // The list paints first, so the counters change only once its WM_PAINT has been handled.
    LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
    if (message == WM_PAINT) {
      auto* watch = reinterpret_cast<Win32PaintWatch*>(data);
      watch->rows_ = int(SendMessageW(hwnd, LB_GETCOUNT, 0, 0));
      ++watch->paints_;
    }
    return result;
  }
  HWND list_;
  // -1 means not painted yet, as distinct from 0, painted while empty.
  std::atomic<int> rows_{-1};
  std::atomic<int> paints_{0};
};

}  // namespace

std::unique_ptr<PaintWatch> watchPaints(HWND list) {
  return std::make_unique<Win32PaintWatch>(list);
}

namespace {

// b.fil in the folder that with_fifo.sh makes, since Wine cannot make a FIFO itself. Its
// relay tells when the run has opened b.fil, ends the file once told that the test is
// done writing, and is ready for the next test once told that the run is over.
class Win32Fifo final : public Fifo {
 public:
  explicit Win32Fifo(std::filesystem::path path) : path_(std::move(path)) {}
  // The run is over by now, and b.fil closed: a writer that came back before then would
  // keep the run from ever reading to its end.
  ~Win32Fifo() override {
    // Order matters: close() leaves the .done marker that lets the relay finish this file, and
    // only then may release() ask it to make ready for the next.
    close();
    release();
  }
  std::filesystem::path path() const override { return path_; }
  // Shared, since the run has b.fil open already.
  bool open() override {
    // Opening waits for the relay's word that the run has b.fil open. If that does not come in
    // time, the loop below is skipped and the open fails.
    bool relayed = waitFor(marker(".opened"), true, kRunPatience);
    // Up to 100 tries, 10 ms apart: about a second for the file to become available.
    for (int i = 0; relayed && pipe_ == INVALID_HANDLE_VALUE && i < 100; ++i) {
      pipe_ = CreateFileW(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
      if (pipe_ == INVALID_HANDLE_VALUE) Sleep(10);
    }
    if (pipe_ != INVALID_HANDLE_VALUE) return true;
    close();
    return false;
  }
  bool write(const Bytes& bytes) override {
    // A partial write counts as a failure too.
    DWORD written = 0;
    return WriteFile(pipe_, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
           written == bytes.size();
  }
  // The relay then lets go of b.fil, so that the run reads to its end. It is told so even
  // when the run came too late for the test: it then lets go as soon as the run opens
  // b.fil, and the run ends instead of waiting for ever.
  void close() override {
    if (pipe_ != INVALID_HANDLE_VALUE) CloseHandle(pipe_);
    pipe_ = INVALID_HANDLE_VALUE;
    // The pipe is closed before the marker appears, and closed_ lets the marker be made once only,
    // so the destructor may call this again after a test has.
    if (closed_) return;
    closed_ = true;
    touch(marker(".done"));
  }

 private:
  // A relay still waiting for the run, which never came, is given a reader of its own,
  // so that it goes round; then it is told to make ready, and this waits until it has.
  void release() {
    if (!std::filesystem::exists(marker(".opened"))) {
      HANDLE reader = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
      // The reader stays open until the relay has noticed it; closed sooner, it might be missed.
      waitFor(marker(".opened"), true, kPatience);
      if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
    }
    touch(marker(".free"));
    // Here the relay answers by removing the marker, so this waits for the file to vanish.
    waitFor(marker(".free"), false, kPatience);
  }
  static void touch(const std::filesystem::path& file) {
    // Only the marker's existence counts, so it is created empty and closed at once.
    CloseHandle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  }
  std::filesystem::path marker(const char* suffix) const {
    // The marker lies beside the FIFO: b.fil with ".opened" gives b.fil.opened.
    return path_.parent_path() / (path_.filename().wstring() + widen(suffix));
  }
  // A loaded machine may take its time over the dialog before the run comes to b.fil.
  static constexpr auto kRunPatience = std::chrono::seconds(60);

  // Waits for the file to appear (there is true) or to vanish (false). The state is checked before
  // the clock, so one already reached succeeds at once.
  static bool waitFor(const std::filesystem::path& file, bool there,
                      std::chrono::steady_clock::duration patience) {
    auto end = std::chrono::steady_clock::now() + patience;
    while (std::filesystem::exists(file) != there) {
      if (std::chrono::steady_clock::now() > end) return false;
      Sleep(10);
    }
    return true;
  }

  std::filesystem::path path_;
  HANDLE pipe_ = INVALID_HANDLE_VALUE;
  bool closed_ = false;
};

// Held open with no sharing, as another program may hold a file.
std::shared_ptr<void> holdOpen(const std::filesystem::path& path) {
  // Share mode 0 makes other attempts to open the file fail while this handle lives.
  HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (held == INVALID_HANDLE_VALUE) return {};
  // CloseHandle is the deleter: the file is let go with the last copy of the pointer. A failed
  // open gives an empty pointer instead.
  return {held, CloseHandle};
}

// The file must exist already, since the attribute is set on the file itself. The returned pointer
// owns a copy of the path, and its deleter makes the file writable again, so the caller keeps it
// for as long as the obstacle should last.
std::shared_ptr<void> makeReadOnly(const std::filesystem::path& output) {
  SetFileAttributesW(output.c_str(), FILE_ATTRIBUTE_READONLY);
  return {new std::filesystem::path(output), [](void* path) {
            auto* output = static_cast<std::filesystem::path*>(path);
            SetFileAttributesW(output->c_str(), FILE_ATTRIBUTE_NORMAL);
            delete output;
          }};
}

}  // namespace

// Null when the environment names no folder, so a caller must check before using it.
std::unique_ptr<Fifo> fifo() {
  const char* folder = std::getenv("VOSTREL_FIFO_FOLDER");
  if (!folder) return nullptr;
  return std::make_unique<Win32Fifo>(std::filesystem::path(widen(folder)) / "b.fil");
}

namespace {

bool underWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

class Win32Driver final : public WindowDriver {
 public:
  void show(TForm& form) override {
    form.Show();
    // SendInput types into the foreground window, so the form has to be in front before any key is
    // pressed.
    SetForegroundWindow(form.native().hwnd);
    w32::settle();
  }
  void settle(std::chrono::milliseconds time) override { w32::settle(time); }

  TRect bounds(const TForm& form, std::string_view name) override {
    return placeOf(hwndOf(form, name));
  }
  TRect clientArea(const TForm& form) override {
    RECT client;
    GetClientRect(form.native().hwnd, &client);
    return {0, 0, client.right, client.bottom};
  }
  std::string caption(const TForm& form, std::string_view name) override {
    return textOf(hwndOf(form, name));
  }
  std::vector<std::string> lines(const TForm& form, std::string_view name) override {
    HWND hwnd = hwndOf(form, name);
    std::vector<std::string> lines;
    if (className(hwnd) == L"ListBox") {
      for (LRESULT i = 0; i < SendMessageW(hwnd, LB_GETCOUNT, 0, 0); ++i) {
        // The length excludes the null that LB_GETTEXT also writes; that one lands on the string's
        // own terminator.
        std::wstring text(std::size_t(SendMessageW(hwnd, LB_GETTEXTLEN, i, 0)), L'\0');
        SendMessageW(hwnd, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
        lines.push_back(narrow(text));
      }
      return lines;
    }
    std::string text = textOf(hwnd);
    // Splits at each "\n" and keeps empty lines: "a\n" gives "a" and "", and an empty text gives
    // one empty line.
    for (std::size_t start = 0;;) {
      std::size_t end = text.find('\n', start);
      lines.push_back(text.substr(start, end - start));
      if (end == std::string::npos) return lines;
      start = end + 1;
    }
  }
  bool visible(const TForm& form, std::string_view name) override {
    return IsWindowVisible(hwndOf(form, name));
  }
  bool enabled(const TForm& form, std::string_view name) override {
    return IsWindowEnabled(hwndOf(form, name));
  }
  int textWidth(const TForm& form, std::string_view name, const std::string& text) override {
    HWND hwnd = hwndOf(form, name);
    std::wstring wide = widen(text);
    HDC dc = GetDC(hwnd);
    // A fresh DC has the system font; the width is right only with the control's own font
    // selected. The old font goes back before the DC is released.
    auto old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
    SIZE extent{};
    GetTextExtentPoint32W(dc, wide.c_str(), int(wide.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return extent.cx;
  }

  TRect rowBounds(const TForm& form, std::string_view list, int row) override {
    RECT item;
    SendMessageW(hwndOf(form, list), LB_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&item));
    return {item.left, item.top, item.right - item.left, item.bottom - item.top};
  }
  // As the list's tooltip asks for it with the pointer over the row.
  std::string rowHint(const TForm& form, std::string_view list, int row) override {
    HWND hwnd = hwndOf(form, list);
    TRect item = rowBounds(form, list, row);
    // The pointer move comes first, so that the row under it is known when the text is asked for;
    // 5 pixels in from the corner is inside the row.
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(item.left + 5, item.top + 5));
    NMTTDISPINFOW info{};
    info.hdr.idFrom = reinterpret_cast<UINT_PTR>(hwnd);
    info.hdr.code = TTN_GETDISPINFOW;
    SendMessageW(form.native().hwnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    // info starts zeroed, so a null lpszText means that the form supplied no text.
    return info.lpszText ? narrow(info.lpszText) : "";
  }
  std::vector<std::uint32_t> rowEndPixels(const TForm& form, std::string_view list,
                                          int row) override {
    HWND hwnd = hwndOf(form, list);
    TRect item = rowBounds(form, list, row);
    std::vector<std::uint32_t> pixels;
    HDC dc = GetDC(hwnd);
    for (int y = item.top; y < item.top + item.height; ++y) {
      // Only the right half of the row: with left 0 and width 100, x runs from 50 to 99.
      for (int x = item.left + item.width / 2; x < item.left + item.width; ++x) {
        pixels.push_back(GetPixel(dc, x, y));
      }
    }
    ReleaseDC(hwnd, dc);
    return pixels;
  }
  bool scrollBarShown(const TForm& form, std::string_view list) override {
    SCROLLBARINFO bar{};
    bar.cbSize = sizeof bar;
    if (!GetScrollBarInfo(hwndOf(form, list), OBJID_VSCROLL, &bar)) return false;
    // rgstate[0] is the state of the scroll bar as a whole; the later elements are its parts.
    return !(bar.rgstate[0] & STATE_SYSTEM_INVISIBLE);
  }
  int topRow(const TForm& form, std::string_view list) override {
    return int(SendMessageW(hwndOf(form, list), LB_GETTOPINDEX, 0, 0));
  }
  std::unique_ptr<PaintWatch> watchPaints(const TForm& form, std::string_view list) override {
    return w32::watchPaints(hwndOf(form, list));
  }

  std::string focused(const TForm& form) override {
    TControl* control = ::win32::controlOf(GetFocus());
    // The focus may be on another form's control of the same name, so the control itself is
    // compared, not just its name.
    if (!control || form.findControl(control->name()) != control) return "";
    return control->name();
  }
  // The caret at a memo's start, where Qt's focus leaves it too.
  void setFocus(const TForm& form, std::string_view name) override {
    HWND hwnd = hwndOf(form, name);
    SetFocus(hwnd);
    if (className(hwnd) == L"Edit") SendMessageW(hwnd, EM_SETSEL, 0, 0);
  }
  void press(Key key) override {
    switch (key) {
      case Key::tab:
        w32::press(VK_TAB);
        break;
      case Key::backTab:
        w32::press(VK_TAB, {VK_SHIFT});
        break;
      case Key::enter:
        w32::press(VK_RETURN);
        break;
      case Key::keypadEnter:
        w32::press(VK_RETURN, {}, true);
        break;
      case Key::escape:
        w32::press(VK_ESCAPE);
        break;
      case Key::space:
        w32::press(VK_SPACE);
        break;
      case Key::altF4:
        w32::press(VK_F4, {VK_MENU});
        break;
    }
    // The keys are only queued so far; this lets the form handle them before the test looks.
    w32::settle(30ms);
  }
  void type(std::string_view letters) override {
    // Takes lower-case a to z only: a letter's key code is its capital's, so 'b' gives 98 - 97 +
    // 65 = 66. No Shift is pressed.
    for (char letter : letters) w32::press(WORD(letter - 'a' + 'A'));
    w32::settle(30ms);
  }
  void click(const TForm& form, std::string_view name) override {
    HWND button = hwndOf(form, name);
    // Sends the form the notification a clicked button would send, without moving the focus. It
    // returns after the handler has, so a modal dialog opened there must have its answers waiting
    // beforehand.
    SendMessageW(form.native().hwnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
  }

  // Windows' does; Wine's refuses a name of no file before it adds the extension.
  bool dialogAddsExtension() override { return !underWine(); }
  // Windows' list compares them as Explorer does; Wine's character by character.
  bool listComparesNumbers() override { return !underWine(); }
  std::unique_ptr<PendingAnswers> answer(std::vector<ModalReply> answers,
                                         std::chrono::milliseconds patience) override {
    std::vector<DialogAnswer::Answer> calls;
    for (ModalReply& answer : answers) {
      calls.push_back([answer](HWND dialog) { std::visit(Answering{dialog}, answer); });
    }
    return std::make_unique<Win32PendingAnswers>(std::move(calls), patience);
  }

  std::unique_ptr<Fifo> fifo() override { return w32::fifo(); }
  std::shared_ptr<void> holdExclusively(const std::filesystem::path& path) override {
    return holdOpen(path);
  }
  std::vector<OutputSpoiler> outputSpoilers() override {
    return {{"read_only", makeReadOnly, "файл 800.fil защищён от записи"},
            {"held_by_another_program", holdOpen, "файл занят другой программой"}};
  }

 private:
  static HWND hwndOf(const TForm& form, std::string_view name) {
    // The form answers to its own name as well as its controls' names. An unknown name throws, so
    // a misspelt one fails the test instead of querying a null window.
    if (name == form.settings().name) return form.native().hwnd;
    TControl* control = form.findControl(name);
    if (!control) throw std::runtime_error("no control named " + std::string(name));
    return control->native().hwnd;
  }
};

}  // namespace
}  // namespace vostrel::test::w32

namespace vostrel::test {

std::unique_ptr<WindowDriver> makeDriver() { return std::make_unique<w32::Win32Driver>(); }

}  // namespace vostrel::test
