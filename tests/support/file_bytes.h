// Whole files as bytes, for the tests and the fuzzers alike: no test framework here.
#pragma once

#include <filesystem>
#include <string>

#include "support/model.h"

namespace vostrel::test {

// Aborts, naming the file, when it cannot be written: a fixture not made is no test.
void writeFile(const std::filesystem::path& path, const Bytes& bytes);
// Empty when the file cannot be read.
Bytes readFile(const std::filesystem::path& path);
std::string readText(const std::filesystem::path& path);

}  // namespace vostrel::test
