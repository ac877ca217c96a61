// A top-level window laid out by absolute places and sizes. It opens exactly at its
// designed place with its designed outer size, frame included; resizing it moves no
// control. Esc presses its cancel button unless the focused control keeps Esc.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/toolkit/TControl.h"
#include "ui/toolkit/TOpenDialog.h"

enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };

enum class TControlKind { button, listBox, label, memo };

// How a control looks, beyond its place and text; each kind uses what applies to it.
struct TLook {
  TColor color = clWindow;  // memo and list background
  bool borderless = false;  // memo
  bool centered = false;    // memo lines
  int itemHeight = 0;       // list
};

// The tab order of a control that never takes the focus by Tab.
inline constexpr int kNoTab = -1;

struct TControlSettings {
  TControlKind kind = TControlKind::label;
  std::string name;
  TRect bounds;             // a label's size follows its text, at least this wide while it has any
  std::vector<TText> text;  // a button's or label's caption, or a memo's lines
  TLook look;
  int tabOrder = kNoTab;
  bool cancel = false;  // button: the form's cancel button, which Esc presses

  // A button's or label's one line of text.
  TText caption() const { return text.empty() ? TText() : text.front(); }
};

class TForm : public TObject {
 public:
  struct Settings {
    std::string name;
    TText caption;
    TRect bounds;  // on the screen, the outer size with frame and title bar
    unsigned borderIcons = biSystemMenu | biMinimize | biMaximize;
    TColor color = clBtnFace;
    TFont font;
  };

  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;
  ~TForm() override;

  // Shows the window at its designed place and size; the focus goes to the first
  // control in tab order.
  void Show();
  void Close();
  // Runs call on the form's thread when its messages are next handled; callable from
  // any thread. Calls not yet run when the form goes are dropped, and freed.
  void queue(std::function<void()> call);
  // The backend calls it before the window closes, however it is closed: what the form
  // must finish first.
  virtual void closing() {}

  const Settings& settings() const { return settings_; }
  TText caption() const;
  // The outer rectangle on the screen, as the platform has it now.
  TRect bounds() const;
  bool visible() const;
  // Paints the whole window now: pending exposures are handled, user input is not.
  void repaintNow();
  // Handles the paint messages waiting, and nothing else: for a caller that does not
  // return to the message loop for a while. The platform then sees the window alive.
  void paintPending();

  TControl* findControl(std::string_view name) const;
  TControl* focusedControl() const;
  // The controls that Tab visits, in order.
  const std::vector<TControl*>& tabOrder() const { return tabOrder_; }
  // What Esc does, wherever the platform delivers it.
  void escapePressed();

  TControl& addControl(const TControlSettings& settings);
  TOpenDialog& addDialog(TOpenDialog::Settings settings);
  // Once every control is added: sets the tab order.
  void finishLayout();

  struct Native;
  struct NativeDeleter {
    void operator()(Native* native) const;
  };
  Native& native() const { return *native_; }

 protected:
  explicit TForm(Settings settings);

 private:
  TControl::NativePtr createNative(const TControlSettings& settings);
  // Connects the platform's events of a new control to it.
  void bind(TControl& control);
  void applyTabOrder();

  Settings settings_;
  std::unique_ptr<Native, NativeDeleter> native_;
  std::vector<std::unique_ptr<TControl>> controls_;
  std::vector<TControl*> tabOrder_;
  std::vector<std::unique_ptr<TOpenDialog>> dialogs_;
};
