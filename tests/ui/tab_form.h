// A form of the toolkit's own, not the program's: three buttons created in one order
// and visited by Tab in another, so that a toolkit that follows the creation order, or
// skips a step, shows it.
#pragma once

#include <string>
#include <vector>

#include "ui/toolkit/TForm.h"

class TabForm final : public TForm {
 public:
  TabForm()
      : TForm({.name = "frmTabs",
               .caption = "Tabs",
               .bounds = {40, 40, 200, 180},
               .borderIcons = biSystemMenu,
               .color = clBtnFace,
               .font = {"MS Sans Serif", -11}}) {
    int top = 8;
    for (auto [name, tab] : {std::pair{"btnA", 2}, std::pair{"btnB", 0}, std::pair{"btnC", 1}}) {
      addControl({TControlKind::button, name, {8, top, 75, 25}, {name}, {}, tab});
      top += 32;
    }
    finishLayout();
  }
  // Created A, B, C.
  static std::vector<std::string> tabVisits() { return {"btnB", "btnC", "btnA", "btnB"}; }
};
