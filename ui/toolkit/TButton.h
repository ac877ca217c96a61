#pragma once

#include <QPushButton>

// A push button that presses on Return and Enter, and may be its form's cancel button.
class TButton : public QPushButton {
  Q_OBJECT
  Q_PROPERTY(bool cancel READ cancel WRITE setCancel)

 public:
  explicit TButton(QWidget* parent = nullptr);
  bool cancel() const { return cancel_; }
  void setCancel(bool cancel) { cancel_ = cancel; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool cancel_ = false;
};
