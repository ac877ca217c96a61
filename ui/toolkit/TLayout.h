// A form's stored layout as a table in code: each control's field, name, place, size,
// text, look, tab order, handler and whether Esc presses it. Handlers and fields are
// bound by member pointer, so a misspelt one fails the build.
#pragma once

#include <type_traits>
#include <variant>
#include <vector>

#include "ui/toolkit/TButton.h"
#include "ui/toolkit/TForm.h"
#include "ui/toolkit/TLabel.h"
#include "ui/toolkit/TListBox.h"
#include "ui/toolkit/TMemo.h"
#include "ui/toolkit/TOpenDialog.h"

template <class Form>
struct TControlRow {
  std::variant<TButton * Form::*, TListBox * Form::*, TLabel * Form::*, TMemo * Form::*> field;
  std::string name;
  TRect bounds;
  std::vector<TText> text;
  TLook look;
  int tabOrder = kNoTab;
  void (Form::*onClick)(TObject* Sender) = nullptr;
  bool cancel = false;  // button: kCancelButton, the one Esc presses
};

// A row's last column: this button is the form's cancel button.
inline constexpr bool kCancelButton = true;

template <class Form>
struct TLayout {
  TForm::Settings form;
  TOpenDialog* Form::*dialogField = nullptr;
  TOpenDialog::Settings dialog;
  std::vector<TControlRow<Form>> controls;
};

namespace layout_detail {

template <class Control>
constexpr TControlKind kindOf() {
  if constexpr (std::is_same_v<Control, TButton>) return TControlKind::button;
  if constexpr (std::is_same_v<Control, TListBox>) return TControlKind::listBox;
  if constexpr (std::is_same_v<Control, TLabel>) return TControlKind::label;
  if constexpr (std::is_same_v<Control, TMemo>) return TControlKind::memo;
}

}  // namespace layout_detail

// Creates the controls of the layout on the form, in table order (which is also their
// order from back to front), and binds the fields and handlers.
template <class Form>
void buildForm(Form& form, const TLayout<Form>& layout) {
  form.*layout.dialogField = &form.addDialog(layout.dialog);
  for (const TControlRow<Form>& row : layout.controls) {
    std::visit(
        [&](auto field) {
          using Control = std::remove_pointer_t<std::remove_reference_t<decltype(form.*field)>>;
          TControlSettings settings{layout_detail::kindOf<Control>(),
                                    row.name,
                                    row.bounds,
                                    row.text,
                                    row.look,
                                    row.tabOrder,
                                    row.cancel};
          auto& control = static_cast<Control&>(form.addControl(settings));
          form.*field = &control;
          if constexpr (std::is_same_v<Control, TButton>) {
            if (auto handler = row.onClick) {
              control.setOnClick([&form, &control, handler] { (form.*handler)(&control); });
            }
          }
        },
        row.field);
  }
  form.finishLayout();
}
