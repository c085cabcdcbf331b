/*
 * Turns JSON text into a tree of JsonValue by recursive descent over a single cursor, pos_.
 * parseValue looks at the next character, picks the form of value and calls itself for nested
 * members and items, while parseString and parseNumber read the leaves. Errors leave through fail,
 * which throws with the current offset, so a caller gets a complete tree or an exception. The
 * finished tree is searched with find and at.
 */
#include "tools/cpu-sst/json.h"

#include <cctype>
#include <cstdlib>

namespace {

// Holds only a view of the text, which must outlive the parser. pos_ never goes past text_.size();
// the substr calls rely on that.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    JsonValue document()
    {
        JsonValue value = parseValue();
        skipSpace();
        // One value must fill the whole text: "1 2" parses 1, then fails at offset 2.
        if (pos_ != text_.size()) {
            fail("trailing characters");
        }
        return value;
    }

private:
    [[noreturn]] void fail(const char* what) const
    {
        throw std::runtime_error(std::string("JSON: ") + what + " at offset " + std::to_string(pos_));
    }

    void skipSpace()
    {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) {
            ++pos_;
        }
    }

    // Skips white space and returns the next character without consuming it, so callers step past
    // it themselves with ++pos_.
    char peek()
    {
        skipSpace();
        if (pos_ >= text_.size()) {
            fail("unexpected end");
        }
        return text_[pos_];
    }

    void expect(char c)
    {
        if (peek() != c) {
            fail("unexpected character");
        }
        ++pos_;
    }

    // Compares at pos_ without skipping space, so parseValue must have called peek first. Near the
    // end of the text substr just gives a shorter piece, which does not match.
    bool consumeWord(std::string_view word)
    {
        if (text_.substr(pos_, word.size()) == word) {
            pos_ += word.size();
            return true;
        }
        return false;
    }

    JsonValue parseValue()
    {
        const char c = peek();
        JsonValue value;
        if (c == '{') {
            value.kind = JsonValue::Kind::Object;
            ++pos_;
            if (peek() == '}') {
                ++pos_;
                return value;
            }
            for (;;) {
                // Also checked after a comma, so {"a":1,} is refused here.
                if (peek() != '"') {
                    fail("object key expected");
                }
                std::string key = parseString();
                expect(':');
                // A repeated key overwrites the earlier value, so the last one wins.
                value.members[key] = parseValue();
                if (peek() == ',') {
                    ++pos_;
                    continue;
                }
                expect('}');
                return value;
            }
        }
        if (c == '[') {
            value.kind = JsonValue::Kind::Array;
            ++pos_;
            if (peek() == ']') {
                ++pos_;
                return value;
            }
            for (;;) {
                // After a comma another value is required: for [1,] the closing bracket reaches
                // parseNumber, which fails with "value expected".
                value.items.push_back(parseValue());
                if (peek() == ',') {
                    ++pos_;
                    continue;
                }
                expect(']');
                return value;
            }
        }
        if (c == '"') {
            value.kind = JsonValue::Kind::String;
            value.text = parseString();
            return value;
        }
        if (consumeWord("true")) {
            value.kind = JsonValue::Kind::Bool;
            value.boolean = true;
            return value;
        }
        if (consumeWord("false")) {
            value.kind = JsonValue::Kind::Bool;
            return value;
        }
        if (consumeWord("null")) {
            // The value is returned untouched because its kind starts as Null.
            return value;
        }
        return parseNumber();
    }

    // Gathers every character that could belong to a number, then lets strtod judge the whole run.
    // "1-2" is gathered as one piece, strtod stops after the 1, and the end check rejects it.
    JsonValue parseNumber()
    {
        const size_t start = pos_;
        while (pos_ < text_.size() &&
               (std::isdigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '-' || text_[pos_] == '+' ||
                text_[pos_] == '.' || text_[pos_] == 'e' || text_[pos_] == 'E')) {
            ++pos_;
        }
        if (start == pos_) {
            fail("value expected");
        }
        // strtod needs a terminating zero, which a string_view does not promise, hence the copy.
        const std::string digits(text_.substr(start, pos_ - start));
        char* end = nullptr;
        JsonValue value;
        value.kind = JsonValue::Kind::Number;
        value.number = std::strtod(digits.c_str(), &end);
        if (end != digits.c_str() + digits.size()) {
            fail("bad number");
        }
        return value;
    }

    // Expects pos_ on the opening quote and leaves it just after the closing one. Bytes outside
    // escapes are copied as they are, so UTF-8 text passes through unchanged.
    std::string parseString()
    {
        ++pos_;  // opening quote
        std::string out;
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '"') {
                return out;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= text_.size()) {
                // Leaves the while loop, not a switch, and so ends in the "unterminated string"
                // failure.
                break;
            }
            const char escape = text_[pos_++];
            switch (escape) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'u': {
                if (pos_ + 4 > text_.size()) {
                    fail("bad escape");
                }
                const unsigned long code = std::strtoul(std::string(text_.substr(pos_, 4)).c_str(), nullptr, 16);
                pos_ += 4;
                out += code < 0x80 ? static_cast<char>(code) : '?';
                break;
            }
            // Covers the quote, the backslash and the slash, which stand for themselves.
            default:
                out += escape;
                break;
            }
        }
        fail("unterminated string");
    }

    std::string_view text_;
    size_t pos_ = 0;
};

}  // namespace

const JsonValue* JsonValue::find(std::string_view key) const
{
    if (kind != Kind::Object) {
        return nullptr;
    }
    // The map's std::less<> comparator allows a lookup by string_view without building a
    // std::string. The pointer returned refers into this value and lasts no longer than it.
    const auto it = members.find(key);
    return it == members.end() ? nullptr : &it->second;
}

const JsonValue& JsonValue::at(std::string_view key) const
{
    const JsonValue* value = find(key);
    if (value == nullptr) {
        throw std::runtime_error("JSON: missing member " + std::string(key));
    }
    return *value;
}

JsonValue json_parse(std::string_view text)
{
    return Parser(text).document();
}
