/*
 * Converts between JSON text and the program's own Json values, with the nlohmann library doing
 * the reading and writing. Json::parse() feeds the library's events to a Builder, which keeps a
 * stack of unfinished containers and hands each finished value to the one above it; dump() goes
 * the other way through a library tree. The accessors are strict and throw on a wrong type,
 * whereas operator[] is lenient, so callers can probe an answer before reading it.
 */
#include "json.h"

#include "errors.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

using Library = nlohmann::json;

// Builds our values straight from the library's parse events: no second tree to convert.
class Builder {
public:
    using number_integer_t = Library::number_integer_t;
    using number_unsigned_t = Library::number_unsigned_t;
    using number_float_t = Library::number_float_t;
    using string_t = Library::string_t;
    using binary_t = Library::binary_t;

    bool null() { return add(Json(nullptr)); }
    bool boolean(bool value) { return add(Json(value)); }
    // All numbers are held as double, as in a script, so whole numbers beyond 2^53 may be rounded:
    // 9007199254740993 becomes 9007199254740992.
    bool number_integer(number_integer_t value) { return add(Json(static_cast<double>(value))); }
    bool number_unsigned(number_unsigned_t value) { return add(Json(static_cast<double>(value))); }
    bool number_float(number_float_t value, const string_t&) { return add(Json(value)); }
    bool string(string_t& value) { return add(Json(std::move(value))); }
    bool binary(binary_t&) { return false; } // not in JSON text

    bool start_object(std::size_t) { return open(true); }
    bool key(string_t& key) {
        open_.back().key = std::move(key);
        return true;
    }
    // close() takes the container off the stack before add() runs, so add() sees the parent on top
    // and files the container there.
    bool end_object() { return add(Json(std::move(close().object))); }
    bool start_array(std::size_t) { return open(false); }
    bool end_array() { return add(Json(std::move(close().array))); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
        // "[json.exception.parse_error.101] parse error at line 1, column 4: ..." without the id.
        std::string what = error.what();
        if (size_t id_end = what.find("] "); what.starts_with('[') && id_end != std::string::npos)
            what.erase(0, id_end + 2);
        problem_ = std::move(what);
        return false;
    }

    Json take() { return std::move(result_); }
    const std::string& problem() const { return problem_; }

private:
    // Deeper answers than any page structure we ask for; the bound keeps the recursive
    // destruction of a hostile answer off the end of the stack.
    static constexpr size_t kMaxDepth = 512;

    // A container still being filled. The key waits here while its value is read: for {"a":[1,2]}
    // the object keeps "a" until the array has closed, and the array is then stored under it.
    struct Open {
        bool is_object;
        Json::Array array;
        Json::Object object;
        std::string key;
    };

    bool open(bool is_object) {
        // 512 open containers are allowed and the 513th is refused. Returning false stops the
        // library, and parse() throws with this text.
        if (open_.size() >= kMaxDepth) {
            problem_ = "nesting too deep";
            return false;
        }
        open_.push_back(Open{is_object, {}, {}, {}});
        return true;
    }

    Open close() {
        Open closed = std::move(open_.back());
        open_.pop_back();
        return closed;
    }

    bool add(Json value) {
        // With no container open this is the outermost value, the one take() hands out.
        if (open_.empty()) {
            result_ = std::move(value);
        } else if (Open& into = open_.back(); into.is_object) {
            // A repeated key keeps its last value: {"a":1,"a":2} gives 2.
            into.object.insert_or_assign(std::move(into.key), std::move(value));
        } else {
            into.array.push_back(std::move(value));
        }
        return true;
    }

    std::vector<Open> open_;
    Json result_;
    std::string problem_;
};

Library to_library(const Json& value) {
    if (value.is_bool())
        return value.as_bool();
    if (value.is_number()) {
        // Whole numbers are written without a fraction, as a script writes them.
        double number = value.as_number();
        // Below 2^53 a double holds each whole number exactly and the cast to a 64-bit integer
        // cannot overflow. So 3.0 is written as 3, while 0.5 and 1e300 stay floating point.
        if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 0x1p53)
            return static_cast<Library::number_integer_t>(number);
        return number; // not finite: written as null
    }
    if (value.is_string())
        return value.as_string();
    if (value.is_array()) {
        Library array = Library::array();
        for (const Json& item : value.as_array())
            array.push_back(to_library(item));
        return array;
    }
    if (value.is_object()) {
        Library object = Library::object();
        for (const auto& [key, item] : value.as_object())
            object.emplace(key, to_library(item));
        return object;
    }
    return nullptr;
}

const Json& null_json() {
    // operator[] returns a reference, so a failed lookup needs an object that outlives the call.
    static const Json null;
    return null;
}

} // namespace

Json Json::parse(std::string_view text) {
    Builder builder;
    // The library returns false when the text is malformed or when the builder refuses an event;
    // no partly built value gets out.
    if (!Library::sax_parse(text.begin(), text.end(), &builder))
        throw Error("Malformed answer from the page (" + builder.problem() + ")");
    return builder.take();
}

// The result is compact, on one line, and characters outside ASCII are left as UTF-8 instead of
// being escaped.
std::string Json::dump() const {
    // Bytes that are not UTF-8 become U+FFFD rather than failing the whole call.
    return to_library(*this).dump(-1, ' ', false, Library::error_handler_t::replace);
}

// No conversion is tried here or in the accessors below: 1 is not true, and "5" is not a number.
// Test with the matching is_ method where the type is not certain.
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
    // The reference points into shared storage and is valid only while some Json still holds it.
    return *std::get<std::shared_ptr<const Array>>(value_);
}

const Json::Object& Json::as_object() const {
    if (!is_object())
        throw Error("Type mismatch: not an object");
    return *std::get<std::shared_ptr<const Object>>(value_);
}

// Neither a missing key nor a value that is not an object throws, so lookups can be chained and
// only the end result tested.
const Json& Json::operator[](std::string_view key) const {
    if (!is_object())
        return null_json();
    const Object& object = as_object();
    auto it = object.find(key);
    return it == object.end() ? null_json() : it->second;
}

} // namespace platform
