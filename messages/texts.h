// The Russian texts that both front ends show for what the merge reports.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "conversion/conversion_run.h"

namespace vostrel::text {

inline constexpr std::string_view kBlocksDone = "Обработано блоков: ";
inline constexpr std::string_view kNotRead = "Не прочитан: ";
inline constexpr std::string_view kSkipped = "Пропущен: ";

// "Обработано блоков: N".
std::string resultLine(std::int32_t blockCount);
// Why a run gave no count, for a status other than completed.
std::string_view failureLine(RunStatus status);
// The reason in Russian for the common causes, the system's own text otherwise.
std::string reason(std::error_code ec);

struct Reason {
  std::error_condition cause;
  std::string_view text;
};
// The causes that have a Russian reason, in the order reason() tries them.
std::span<const Reason> reasons();

// Paths to and from UTF-8, keeping names outside ASCII intact on every platform.
std::string utf8(const std::filesystem::path& path);
std::filesystem::path pathFromUtf8(std::string_view text);

}  // namespace vostrel::text
