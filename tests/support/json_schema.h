// A check of a JSON document against a JSON Schema, for the parts of it that the report's
// schema uses: $ref within the document, oneOf, type, const, enum, properties, required,
// additionalProperties false, items, minimum, maximum and pattern.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace vostrel::test {

// Empty when the document holds to the schema; else where and why it does not.
std::string schemaViolation(const nlohmann::json& document, const nlohmann::json& schema);

}  // namespace vostrel::test
