// What the texts of messages/ share among themselves, beside what texts.h gives the front
// ends: for messages/ and its tests only.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "conversion/conversion_run.h"

namespace vostrel::text {

// Where the records that a file read in part gave stop: "в 800.fil вошли только…".
std::string partRecords(const SourceNotTaken& file);

struct Reason {
  std::error_condition cause;
  std::string_view text;
};
// The causes that have a Russian reason, in the order reason() tries them.
std::span<const Reason> reasons();
// The Russian reason of a cause, or null when it is named by its number.
const Reason* knownReason(std::error_code ec);

// What stands at the lock's name can be taken away only by whoever put it there, or the
// folder's owner: in a sticky folder nobody else may remove it.
bool lockSquatted(std::error_code reason);
// The output or its folder may not be written by this user, or at all.
bool writingRefused(std::error_code reason);

}  // namespace vostrel::text
