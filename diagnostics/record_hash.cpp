/*
 * Gives the inline record hash one out-of-line definition.
 */
#include "diagnostics/record_hash.h"

namespace vostrel {

// Search calls hashWords directly when given this, so both must agree.
std::uint64_t hashCarried(CarriedView bytes) { return repeats::hashWords(bytes); }

}  // namespace vostrel
