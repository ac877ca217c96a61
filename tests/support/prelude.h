// What nearly every test takes from the support library, said once: the model's records
// and files, the fixtures' reads and comparison, and an earlier 800.fil's bytes.
#pragma once

#include "support/files.h"

namespace vostrel {

namespace test {
// What stands as an earlier 800.fil, to be kept or replaced.
inline const Bytes kOld = {'o', 'l', 'd'};
}  // namespace test

using test::amaFile;
using test::Bytes;
using test::concat;
using test::expectedOutput;
using test::join;
using test::kOld;
using test::readFile;
using test::records;
using test::sameBytes;

}  // namespace vostrel
