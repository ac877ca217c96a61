/*
 * Picks the guide's path by looking on disk, then hands it to the desktop's viewer, turning either
 * failure into an error box.
 */
#include "ui/Guide.h"

#include "messages/window_texts.h"
#include "platform/open_document.h"
#include "ui/toolkit/TApplication.h"
#include "ui/toolkit/TListBox.h"

std::filesystem::path guidePath(const std::filesystem::path& program) {
  std::filesystem::path folder = program.parent_path();
  std::filesystem::path beside = folder / "README.TXT";
  std::error_code ec;
  if (std::filesystem::exists(beside, ec)) return beside;
  // Returned without a check that it exists, which openGuide makes. The folding is textual:
  // /usr/bin/../share would become /usr/share.
  return (folder / VOSTREL_GUIDE_FOLDER / "README.TXT").lexically_normal();
}

bool openGuide(const std::filesystem::path& guide, std::chrono::milliseconds patience) {
  namespace text = vostrel::text;
  std::error_code ec;
  // A folder of that name fails too; with ec, a path that cannot be examined counts as missing
  // instead of throwing.
  if (!std::filesystem::is_regular_file(guide, ec)) {
    Application->showError(text::guideMissing(pathText(guide)));
    return false;
  }
  vostrel::OpenResult result = vostrel::openDocument(guide, patience);
  if (result.outcome == vostrel::OpenResult::Outcome::opened) return true;
  Application->showError(text::guideNotOpened(pathText(guide), result));
  return false;
}
