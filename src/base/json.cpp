/*
 * Parses JSON text into Json values by recursive descent and writes such values back as text. The
 * parser moves one shared position forward through the text, and the first breach of the grammar
 * throws Error with that position, so no partial value is returned. Reading and writing share one
 * UTF-8 check, but where the parser refuses bad bytes the writer replaces them. The typed
 * accessors throw on a mismatch, while lookup by key answers null instead.
 */
#include "base/json.h"

#include "base/errors.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace platform {
namespace {

// The length of the well-formed UTF-8 sequence at `at` (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF), or 0.
std::size_t utf8_length(std::string_view text, std::size_t at) {
    // Past the end this gives 0, which is no continuation byte, so a sequence cut off by the end
    // of the text counts as malformed.
    auto byte = [&](std::size_t i) {
        return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u;
    };
    auto tail = [&](std::size_t i) { return (byte(i) & 0xC0) == 0x80; };
    unsigned lead = byte(0);
    // C0 and C1 could only start overlong forms. An ASCII byte gives 0 as well, so callers deal
    // with ASCII before they ask.
    if (lead >= 0xC2 && lead <= 0xDF)
        return tail(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        unsigned second = byte(1);
        // E0 followed by less than A0 would encode a value below U+0800, and ED followed by A0 or
        // more a surrogate.
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0))
            return 0;
        return tail(1) && tail(2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        unsigned second = byte(1);
        // F0 followed by less than 90 would encode a value below U+10000, and F4 followed by 90 or
        // more one above U+10FFFF.
        if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90))
            return 0;
        return tail(1) && tail(2) && tail(3) ? 4 : 0;
    }
    return 0;
}

// Parses one text, once. Each parse method starts at its value's first byte and leaves the
// position just past its last one.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    Json parse_document() {
        Json value = parse_value(0);
        skip_space();
        if (pos_ != text_.size())
            fail("trailing characters");
        return value;
    }

