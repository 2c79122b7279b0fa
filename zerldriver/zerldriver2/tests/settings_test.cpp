#include <cstring>

#include <gtest/gtest.h>

#include "../../tests/test_home.h"
#include "../../tests/user_set.h"
#include "packet_format.h"
#include "zerl_settings.h"

using zerl::ZerlSettingsManager;
using zerltest::userSet;

namespace {

class Settings : public ::testing::Test {
protected:
    void SetUp() override { settings.Reset(); }
    void TearDown() override { settings.Reset(); }
    zerltest::TestHome home;
    ZerlSettingsManager& settings = ZerlSettingsManager::Instance();
};

}  // namespace

TEST_F(Settings, ValidUserSetGivesProxyAndServiceAccount) {
    home.write("user.set", userSet(1, 3, u"proxy.local", 1080, u"阿明", u"c2VjcmV0"));
    EXPECT_EQ(settings.LoadUserSet(), 1);
    const auto proxy = settings.GetProxySettings();
    EXPECT_EQ(proxy.type, 3);
    EXPECT_EQ(proxy.host, "proxy.local");
    EXPECT_EQ(proxy.port, 1080);
    EXPECT_EQ(proxy.user, "\xB0\xA2\xC3\xF7");  // GBK of the UTF-16 text
    // The password stays in the file's Base64 form until a connection uses it.
    EXPECT_EQ(proxy.passwordBase64, "c2VjcmV0");
    EXPECT_EQ(settings.ServiceUser(), "qorbt47263");
    EXPECT_EQ(settings.ServicePassword(), "Zrl8kq27p");
}

TEST_F(Settings, UnusableUserSetLeavesEverythingEmpty) {
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"flag 0", userSet(0, 3, u"h", 1, u"u", u"cA==")},
        {"flag negative", userSet(-1, 3, u"h", 1, u"u", u"cA==")},
        {"too short", std::string(200, '\x01')},
    };
    for (const auto& c : cases) {
        settings.Reset();
        home.write("user.set", c.bytes);
        EXPECT_EQ(settings.LoadUserSet(), 1) << c.what;
        EXPECT_EQ(settings.GetProxySettings().type, 0) << c.what;
        EXPECT_EQ(settings.ServiceUser(), "") << c.what;
        EXPECT_EQ(settings.ServicePassword(), "") << c.what;
    }
}

TEST_F(Settings, MissingUserSetIsReported) { EXPECT_EQ(settings.LoadUserSet(), 0); }

TEST_F(Settings, PasswordWithoutTerminatorStopsAtTheFileEnd) {
    std::string record = userSet(1, 4, u"h", 8080, u"u", u"cHc=");
    record.resize(record.size() - 2);  // drop the 0 unit
    home.write("user.set", record);
    EXPECT_EQ(settings.LoadUserSet(), 1);
    EXPECT_EQ(settings.GetProxySettings().passwordBase64, "cHc=");
}

TEST_F(Settings, SettingsFileOverridesServiceAccountAndAddresses) {
    home.write("settings.xml",
               "<settings><trackspot market=\"SH\" symbol=\"600000\"/>"
               "<service user=\"other\" password=\"cGFzcw==\"/>"
               "<servicelist url=\"http://127.0.0.1:1/list\"/><resolvers servers=\"10.0.0.1\"/></settings>");
    EXPECT_EQ(settings.LoadSettings(), 1);
    home.write("user.set", userSet(1, 0, u"", 0, u"", u""));
    settings.LoadUserSet();
    EXPECT_EQ(settings.ServiceUser(), "other");
    EXPECT_EQ(settings.ServicePassword(), "pass");
    EXPECT_EQ(settings.ServiceListUrl(), "http://127.0.0.1:1/list");
    EXPECT_EQ(settings.FallbackResolvers(), "10.0.0.1");
}

TEST_F(Settings, BrokenSettingsFileKeepsDefaults) {
    home.write("settings.xml", "<settings><trackspot market=");
    EXPECT_EQ(settings.LoadSettings(), 1);
    EXPECT_EQ(settings.ServiceListUrl(), zerl::kDefaultServiceListUrl);
}
