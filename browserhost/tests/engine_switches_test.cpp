/*
 * Checks the two steps from a command line to the engine's flags: `readSwitches` turns the
 * arguments into a map, and `engineFlags` turns such a map into the list of flags. The second test
 * fills its maps by hand, so each step is tested on its own.
 */
#include "app/engine_switches.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using browserhost::engineFlags;
using browserhost::readSwitches;

TEST(EngineSwitches, ReadFromTheCommandLine) {
    // A name ends at the first "=", so "--a=b=c" gives "b=c" for "a". A switch without "=" is
    // present with an empty value, and an argument without dashes is no switch.
    const auto s = readSwitches({"--kmr=1;u;0;0", "--proxy-type=named", "--javascript-disabled", "plain", "--", "--a=b=c",
                                 "--proxy-type=pac"});
    EXPECT_EQ(s.at("proxy-type"), "pac");  // the last counts
    EXPECT_EQ(s.at("javascript-disabled"), "");
    EXPECT_EQ(s.at("a"), "b=c");
    EXPECT_EQ(s.count("plain"), 0u);
}

TEST(EngineSwitches, ProxyChoiceAndFixedFlags) {
    // Expected in every case, ahead of the proxy flag. Whole lists are compared, so a changed
    // order or an additional flag fails too.
    const std::vector<std::string> fixed{"--disable-web-security", "--lang=zh-CN"};
    struct Case {
        std::map<std::string, std::string> switches;
        // The named and pac types add a flag only together with a non-empty "proxy-config"; an
        // unknown type adds none even with one.
        std::vector<std::string> extra;
    } const cases[] = {
        {{}, {}},
        {{{"proxy-type", "direct"}}, {"--no-proxy-server"}},
        {{{"proxy-type", "Direct"}}, {}},  // compared exactly
        {{{"proxy-type", "named"}, {"proxy-config", "127.0.0.1:3128"}}, {"--proxy-server=127.0.0.1:3128"}},
        {{{"proxy-type", "named"}}, {}},
        {{{"proxy-type", "pac"}, {"proxy-config", "http://h/p.pac"}}, {"--proxy-pac-url=http://h/p.pac"}},
        {{{"proxy-type", "pac"}, {"proxy-config", ""}}, {}},
        {{{"proxy-type", "socks"}, {"proxy-config", "h:1"}}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> expected = fixed;
        expected.insert(expected.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(engineFlags(c.switches), expected);
    }
}

}  // namespace
