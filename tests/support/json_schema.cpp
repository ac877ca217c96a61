/*
 * Walks a JSON value and its schema together and returns the first violation as a text, empty when
 * there is none. check is the centre: it follows references, tries alternatives, tests the value
 * itself, then calls itself for array items and, through object, for members. The path grows on
 * the way down, so a message says where in the document the fault lies.
 */
#include "support/json_schema.h"

// GCC 12 warns falsely inside <regex> when optimising (GCC bug 105562).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace vostrel::test {
namespace {

using nlohmann::json;

// Keeps a reference to the root schema, which must outlive it; references are looked up there
// however deep the walk is.
class Validator {
 public:
  explicit Validator(const json& root) : root_(root) {}

  // A const json must not be indexed with an absent key, hence a contains before each lookup. The
  // type is tested before the narrower rules, so a wrong type is what gets reported.
  std::string check(const json& value, const json& schema, const std::string& at) const {
    // A schema with $ref or oneOf is judged by that alone; keywords beside it are not looked at.
    if (schema.contains("$ref")) return check(value, resolve(schema["$ref"]), at);
    if (schema.contains("oneOf")) return oneOf(value, schema["oneOf"], at);
    if (auto type = typeViolation(value, schema); !type.empty()) return at + ": " + type;
    if (schema.contains("const") && value != schema["const"]) return at + ": not " + schema["const"].dump();
    if (schema.contains("enum") && !inEnum(value, schema["enum"])) return at + ": " + value.dump() + " not in enum";
    if (auto n = numberViolation(value, schema); !n.empty()) return at + ": " + n;
    // regex_match has to cover the whole text, so a pattern applies from end to end even without
    // anchors. Values that are not strings pass over it.
    if (schema.contains("pattern") && value.is_string() &&
        !std::regex_match(value.get<std::string>(), std::regex(schema["pattern"].get<std::string>()))) {
      return at + ": " + value.dump() + " does not match " + schema["pattern"].get<std::string>();
    }
    if (value.is_object()) return object(value, schema, at);
    if (value.is_array() && schema.contains("items")) {
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (auto e = check(value[i], schema["items"], at + "[" + std::to_string(i) + "]"); !e.empty()) return e;
      }
    }
    return {};
  }

 private:
  const json& resolve(const json& ref) const {
    // "#/$defs/name"
    const std::string text = ref.get<std::string>();
    // Takes what follows the last slash, so "#/$defs/name" looks up "name"; at throws when no such
    // definition exists.
    return root_.at("$defs").at(text.substr(text.rfind('/') + 1));
  }

  std::string oneOf(const json& value, const json& choices, const std::string& at) const {
    int matched = 0;
    std::string last;
    // No early stop at the first match, since a second one is a violation too.
    for (const auto& choice : choices) {
      auto e = check(value, choice, at);
      if (e.empty()) ++matched;
      else last = e;
    }
    if (matched == 1) return {};
    // last already begins with a path, often a deeper one than at, so at is not put before it. It
    // comes from the last choice tried.
    return matched == 0 ? "no choice of oneOf: " + last : at + ": more than one choice of oneOf";
  }

  static bool isType(const json& value, const std::string& type) {
    if (type == "string") return value.is_string();
    // True for signed and unsigned integers, but not for 1.0, which is stored as a floating-point
    // number.
    if (type == "integer") return value.is_number_integer();
    if (type == "boolean") return value.is_boolean();
    if (type == "object") return value.is_object();
    if (type == "array") return value.is_array();
    if (type == "null") return value.is_null();
    return false;
  }

  static std::string typeViolation(const json& value, const json& schema) {
    if (!schema.contains("type")) return {};
    const json& type = schema["type"];
    if (type.is_string()) return isType(value, type) ? "" : "not of type " + type.get<std::string>();
    for (const auto& t : type) {
      if (isType(value, t)) return {};
    }
    return "not of the types " + type.dump();
  }

  static bool inEnum(const json& value, const json& values) {
    for (const auto& v : values) {
      if (v == value) return true;
    }
    return false;
  }

  static std::string numberViolation(const json& value, const json& schema) {
    if (!value.is_number()) return {};
    // Both bounds are inclusive: with a minimum of 0, the value 0 passes and -1 does not.
    if (schema.contains("minimum") && value < schema["minimum"]) return "below the minimum";
    if (schema.contains("maximum") && value > schema["maximum"]) return "above the maximum";
    return {};
  }

  std::string object(const json& value, const json& schema, const std::string& at) const {
    // A named object, because properties may refer to it until the function returns.
    const json none = json::object();
    const json& properties = schema.contains("properties") ? schema["properties"] : none;
    if (schema.contains("required")) {
      for (const auto& name : schema["required"]) {
        if (!value.contains(name)) return at + ": no " + name.get<std::string>();
      }
    }
    for (const auto& [name, item] : value.items()) {
      if (!properties.contains(name)) {
        // Absent, additionalProperties counts as true, and an undeclared member is then accepted
        // without a look at its value.
        if (schema.value("additionalProperties", true) == false) return at + ": " + name + " not allowed";
        continue;
      }
      if (auto e = check(item, properties[name], at + "." + name); !e.empty()) return e;
    }
    return {};
  }

  const json& root_;
};

}  // namespace

std::string schemaViolation(const nlohmann::json& document, const nlohmann::json& schema) {
  return Validator(schema).check(document, schema, "$");
}

}  // namespace vostrel::test
