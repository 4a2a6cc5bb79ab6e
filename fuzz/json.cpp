// The JSON reader of our page scripts' answers (platform::Json::parse), which carry page text.
// Checks that what it accepts is JSON (nlohmann-json, another reader, accepts it too and reads the
// same values), that it refuses what is not, and that writing what it read and reading that again
// gives the same value.

#include "fuzz_check.h"

#include "base/errors.h"
#include "base/json.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

using platform::Json;

bool same(const Json& a, const Json& b) {
    if (a.is_null() || b.is_null())
        return a.is_null() && b.is_null();
    if (a.is_bool() || b.is_bool())
        return a.is_bool() && b.is_bool() && a.as_bool() == b.as_bool();
    if (a.is_number() || b.is_number())
        return a.is_number() && b.is_number() && a.as_number() == b.as_number();
    if (a.is_string() || b.is_string())
        return a.is_string() && b.is_string() && a.as_string() == b.as_string();
    if (a.is_array() || b.is_array()) {
        if (!a.is_array() || !b.is_array() || a.as_array().size() != b.as_array().size())
            return false;
        for (std::size_t i = 0; i < a.as_array().size(); ++i)
            if (!same(a.as_array()[i], b.as_array()[i]))
                return false;
        return true;
    }
    const Json::Object& x = a.as_object();
    const Json::Object& y = b.as_object();
    if (x.size() != y.size())
        return false;
    for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
        if (i->first != j->first || !same(i->second, j->second))
            return false;
    return true;
}

// Our value against the other reader's.
bool same_as_theirs(const Json& ours, const nlohmann::json& theirs) {
    switch (theirs.type()) {
    case nlohmann::json::value_t::null:
        return ours.is_null();
    case nlohmann::json::value_t::boolean:
        return ours.is_bool() && ours.as_bool() == theirs.get<bool>();
    // Whole numbers are exact integers there; the nearest double to one is the nearest double to
    // the text.
    case nlohmann::json::value_t::number_integer:
        return ours.is_number() &&
               ours.as_number() == static_cast<double>(theirs.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned:
        return ours.is_number() &&
               ours.as_number() == static_cast<double>(theirs.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float:
        return ours.is_number() && ours.as_number() == theirs.get<double>();
    case nlohmann::json::value_t::string:
        return ours.is_string() && ours.as_string() == theirs.get_ref<const std::string&>();
    case nlohmann::json::value_t::array: {
        if (!ours.is_array() || ours.as_array().size() != theirs.size())
            return false;
        for (std::size_t i = 0; i < theirs.size(); ++i)
            if (!same_as_theirs(ours.as_array()[i], theirs[i]))
                return false;
        return true;
    }
    case nlohmann::json::value_t::object: {
        if (!ours.is_object() || ours.as_object().size() != theirs.size())
            return false;
        for (const auto& [key, value] : theirs.items()) {
            auto found = ours.as_object().find(key);
            if (found == ours.as_object().end() || !same_as_theirs(found->second, value))
                return false;
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<Json> ours;
    std::string refusal;
    try {
        ours = Json::parse(text);
    } catch (const platform::Error& error) {
        refusal = error.what();
    }
    std::optional<nlohmann::json> theirs;
    std::string their_refusal;
    try {
        theirs = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        their_refusal = error.what();
    }

    if (!ours) {
        // Refused by both, or for a limit of ours; or for a byte order mark, which the other
        // reader skips (JSON may refuse it or skip it), or a NUL, where the other reader stops.
        bool our_limit = refusal.find("nesting too deep") != std::string::npos ||
                         refusal.find("number out of range") != std::string::npos;
        bool their_leniency =
            text.starts_with("\xEF\xBB\xBF") || text.find('\0') != std::string_view::npos;
        FUZZ_CHECK(!theirs || our_limit || their_leniency);
        return 0;
    }
    // Accepted: JSON, unless it holds a \u escape of a lone surrogate, which we read as U+FFFD
    // and the other reader refuses.
    if (!theirs) {
        FUZZ_CHECK(their_refusal.find("surrogate") != std::string::npos);
    } else {
        FUZZ_CHECK(same_as_theirs(*ours, *theirs));
    }

    std::string written = ours->dump();
    Json again = Json::parse(written);
    FUZZ_CHECK(same(*ours, again));
    FUZZ_CHECK(again.dump() == written);
    // What we write is JSON to the other reader as well.
    FUZZ_CHECK(nlohmann::json::accept(written));
    return 0;
}