private:
    // Bounds the recursion, and with it the stack that a deeply nested text can use. The outermost
    // value has depth 0.
    static constexpr int kMaxDepth = 512;

    [[noreturn]] void fail(const char* what) const {
        throw Error("Malformed answer from the page (" + std::string(what) + " at " +
                    std::to_string(pos_) + ")");
    }

    void skip_space() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' ||
                                       text_[pos_] == '\r' || text_[pos_] == '\t'))
            ++pos_;
    }

    // Moves on only when the whole word matches. Near the end substr gives a shorter piece, which
    // cannot be equal. What follows the word is not looked at: in "truex" the "x" is refused by
    // whoever reads on.
    bool consume(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word)
            return false;
        pos_ += word.size();
        return true;
    }

    Json parse_value(int depth) {
        if (depth > kMaxDepth)
            fail("nesting too deep");
        skip_space();
        if (pos_ >= text_.size())
            fail("unexpected end");
        char c = text_[pos_];
        if (c == '{')
            return parse_object(depth);
        if (c == '[')
            return parse_array(depth);
        if (c == '"')
            return Json(parse_string());
        if (consume("true"))
            return Json(true);
        if (consume("false"))
            return Json(false);
        if (consume("null"))
            return Json(nullptr);
        // Whatever starts no other kind of value ends up here, and parse_number reports it as an
        // unexpected character.
        return parse_number();
    }

    Json parse_object(int depth) {
        ++pos_;
        Json::Object object;
        skip_space();
        if (consume("}"))
            return Json(std::move(object));
        for (;;) {
            skip_space();
            // A key is required after each comma too, so {"a":1,} is refused.
            if (pos_ >= text_.size() || text_[pos_] != '"')
                fail("expected a key");
            std::string key = parse_string();
            skip_space();
            if (!consume(":"))
                fail("expected ':'");
            // When a key occurs twice the last value wins.
            object.insert_or_assign(std::move(key), parse_value(depth + 1));
            skip_space();
            if (consume("}"))
                return Json(std::move(object));
            if (!consume(","))
                fail("expected ',' or '}'");
        }
    }

    Json parse_array(int depth) {
        ++pos_;
        Json::Array array;
        skip_space();
        if (consume("]"))
            return Json(std::move(array));
        for (;;) {
            // After a comma a value must follow: in [1,] the "]" reaches parse_number and is
            // refused.
            array.push_back(parse_value(depth + 1));
            skip_space();
            if (consume("]"))
                return Json(std::move(array));
            if (!consume(","))
                fail("expected ',' or ']'");
        }
    }

    unsigned read_hex4() {
        if (pos_ + 4 > text_.size())
            fail("short escape");
        unsigned code = 0;
        auto [end, ec] = std::from_chars(text_.data() + pos_, text_.data() + pos_ + 4, code, 16);
        // The conversion stops quietly at the first character that is no hexadecimal digit, so
        // "12g4" is caught only by comparing the end.
        if (ec != std::errc() || end != text_.data() + pos_ + 4)
            fail("bad escape");
        pos_ += 4;
        return code;
    }

    // Expects a code point that is no surrogate, which read_escaped_character ensures. U+20AC
    // takes the three-byte branch: E2 from its top four bits, then 82 and AC with six bits each.
    static void append_utf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // A \u escape of a surrogate pair is one character; a surrogate without its partner cannot
    // be written as UTF-8 and becomes U+FFFD (JSON.stringify escapes the lone surrogates that
    // page text may hold), and the escape after it is read on its own.
    unsigned read_escaped_character() {
        unsigned cp = read_hex4();
        // A low surrogate that comes first has no partner before it.
        if (cp >= 0xDC00 && cp < 0xE000)
            return 0xFFFD;
        if (cp < 0xD800 || cp >= 0xDC00)
            return cp;
        if (text_.substr(pos_, 2) != "\\u")
            return 0xFFFD;
        std::size_t after_high = pos_;
        pos_ += 2;
        unsigned low = read_hex4();
        // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (low >= 0xDC00 && low < 0xE000)
            return 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        pos_ = after_high;
        return 0xFFFD;
    }

    // Starts on the opening quote and returns the text with its escapes resolved. Each round
    // copies a plain run, which may be empty, and then handles the one character that stopped it.
    std::string parse_string() {
        ++pos_;
        std::string out;
        for (;;) {
            // A run of plain ASCII is copied at once.
            std::size_t start = pos_;
            while (pos_ < text_.size()) {
                auto c = static_cast<unsigned char>(text_[pos_]);
                if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\')
                    break;
                ++pos_;
            }
            out.append(text_, start, pos_ - start);
            if (pos_ >= text_.size())
                fail("unterminated string");
            auto c = static_cast<unsigned char>(text_[pos_]);
            if (c == '"') {
                ++pos_;
                return out;
            }
            if (c < 0x20)
                fail("control character in a string");
            if (c >= 0x80) {
                // The whole sequence is checked and copied in one step, so the string returned is
                // valid UTF-8.
                std::size_t length = utf8_length(text_, pos_);
                if (length == 0)
                    fail("text that is not UTF-8");
                out.append(text_, pos_, length);
                pos_ += length;
                continue;
            }
            ++pos_;
            if (pos_ >= text_.size())
                fail("unterminated escape");
            char e = text_[pos_++];
            switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u':
                append_utf8(out, read_escaped_character());
                break;
            default:
                fail("bad escape");
            }
        }
    }

    bool digit_at(std::size_t at) const {
        return at < text_.size() && text_[at] >= '0' && text_[at] <= '9';
    }
    void skip_digits() {
        while (digit_at(pos_))
            ++pos_;
    }

    // Only the number grammar of JSON: no "+", no leading zeros, no ".5" or "1.", no inf, nan
    // or hexadecimal, which the library's conversion would take.
    Json parse_number() {
        // The text is first scanned against the grammar and only then converted, from this start
        // to where the scan ended. "-0.5e+3" passes the sign, the single zero, the fraction and
        // the exponent, and gives -500.
        std::size_t start = pos_;
        if (pos_ < text_.size() && text_[pos_] == '-')
            ++pos_;
        // When not even a sign was read, the text was no attempt at a number, and the message says
        // so.
        if (!digit_at(pos_))
            fail(pos_ == start ? "unexpected character" : "bad number");
        // A zero must stand alone before the fraction or exponent: "0.5" passes, "05" does not.
        if (text_[pos_] == '0') {
            ++pos_;
            if (digit_at(pos_))
                fail("leading zero");
        } else {
            skip_digits();
        }
        if (pos_ < text_.size() && text_[pos_] == '.') {
            ++pos_;
            if (!digit_at(pos_))
                fail("bad number");
            skip_digits();
        }
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-'))
                ++pos_;
            if (!digit_at(pos_))
                fail("bad number");
            skip_digits();
        }
        double value = 0;
        // This conversion ignores the locale, so the decimal separator is a point whatever the
        // user's language.
        auto [end, ec] = std::from_chars(text_.data() + start, text_.data() + pos_, value);
        // Beyond what a double holds, overflow or underflow: a page's numbers never are.
        if (ec == std::errc::result_out_of_range)
            fail("number out of range");
        if (ec != std::errc() || end != text_.data() + pos_)
            fail("bad number");
        return Json(value);
    }

    // Only a view: the caller's text must outlive the parser. The values built from it hold
    // copies.
    std::string_view text_;
    // The next byte to read; it never exceeds the text's size, which the substr calls rely on, as
    // they throw beyond it.
    size_t pos_ = 0;
};

