// The Win32 side of the tests' driver, shared by the behaviour suite's driver and the
// Win32 window's own suite: the message loop run by hand, keys as the keyboard gives
// them, and answers to the modal dialogs from a helper thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ui/toolkit/TTypes.h"
#include "window_driver.h"

namespace vostrel::test::w32 {

inline constexpr auto kPatience = std::chrono::seconds(10);
inline constexpr int kFileNameBox = 0x47C;  // the open dialog's file-name combo box (cmb13)
inline constexpr int kMessageBoxText = 0xFFFF;

// Handles what is waiting, as the application's loop would, and returns.
void processMessages();
// Handles messages for a while, as the application's loop would.
void settle(std::chrono::milliseconds time = std::chrono::milliseconds(100));
// A key as the keyboard gives it, with modifiers held down around it.
void press(WORD key, std::vector<WORD> modifiers = {}, bool extended = false);

std::wstring className(HWND hwnd);
// The rectangle in the parent's client coordinates, as Windows has it.
TRect placeOf(HWND hwnd);
// A visible top-level dialog window of this process, or none.
HWND findDialog();
HWND waitForDialog(std::chrono::milliseconds patience = kPatience);
// Counts the rows of a list each time it has painted itself.
std::unique_ptr<PaintWatch> watchPaints(HWND list);
// The FIFO b.fil that with_fifo.sh makes, or none without it.
std::unique_ptr<Fifo> fifo();

// Answers the next modal dialogs in turn, each once the one before has closed, from a
// helper thread while the window's thread runs the dialog's own loop. Whatever is still
// open a while after the last answer is cancelled, so that no test hangs.
class DialogAnswer {
 public:
  using Answer = std::function<void(HWND)>;
  explicit DialogAnswer(Answer answer, std::chrono::milliseconds patience = kPatience)
      : DialogAnswer(std::vector<Answer>{std::move(answer)}, patience) {}
  DialogAnswer(std::vector<Answer> answers, std::chrono::milliseconds patience);
  ~DialogAnswer() { join(); }
  // Every answer found its dialog.
  bool seen() {
    join();
    return seen_ == count_;
  }
  bool leftOpen() {
    join();
    return leftOpen_;
  }
  // Every answer has found its dialog, or the helper thread gave up: what is left of it
  // waits on no message of the window's.
  bool found() const { return finished_ || seen_ == count_; }

 private:
  void closeLeftovers();
  void join() {
    if (thread_.joinable()) thread_.join();
  }
  std::size_t count_;
  std::atomic<std::size_t> seen_{0};
  std::atomic<bool> leftOpen_{false};
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

// Goes to the folder and chooses the names in it, as typed into the file-name box.
DialogAnswer::Answer choose(const std::wstring& folder, const std::wstring& names);
DialogAnswer::Answer dismiss();

}  // namespace vostrel::test::w32
