#include "diagnostics/ama_inspect.h"

namespace vostrel {

AmaSummary inspectAmaFile(const std::filesystem::path& path, const RecordVisitor& onRecord,
                          const InspectLimits& limits) {
  AmaSummary summary;
  AmaFileReader reader;
  summary.opened = reader.open(path);
  if (!summary.opened) {
    summary.error = reader.error();
    return summary;
  }
  while (auto record = reader.readRecord()) {
    if (summary.records == limits.records) {
      summary.moreRecords = true;
      break;
    }
    if (onRecord) {
      onRecord(static_cast<std::int64_t>(kLeadingPartSize + kRecordSize * summary.records),
               *record);
    }
    ++summary.records;
  }
  summary.end = reader.recordsEnd();
  summary.tail = reader.tailSize();
  if (summary.end == RecordsEnd::endMark) {
    summary.endMarkRecord = summary.records;
    if (auto rest = reader.countRemaining(limits.afterEndMark + kRecordSize)) {
      summary.moreAfterEndMark = *rest > limits.afterEndMark + kRecordSize;
      summary.afterEndMark = summary.moreAfterEndMark ? limits.afterEndMark : *rest - kRecordSize;
    } else {
      summary.end = RecordsEnd::readError;
    }
  }
  summary.error = reader.error();
  summary.changed = reader.changed();
  return summary;
}

}  // namespace vostrel
