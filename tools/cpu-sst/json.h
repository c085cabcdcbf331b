// A small JSON reader for the processor test files: objects, arrays, numbers, strings,
// true, false and null. Numbers are kept as 64-bit floats.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0.0;
    std::string text;
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue, std::less<>> members;

    // Member lookup; null when absent or when this is not an object.
    const JsonValue* find(std::string_view key) const;
    // Member that must exist (throws std::runtime_error otherwise).
    const JsonValue& at(std::string_view key) const;
    bool isObject() const { return kind == Kind::Object; }
    bool isArray() const { return kind == Kind::Array; }
};

// Parses a whole document; throws std::runtime_error with the offset on bad input.
JsonValue json_parse(std::string_view text);
