// An independent model of both formats, written from their description and sharing no
// code with the conversion core, against which the tests and fuzzers check it.
#pragma once

#include <cstdint>
#include <vector>

namespace vostrel::test {

using Bytes = std::vector<std::uint8_t>;

// A 62-byte record numbered i: byte 0 never the end mark, bytes 1 and 2 the rest of the
// number, then 0x0A, 0x0D, 0x1A, 0x00, 0xFF and 0xC6 in turn.
Bytes record(int i);
std::vector<Bytes> records(int count, int first = 0);
// The records of a, then those of b.
std::vector<Bytes> concat(std::vector<Bytes> a, const std::vector<Bytes>& b);
// An AMA file: a leading part, the records, then tail as it stands.
Bytes amaFile(const std::vector<Bytes>& records, const Bytes& tail = {});
// The 800 file that the records must give, built without the code under test.
Bytes expectedOutput(const std::vector<Bytes>& records);
// "02000000" with its last digits replaced by those of n, in EBCDIC.
Bytes expectedHeader(std::int64_t n);
// The records that merge must take from an AMA file: 62-byte records after 64 bytes,
// up to a short tail or a record that begins with 0x00.
std::vector<Bytes> recordsOf(const Bytes& amaFile);

}  // namespace vostrel::test
