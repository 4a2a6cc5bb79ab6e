// How long reading a large answer of our page scripts takes: one envelope holding 10,000 element
// records, as a collector over a whole page would send it. Times the program's own reader
// (platform::Json) and, for comparison, the JSON libraries Debian offers, each on the same text:
// parsing alone, and parsing plus reading every record's fields as a caller does.

#include "base/json.h"

#include <nlohmann/json.hpp>
#ifdef ZELVANE_BENCH_JSON_GLIB
#include <json-glib/json-glib.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Builds one JSON text in memory and hands it unchanged to each reader in turn, once to parse
// alone and once to parse and read the records. The reader functions return a number drawn from
// the parsed data; time_it calls them repeatedly, adds those numbers to a sink and reduces the
// durations to two figures, which main prints as one row per library. A wrong record count or a
// refused text leaves as an exception and ends the run in main. The record count here drives both
// the generator and the checks after reading.
constexpr int kItems = 10000;

// {"ok":true,"value":[{"$h":3,"tag":"A","href":"...","text":"...","width":..,...}, ...]}
std::string make_answer() {
    std::string text = R"({"ok":true,"value":[)";
    for (int i = 0; i < kItems; ++i) {
        // The comma goes before every record but the first, since JSON allows none after the last.
        if (i)
            text += ',';
        // For i = 1 the record has $h 4, page-1.html?q=1, width 1.5 and visible true; for i = 0 or
        // 3 visible is false. Widths start again at 0.5 when i reaches 700.
        const std::string n = std::to_string(i);
        text.append(R"({"$h":)")
            .append(std::to_string(i + 3))
            .append(R"(,"tag":"A","href":"https://www.example.org/section/page-)")
            .append(n)
            .append(R"(.html?q=)")
            .append(n)
            .append(R"(&lang=en","text":"Link )")
            .append(n)
            .append(R"( \"quoted\" caf\u00e9 \u2014 more\n","width":)")
            .append(std::to_string(i % 700))
            .append(R"(.5,"visible":)")
            .append(i % 3 ? "true" : "false")
            .append(R"(,"title":null})");
    }
    text += "]}";
    return text;
}

// Milliseconds per run: median and fastest of the rounds.
struct Figure {
    double median;
    double fastest;
};

Figure time_it(const std::function<double()>& run) {
    std::vector<double> ms;
    // Volatile, so that the results count as used and the compiler cannot drop the additions.
    volatile double sink = 0;
    for (int round = 0; round < 21; ++round) {
        auto start = std::chrono::steady_clock::now();
        // The reader's local document is destroyed before the call returns, so the time includes
        // freeing it as well as parsing.
        sink = sink + run();
        std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
        ms.push_back(spent.count());
    }
    std::sort(ms.begin(), ms.end());
    // With 21 sorted rounds, index 10 is the exact middle; the first round is counted like the
    // others.
    return {ms[ms.size() / 2], ms.front()};
}

// Throws rather than asserts, so the check also holds in builds with NDEBUG.
void check(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string("wrong result: ") + what);
}

double ours_parse(const std::string& text) {
    platform::Json answer = platform::Json::parse(text);
    return answer["ok"].as_bool() ? 1 : 0;
}

double ours_read(const std::string& text) {
    platform::Json answer = platform::Json::parse(text);
    const platform::Json::Array& items = answer["value"].as_array();
    double sum = 0;
    for (const platform::Json& item : items) {
        // The string sizes are those of the decoded values, so an escape such as \" counts as one
        // byte.
        sum +=
            item["$h"].as_number() + item["width"].as_number() +
            static_cast<double>(item["href"].as_string().size() + item["text"].as_string().size());
        sum += item["visible"].as_bool() ? 1 : 0;
    }
    check(items.size() == kItems, "platform::Json item count");
    return sum;
}

