// What the behaviour suite asks of a backend's windows, in the toolkit's own terms: each
// backend answers it by reading its own widgets or windows and by pressing real keys,
// never through the form's code. Controls are named as in the form's layout; the form
// itself by its own name. Places are in pixels of the form's client area.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "support/files.h"
#include "ui/toolkit/TForm.h"

namespace vostrel::test {

enum class Key { tab, backTab, enter, keypadEnter, escape, space, altF4 };

// A message box as the user reads it, before the driver presses its OK.
struct MessageBoxSeen {
  std::string title;
  std::string text;  // lines end in "\n"
  bool errorIcon = false;
  bool warningIcon = false;
  int buttons = 0;
  // What else of the program's was on screen when it came: another dialog or box
  // beneath it, and any of its forms.
  bool overDialog = false;
  bool formShown = false;
};

// What the open dialog shows when it opens.
struct DialogStart {
  std::string name;
  std::filesystem::path folder;
};

// The answers to a modal window, one for each that opens.
struct Dismiss {};
// Goes to folder and types the names there, as in `"a.fil" "b.fil"`, then confirms.
struct ChooseFiles {
  std::filesystem::path folder;
  std::string typed;
  bool keyByKey = false;  // where the dialog follows typing: as a user types it
};
// As ChooseFiles, for names the dialog refuses: reads its refusal and dismisses it.
struct ChooseRefused {
  std::filesystem::path folder;
  std::string typed;
  MessageBoxSeen* refusal;
  bool* stayedOpen;
};
// Goes to folder, waits until its list shows that many entries, selects them all as
// Ctrl+A does in the list, and confirms as Enter does there.
struct SelectAll {
  std::filesystem::path folder;
  int entries;
};
// Reads a message box and presses OK.
struct ReadMessageBox {
  MessageBoxSeen* seen;
};
// Reads where the dialog starts, then dismisses it.
struct ReadDialogStart {
  DialogStart* start;
};
using ModalReply =
    std::variant<Dismiss, ChooseFiles, ChooseRefused, SelectAll, ReadMessageBox, ReadDialogStart>;

// Answers given while the form's thread runs the modal windows' loops. Whatever is still
// open when the patience runs out is closed, so that no test hangs.
class PendingAnswers {
 public:
  virtual ~PendingAnswers() = default;
  // Every answer found its window; waits for the answers to be given.
  virtual bool seen() = 0;
  // A window stayed open after its answer, or none came for an answer.
  virtual bool leftOpen() = 0;
};

// Counts what a list showed each time it painted itself; may be read from any thread.
class PaintWatch {
 public:
  virtual ~PaintWatch() = default;
  // The rows laid out at the last paint, or -1 before the first.
  virtual int rowsPainted() const = 0;
  virtual int paints() const = 0;
};

// A source whose reading blocks until the test writes it. It stays in its folder.
class Fifo {
 public:
  virtual ~Fifo() = default;
  virtual std::filesystem::path path() const = 0;
  // Returns once a reader has opened it; false if none did within a while.
  virtual bool open() = 0;
  virtual bool write(const Bytes& bytes) = 0;
  virtual void close() = 0;
};

// A way the platform has of spoiling the output file, and the reason it then gives.
struct OutputSpoiler {
  std::string name;
  // Returns what holds the spoil; releasing it undoes it.
  std::shared_ptr<void> (*spoil)(const std::filesystem::path& output);
  std::string reason;
};

class WindowDriver {
 public:
  virtual ~WindowDriver() = default;

  // Shows the form and returns once it is on the screen with the focus.
  virtual void show(TForm& form) = 0;
  // Handles what comes for a while, as the application's loop would.
  virtual void settle(std::chrono::milliseconds time) = 0;

  virtual TRect bounds(const TForm& form, std::string_view name) = 0;
  // The form's client area.
  virtual TRect clientArea(const TForm& form) = 0;
  virtual std::string caption(const TForm& form, std::string_view name) = 0;
  // A memo's lines, or a list's rows.
  virtual std::vector<std::string> lines(const TForm& form, std::string_view name) = 0;
  virtual bool visible(const TForm& form, std::string_view name) = 0;
  virtual bool enabled(const TForm& form, std::string_view name) = 0;
  // How wide text is in the control's font.
  virtual int textWidth(const TForm& form, std::string_view name, const std::string& text) = 0;

  // A list's row, in the list's client area, and what the pointer's hint over it says.
  virtual TRect rowBounds(const TForm& form, std::string_view list, int row) = 0;
  virtual std::string rowHint(const TForm& form, std::string_view list, int row) = 0;
  // The pixels of the right half of a row as the list paints it now.
  virtual std::vector<std::uint32_t> rowEndPixels(const TForm& form, std::string_view list,
                                                  int row) = 0;
  virtual bool scrollBarShown(const TForm& form, std::string_view list) = 0;
  virtual int topRow(const TForm& form, std::string_view list) = 0;
  virtual std::unique_ptr<PaintWatch> watchPaints(const TForm& form, std::string_view list) = 0;

  // The control with the focus, or "" when none of the form's has it.
  virtual std::string focused(const TForm& form) = 0;
  virtual void setFocus(const TForm& form, std::string_view name) = 0;
  // To whatever has the focus, as the keyboard gives it.
  virtual void press(Key key) = 0;
  // Small Latin letters, key by key.
  virtual void type(std::string_view letters) = 0;
  // As the pointer presses a button.
  virtual void click(const TForm& form, std::string_view name) = 0;

  // Whether the platform's open dialog gives a typed name without one the default
  // extension before it looks for the file.
  virtual bool dialogAddsExtension() = 0;
  // Whether the open dialog's list compares the numbers in names by value, putting ama2
  // before ama10.
  virtual bool listComparesNumbers() = 0;
  // Arms answers for the modal windows the next actions open, in turn.
  virtual std::unique_ptr<PendingAnswers> answer(std::vector<ModalReply> answers,
                                                 std::chrono::milliseconds patience) = 0;

  // A FIFO, or none where the platform cannot make one.
  virtual std::unique_ptr<Fifo> fifo() = 0;
  // Holds path open so that no other program may read it; none where the platform has
  // no such lock.
  virtual std::shared_ptr<void> holdExclusively(const std::filesystem::path& path) = 0;
  // Beyond a folder in the output's place, which every platform refuses to replace.
  virtual std::vector<OutputSpoiler> outputSpoilers() = 0;
};

// The backend's driver, made once the application exists.
std::unique_ptr<WindowDriver> makeDriver();

}  // namespace vostrel::test
