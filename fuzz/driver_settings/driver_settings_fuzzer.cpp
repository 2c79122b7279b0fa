// The files the market-data driver reads at its start. The first byte
// picks what the rest is:
//  0: settings.xml;
//  1: user.set (the fixed-layout record of the proxy and the login);
//  2: the service list (service.xml, also checked before a downloaded list
//     replaces the stored one).
// Every value the settings give afterwards is read.
#include <map>
#include <memory>
#include <string>

using namespace std::string_literals;

#include "zerldriver/tests/user_set.h"
#include "fuzz_support.h"
#include "service_list.h"
#include "zerl_server.h"
#include "zerl_server_manager.h"
#include "zerl_service.h"
#include "zerl_settings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::processHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    zerl::ZerlSettingsManager settings;
    switch (data[0] % 3) {
        case 0:
            settings.LoadSettings(fuzz::writeScratch("settings.xml", bytes.data(), bytes.size()));
            settings.LoadUserSet(fuzz::writeScratch("user.set", "\x01\0\0\0", 4));
            break;
        case 1:
            settings.LoadUserSet(fuzz::writeScratch("user.set", bytes.data(), bytes.size()));
            break;
        case 2: {
            std::map<int, std::unique_ptr<zerl::ZerlServer>> servers;
            std::map<std::string, std::unique_ptr<zerl::ZerlService>> services;
            std::string error;
            zerl::ParseServiceList(bytes, servers, services, error);
            return 0;
        }
    }
    settings.GetProxySettings();
    settings.ServiceUser();
    std::string password = settings.ServicePassword();
    settings.ServiceListUrl();
    settings.FallbackResolvers();
    return 0;
}

// Seeds: the files as the driver's tests and the test servers write them.
void talvorFuzzSeeds(const fuzz::SeedSink& sink) {
    sink("settings", "\0"s +
                         "<settings><trackspot market=\"SH\" symbol=\"600000\"/>"
                         "<service user=\"demo\" password=\"ZGVtbw==\"/>"
                         "<servicelist url=\"http://127.0.0.1:9/server_v4/serverlist_lumazerl.php\"/>"
                         "<resolvers servers=\"127.0.0.1,127.0.0.2\"/></settings>");
    sink("user-set", "\1"s + zerltest::userSet(1));
    sink("user-set-proxy", "\1"s + zerltest::userSet(1, 2, u"127.0.0.1", 3128, u"proxyuser", u"cGFzcw=="));
    testkit::driversim::SyntheticMarket market;
    sink("service-list",
         "\2"s + testkit::driversim::serviceListXml({{1, "sim1", "127.0.0.1", 9001, 1}, {2, "sim2", "127.0.0.1", 9002, 2}},
                                                    market));
}
