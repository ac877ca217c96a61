// The platform-neutral half of the toolkit: building a form and deciding what keys do.
#include "ui/toolkit/TForm.h"

#include <algorithm>

#include "ui/toolkit/TButton.h"
#include "ui/toolkit/TLabel.h"
#include "ui/toolkit/TListBox.h"
#include "ui/toolkit/TMemo.h"

TControl& TForm::addControl(const TControlSettings& settings) {
  auto native = createNative(settings);
  std::unique_ptr<TControl> control;
  switch (settings.kind) {
    case TControlKind::button:
      control.reset(new TButton(settings.name, std::move(native), settings.cancel));
      break;
    case TControlKind::listBox:
      control.reset(new TListBox(settings.name, std::move(native)));
      break;
    case TControlKind::label:
      control.reset(new TLabel(settings.name, std::move(native)));
      break;
    case TControlKind::memo:
      control.reset(new TMemo(settings.name, std::move(native)));
      break;
  }
  bind(*control);
  if (settings.tabOrder >= 0) {
    auto at = static_cast<std::size_t>(settings.tabOrder);
    if (tabOrder_.size() <= at) tabOrder_.resize(at + 1, nullptr);
    tabOrder_[at] = control.get();
  }
  controls_.push_back(std::move(control));
  return *controls_.back();
}

TOpenDialog& TForm::addDialog(TOpenDialog::Settings settings) {
  dialogs_.push_back(std::make_unique<TOpenDialog>(*this, std::move(settings)));
  return *dialogs_.back();
}

void TForm::finishLayout() {
  std::erase(tabOrder_, nullptr);
  applyTabOrder();
}

TControl* TForm::findControl(std::string_view name) const {
  auto found = std::ranges::find_if(controls_, [&](const auto& c) { return c->name() == name; });
  return found == controls_.end() ? nullptr : found->get();
}

void TForm::escapePressed() {
  TControl* focus = focusedControl();
  if (focus && focus->wantsEscape()) return;
  for (const auto& control : controls_) {
    auto* button = dynamic_cast<TButton*>(control.get());
    if (button && button->cancel() && button->visible()) {
      button->click();
      return;
    }
  }
}