// Always valid JSON: bytes of a string made in the program that are not UTF-8 become U+FFFD.
void dump_string(std::string& out, const std::string& s) {
    out += '"';
    for (std::size_t at = 0; at < s.size();) {
        auto c = static_cast<unsigned char>(s[at]);
        if (c >= 0x80) {
            std::size_t length = utf8_length(s, at);
            if (length == 0) {
                out += "\xEF\xBF\xBD";
                // Only one byte is skipped, so reading resumes at the next possible start. The
                // cut-off sequence E2 82 becomes two U+FFFD.
                ++at;
            } else {
                out.append(s, at, length);
                at += length;
            }
            continue;
        }
        ++at;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

// Appends the value to the output without any white space, calling itself for the items of arrays
// and objects.
void dump_value(std::string& out, const Json& v) {
    if (v.is_null()) {
        out += "null";
    } else if (v.is_bool()) {
        out += v.as_bool() ? "true" : "false";
    } else if (v.is_number()) {
        double d = v.as_number();
        // JSON has no notation for infinity or NaN, so such a number is written as null and does
        // not come back as a number.
        if (!std::isfinite(d)) {
            out += "null";
        } else {
            char buf[32];
            // Writes the shortest form that reads back as the same double: 3.0 becomes "3". The
            // longest takes 24 characters, so the buffer suffices.
            auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
            out.append(buf, end);
        }
    } else if (v.is_string()) {
        dump_string(out, v.as_string());
    } else if (v.is_array()) {
        out += '[';
        bool first = true;
        for (const Json& item : v.as_array()) {
            if (!first)
                out += ',';
            first = false;
            dump_value(out, item);
        }
        out += ']';
    } else {
        out += '{';
        bool first = true;
        for (const auto& [key, item] : v.as_object()) {
            if (!first)
                out += ',';
            first = false;
            dump_string(out, key);
            out += ':';
            dump_value(out, item);
        }
        out += '}';
    }
}

// One null that lives as long as the program, so that operator[] can return a reference even when
// there is nothing to refer to.
const Json& null_json() {
    static const Json null;
    return null;
}

} // namespace

Json Json::parse(std::string_view text) {
    return Parser(text).parse_document();
}

std::string Json::dump() const {
    std::string out;
    dump_value(out, *this);
    return out;
}

// Nothing is converted between kinds, here or in the accessors below: the number 1 is not taken
// for true.
bool Json::as_bool() const {
    if (!is_bool())
        throw Error("Type mismatch: not a Boolean");
    return std::get<bool>(value_);
}

double Json::as_number() const {
    if (!is_number())
        throw Error("Type mismatch: not a number");
    return std::get<double>(value_);
}

const std::string& Json::as_string() const {
    if (!is_string())
        throw Error("Type mismatch: not a string");
    return std::get<std::string>(value_);
}

const Json::Array& Json::as_array() const {
    if (!is_array())
        throw Error("Type mismatch: not an array");
    // The array is held through a shared pointer, so the reference is good only while some Json
    // still holds that array.
    return *std::get<std::shared_ptr<const Array>>(value_);
}

const Json::Object& Json::as_object() const {
    if (!is_object())
        throw Error("Type mismatch: not an object");
    return *std::get<std::shared_ptr<const Object>>(value_);
}

// A missing key and a value that is no object both give null, so value["a"]["b"] needs no check in
// between. A key stored with null looks the same as a missing one.
const Json& Json::operator[](std::string_view key) const {
    if (!is_object())
        return null_json();
    const Object& object = as_object();
    auto it = object.find(key);
    return it == object.end() ? null_json() : it->second;
}

} // namespace platform
