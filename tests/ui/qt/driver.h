// The Qt side of the tests' driver, shared by the behaviour suite's driver and the Qt
// window's own suite: answers to modal windows from inside the event loop that shows them.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <vector>

namespace vostrel::test::qt {

// Calls each answer in turn with the next modal window, from inside the event loop that
// shows it. A watchdog rejects whatever is still open once the patience runs out, so no
// test hangs.
class ModalAnswer {
 public:
  using Answer = std::function<void(QWidget*)>;
  explicit ModalAnswer(Answer answer, std::chrono::milliseconds patience = std::chrono::seconds(5))
      : ModalAnswer(std::vector<Answer>{std::move(answer)}, patience) {}
  explicit ModalAnswer(std::vector<Answer> answers,
                       std::chrono::milliseconds patience = std::chrono::seconds(5));
  // Every answer was called.
  bool seen() const { return seen_ == answers_.size(); }
  bool timedOut() const { return timedOut_; }

 private:
  std::vector<Answer> answers_;
  std::size_t seen_ = 0;
  QPointer<QWidget> answered_;
  QTimer poll_;
  QTimer watchdog_;
  bool timedOut_ = false;
};

// Goes to dir in the open dialog and types the quoted names (relative to it) at once.
ModalAnswer::Answer choose(const QString& dir, const QStringList& names);
ModalAnswer::Answer dismiss();

}  // namespace vostrel::test::qt
