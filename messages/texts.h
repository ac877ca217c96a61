// The Russian texts that both front ends show for what the merge reports.
#pragma once

#include <filesystem>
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

}  // namespace vostrel::text
