// An independent model of both formats, written from their description and sharing no
// code with the conversion core, against which the tests and fuzzers check it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace vostrel::test {

using Bytes = std::vector<std::uint8_t>;

// A 62-byte record numbered i: byte 0 never the end mark, bytes 1 and 2 the rest of the
// number, then 0x0A, 0x0D, 0x1A, 0x00, 0xFF and 0xC6 in turn.
Bytes record(int i);
std::vector<Bytes> records(int count, int first = 0);
// The records of a, then those of b.
std::vector<Bytes> concat(std::vector<Bytes> a, const std::vector<Bytes>& b);
// The records of each part in turn.
std::vector<Bytes> join(std::initializer_list<std::vector<Bytes>> parts);
// An AMA file: a leading part, the records, then tail as it stands.
Bytes amaFile(const std::vector<Bytes>& records, const Bytes& tail = {});
// The 800 file that the records must give, built without the code under test.
Bytes expectedOutput(const std::vector<Bytes>& records);
// "02000000" with its last digits replaced by those of n, in EBCDIC.
Bytes expectedHeader(std::int64_t n);
// The records that merge must take from an AMA file: 62-byte records after 64 bytes,
// up to a short tail or a record that begins with 0x00.
std::vector<Bytes> recordsOf(const Bytes& amaFile);

// What a check of an 800 file must find in its bytes.
enum class ModelDefectKind { noBlocks, partialBlock, wrongHeader, recordEndMark };
struct ModelDefect {
  ModelDefectKind kind;
  std::int64_t block;
  std::int64_t offset;
  friend bool operator==(const ModelDefect&, const ModelDefect&) = default;
};
struct ModelCheck {
  std::int64_t blocks = 0;
  std::int64_t records = 0;
  std::vector<ModelDefect> defects;  // all of them, in file order
};
// Whole blocks, each with the header of its number. Every slot holds a record but in the
// last block, whose records end where the bytes up to the block's end are all 0xC6; a
// last block after the first keeps one record all the same. No record begins with 0x00.
ModelCheck checkedFile(const Bytes& file);

// A record by its file's place in the list and its number there.
struct RecordAt {
  std::size_t file = 0;
  std::int64_t record = 0;
  friend bool operator==(const RecordAt&, const RecordAt&) = default;
};
struct RepeatAt {
  RecordAt at;
  RecordAt original;  // the first record with the same 60 carried bytes
  friend bool operator==(const RepeatAt&, const RepeatAt&) = default;
};
// Every record whose first 60 bytes equal those of an earlier one, in list order: a
// plain search of every record kept in a map.
std::vector<RepeatAt> plainRepeats(const std::vector<std::vector<Bytes>>& files);

// Repeats in a row of one file whose originals stand in a row of one file as well
// (step 1), or are all one record (step 0), the step set by the first two.
struct ModelRun {
  RecordAt first;
  RecordAt original;
  std::int64_t length = 1;
  int step = 1;
  friend bool operator==(const ModelRun&, const ModelRun&) = default;
};
std::vector<ModelRun> runsOf(const std::vector<RepeatAt>& repeats);

}  // namespace vostrel::test
