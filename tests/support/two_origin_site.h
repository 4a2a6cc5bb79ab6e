#pragma once

#include "support/test_server.h"

#include <string>

namespace testing_support {

// A page whose frames come from two origins, nested both ways. On `site`, "/top.html" holds the
// link "/one", the frames "a1" (site) and "b1" (other's "/nest.html"), the link "/one" again and
// the frame "a2" (site); "/nest.html" holds the link "/nested" and the frames "deep" (site) and
// "b2" (other): five frames in all. Every "/leaf.html?Q", on both, holds the one link "/leaf-Q".
inline void serve_two_origin_site(TestServer& site, TestServer& other) {
    for (TestServer* s : {&site, &other})
        s->route("/leaf.html", [](const Request& r) {
            return Response{.body = "<!DOCTYPE html><body><a href=\"/leaf-" + r.query + "\">" +
                                    r.query + "</a>"};
        });
    auto frame = [](const std::string& name, const std::string& url) {
        return "<iframe name=\"" + name + "\" src=\"" + url + "\"></iframe>";
    };
    site.route("/top.html", [&site, &other, frame](const Request&) {
        return Response{.body = "<!DOCTYPE html><body><a href=\"/one\">one</a>" +
                                frame("a1", site.url("/leaf.html?a1")) +
                                frame("b1", other.url("/nest.html")) + "<a href=\"/one\">one</a>" +
                                frame("a2", site.url("/leaf.html?a2"))};
    });
    other.route("/nest.html", [&site, &other, frame](const Request&) {
        return Response{.body = "<!DOCTYPE html><body><a href=\"/nested\">nested</a>" +
                                frame("deep", site.url("/leaf.html?deep")) +
                                frame("b2", other.url("/leaf.html?b2"))};
    });
}

} // namespace testing_support
