// --json: every command's document holds to docs/report.schema.json, its exit status is
// the program's, and every name in it, Cyrillic, with control characters or not UTF-8 at
// all, comes back whole.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "cli_folder.h"
#include "support/json_schema.h"
#include "support/prelude.h"

namespace vostrel {
namespace {

using nlohmann::json;

// The names of the folder's files: Cyrillic, with a line end and a tab, and not UTF-8.
const std::string kCyrillic = "Снятие 1.fil";
const std::string kControl = "a\nb\tc\x01.fil";
const std::string kNotUtf8 = "x\xff\xfe.fil";

json schema() {
  std::ifstream in(VOSTREL_SCHEMA_PATH);
  return json::parse(in);
}

// The name that a path of the document stands for.
std::string nameOf(const json& path) {
  if (path.is_string()) return path.get<std::string>();
  std::string bytes;
  const std::string hex = path.at("bytes").get<std::string>();
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

// Every path that the document names, wherever it stands.
void collectNames(const json& value, std::set<std::string>& names) {
  if (value.is_object()) {
    for (const auto& [key, item] : value.items()) {
      if (key == "path" || key == "file") names.insert(nameOf(item));
      else collectNames(item, names);
    }
  } else if (value.is_array()) {
    for (const auto& item : value) collectNames(item, names);
  }
}

struct JsonCase {
  const char* name;
  std::vector<std::string> args;
  int status;
};

void PrintTo(const JsonCase& c, std::ostream* os) { *os << c.name; }

class json_report : public test::CliFolder, public ::testing::WithParamInterface<JsonCase> {
 protected:
  void SetUp() override {
    test::writeFile(dir / kCyrillic, amaFile(records(40)));
    test::writeFile(dir / kControl, amaFile(records(10, 200), Bytes(7, 0x41)));
    auto marked = records(6, 300);
    marked[3][0] = 0x00;
    test::writeFile(dir / kNotUtf8, amaFile(marked));
    ASSERT_EQ(vostrel({"merge", kCyrillic, kControl, kNotUtf8}).status, 0);
    test::writeFile(dir / "other.bin", Bytes(100, 0x00));
  }
};

TEST_P(json_report, holds_to_the_schema_and_keeps_every_name) {
  auto r = vostrel(GetParam().args);
  EXPECT_EQ(r.status, GetParam().status) << r.err;
  json doc = json::parse(r.out, nullptr, false);
  ASSERT_FALSE(doc.is_discarded()) << "not one JSON document:\n" << r.out;
  EXPECT_EQ(test::schemaViolation(doc, schema()), "") << r.out;
  EXPECT_EQ(doc.at("exitStatus"), r.status);
  std::set<std::string> names;
  collectNames(doc, names);
  std::set<std::string> given;
  for (const auto& a : GetParam().args) given.insert(a);
  for (const auto& n : names) EXPECT_TRUE(given.count(n)) << "a name changed: " << n;
}

INSTANTIATE_TEST_SUITE_P(
    table, json_report,
    ::testing::Values(
        JsonCase{"merge", {"merge", "--json", kCyrillic, kControl, "gone.fil", kNotUtf8, "800.fil"}, 3},
        JsonCase{"merge_with_repeats",
                 {"merge", "--json", "--report-duplicates", kCyrillic, kNotUtf8, kCyrillic},
                 0},
        JsonCase{"merge_verify", {"merge", "--json", "--verify", kNotUtf8}, 0},
        JsonCase{"merge_nothing_read", {"merge", "--json", "gone.fil"}, 1},
        JsonCase{"check", {"check", "--json", "800.fil", "other.bin", "gone.fil"}, 1},
        JsonCase{"check_against",
                 {"check", "--json", "800.fil", "--against", kCyrillic, kControl, kNotUtf8},
                 0},
        JsonCase{"check_against_differs",
                 {"check", "--json", "800.fil", "--against", kNotUtf8, kControl, "gone.fil"},
                 1},
        JsonCase{"inspect", {"inspect", "--json", kCyrillic, kControl, kNotUtf8, "gone.fil"}, 1},
        JsonCase{"duplicates", {"duplicates", "--json", kCyrillic, kControl, kCyrillic}, 4},
        JsonCase{"duplicates_none", {"duplicates", "--json", kNotUtf8, "gone.fil"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// What the lines say is in the document: a source's records and end, the run's blocks.
TEST_F(json_report, merge_says_what_each_file_gave) {
  auto r = vostrel({"merge", "--json", kControl, kNotUtf8});
  json doc = json::parse(r.out);
  EXPECT_EQ(doc["status"], "completed");
  EXPECT_EQ(doc["blocks"], 1);
  EXPECT_EQ(doc["records"], 13);
  EXPECT_EQ(doc["sources"][0]["end"], "shortTail");
  EXPECT_EQ(doc["sources"][0]["droppedBytes"], 7);
  EXPECT_EQ(doc["sources"][1]["path"]["bytes"], "78fffe2e66696c");
  EXPECT_EQ(doc["sources"][1]["end"], "endMark");
  EXPECT_EQ(doc["sources"][1]["records"], 3);
}

}  // namespace
}  // namespace vostrel
