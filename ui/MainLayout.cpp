#include "ui/MainLayout.h"

#include "messages/window_texts.h"
#include "version.h"

namespace {

const TLook kMemo1Look{.color = clScrollBar, .borderless = true, .centered = true};
const TLook kMemo2Look{.color = clActiveBorder, .borderless = true, .centered = true};

}  // namespace

const TLayout<TfrmMain>& mainLayout() {
  using F = TfrmMain;
  namespace text = vostrel::text;
  static const TLayout<TfrmMain> layout{
      .form = {.name = "frmMain",
               .caption = "Vostrel for S-12 v" + std::string(vostrel::kVersion),
               .bounds = {310, 107, 287, 451},
               .borderIcons = biSystemMenu | biMinimize,
               .color = clBtnFace,
               .font = {"MS Sans Serif", -11}},
      .dialogField = &F::dlgOpen,
      .dialog = {.options = TOpenDialog::ofAllowMultiSelect | TOpenDialog::ofFileMustExist |
                            TOpenDialog::ofEnableSizing,
                 .defaultExt = "fil",
                 .filter = "*.fil",
                 .filterIndex = 0,
                 .missingFile = &vostrel::text::missingFile},
      // clang-format off
      // Back to front, so that the labels stand in front of the memos. The result line,
      // once it has text, covers Memo2's first line to the memo's right edge.
      .controls = {
          // field          name              left, top, width, height  text                    look        tab     OnClick            Esc
          {&F::btnSelectFiles, "btnSelectFiles", {8, 32, 75, 25},     {text::kSelectCaption.data()}, {},          0,      &F::btnSelectFilesClick},
          {&F::lbFileNames,    "lbFileNames",    {8, 96, 257, 169},   {},                      {.itemHeight = 13}, 1},
          {&F::btnClose,       "btnClose",       {216, 296, 51, 25},  {text::kCloseCaption.data()},{},          2,      &F::btnCloseClick, kCancelButton},
          {&F::Memo1,          "Memo1",          {88, 8, 185, 73},    text::kInstructions,     kMemo1Look,  3},
          {&F::Memo2,          "Memo2",          {8, 272, 201, 97},   text::kDescription,      kMemo2Look,  4},
          {&F::Label1,         "Label1",         {8, 80, 115, 13},    {text::kListCaption.data()},{},          kNoTab},
          {&F::lblRezult,      "lblRezult",      {11, 272, 198, 13},    {""},                    {},          kNoTab},
          {&F::Label2,         "Label2",         {80, 376, 0, 13},    {""},                    {},          kNoTab},
          {&F::Label3,         "Label3",         {88, 392, 0, 13},    {""},                    {},          kNoTab},
          {&F::Label4,         "Label4",         {96, 408, 0, 13},    {""},                    {},          kNoTab},
      }};
  // clang-format on
  return layout;
}