double nlohmann_parse(const std::string& text) {
    nlohmann::json answer = nlohmann::json::parse(text);
    return answer["ok"].get<bool>() ? 1 : 0;
}

double nlohmann_read(const std::string& text) {
    nlohmann::json answer = nlohmann::json::parse(text);
    // at() throws on a missing key, where operator[] on a non-const object would insert a null.
    const nlohmann::json& items = answer.at("value");
    double sum = 0;
    for (const nlohmann::json& item : items) {
        // get_ref gives the stored string itself, so no copy is timed.
        sum += item.at("$h").get<double>() + item.at("width").get<double>() +
               static_cast<double>(item.at("href").get_ref<const std::string&>().size() +
                                   item.at("text").get_ref<const std::string&>().size());
        sum += item.at("visible").get<bool>() ? 1 : 0;
    }
    check(items.size() == kItems, "nlohmann item count");
    return sum;
}

#ifdef ZELVANE_BENCH_JSON_GLIB
// Serves both columns: without read, only "ok" is looked at.
double glib_parse(const std::string& text, bool read) {
    JsonParser* parser = json_parser_new_immutable();
    GError* error = nullptr;
    double sum = 0;
    if (!json_parser_load_from_data(parser, text.data(), static_cast<gssize>(text.size()),
                                    &error)) {
        // These are C objects without destructors, so both must be released before the throw.
        g_error_free(error);
        g_object_unref(parser);
        throw std::runtime_error("json-glib refused the answer");
    }
    // The root still belongs to the parser, and the objects, arrays and strings reached from it
    // are borrowed: they may be used only until the parser is released.
    JsonObject* answer = json_node_get_object(json_parser_get_root(parser));
    if (read) {
        JsonArray* items = json_object_get_array_member(answer, "value");
        const guint count = json_array_get_length(items);
        for (guint i = 0; i < count; ++i) {
            JsonObject* item = json_array_get_object_element(items, i);
            sum += json_object_get_double_member(item, "$h") +
                   json_object_get_double_member(item, "width") +
                   static_cast<double>(
                       std::char_traits<char>::length(json_object_get_string_member(item, "href")) +
                       std::char_traits<char>::length(json_object_get_string_member(item, "text")));
            sum += json_object_get_boolean_member(item, "visible") ? 1 : 0;
        }
        check(count == kItems, "json-glib item count");
    } else {
        sum = json_object_get_boolean_member(answer, "ok") ? 1 : 0;
    }
    g_object_unref(parser);
    return sum;
}
#endif

} // namespace

int main() {
    // Built once, outside the timed calls.
    const std::string text = make_answer();
    std::printf("answer: %d records, %.2f MB; ms per answer, median (fastest) of 21\n\n", kItems,
                static_cast<double>(text.size()) / 1e6);
    std::printf("%-28s %18s %22s\n", "reader", "parse", "parse + read all");
    auto row = [](const char* name, Figure parse, Figure read) {
        // The widths match the heading: 9 + 2 + 6 + 1 = 18 and 13 + 2 + 6 + 1 = 22 characters.
        std::printf("%-28s %9.2f (%6.2f) %13.2f (%6.2f)\n", name, parse.median, parse.fastest,
                    read.median, read.fastest);
    };
    try {
        // Both timings are arguments of row, so they finish before the line is printed, but C++
        // leaves open which runs first.
        row("platform::Json (program)", time_it([&] { return ours_parse(text); }),
            time_it([&] { return ours_read(text); }));
        row("nlohmann::json", time_it([&] { return nlohmann_parse(text); }),
            time_it([&] { return nlohmann_read(text); }));
#ifdef ZELVANE_BENCH_JSON_GLIB
        row("json-glib", time_it([&] { return glib_parse(text, false); }),
            time_it([&] { return glib_parse(text, true); }));
#endif
    } catch (const std::exception& e) {
        // The first failure skips the remaining readers; rows already printed stay.
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 2;
    }
    return 0;
}
