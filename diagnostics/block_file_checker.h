#pragma once

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "conversion/block_header.h"
#include "conversion/format.h"

namespace vostrel {

enum class DefectKind {
  noBlocks,       // the file is empty
  partialBlock,   // the length is not a multiple of the block size: a part block at offset
  wrongHeader,    // the block's header is not that of its number
  recordEndMark,  // a record begins with the end mark, which no record of ours can
  tooLong,        // the file reached the output's size limit at offset: read no further
};

struct Defect {
  DefectKind kind;
  std::int64_t block = 0;
  std::int64_t offset = 0;        // in the file
  BlockHeader::Bytes expected{};  // wrongHeader: the header block must carry
  BlockHeader::Bytes found{};     // wrongHeader: the header it carries
};

struct CheckResult {
  std::error_code error;  // the file could not be opened or read to its end
  std::int64_t blocks = 0;
  std::int64_t records = 0;
  std::vector<Defect> defects;  // the first ones, up to the cap; tooLong always, the last
  std::int64_t defectCount = 0;
  bool wellFormed() const { return !error && defectCount == 0; }
};

// Checks an 800 block file as merge writes it, streaming through a fixed buffer.
// A record may itself be all 0xC6, so filler is told from records only in the last
// block: there the slots from the first one after which every byte is 0xC6 are filler,
// except that a last block after the first keeps one record, since merge begins a block
// only for a record. Elsewhere every slot is a record, whatever its bytes. So whatever
// merge writes passes, and a last block of header and filler only counts one record.
// It takes what merge takes: a device that merge refuses (on Windows, CON or AUX.fil) is
// an error, and since merge's output stays below limit, a file that reaches it is not
// one, and is read no further: so a device that never ends (/dev/zero) ends here.
CheckResult checkBlockFile(const std::filesystem::path& path, std::size_t maxDefects = 20,
                           std::int64_t limit = kOutputLimit);

}  // namespace vostrel
