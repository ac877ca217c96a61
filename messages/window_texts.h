// The window's own texts: its failure box, and the line shown when it cannot start.
#pragma once

#include <string>

#include "conversion/conversion_run.h"

namespace vostrel::text {

// The failure of a run as the window's message box tells it: what failed, why, and what
// to do next. Empty for a completed run.
std::string windowFailure(const RunResult& result);

// Printed when the window finds no display to open on.
inline constexpr std::string_view kNoDisplay =
    "vostrel: нет графического экрана, окно не может открыться. "
    "Без экрана файлы обрабатывает vostrel-cli (см. vostrel-cli --help).";

}  // namespace vostrel::text
