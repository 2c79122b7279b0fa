#include "testkit/demo/demo_settings.h"
#include "testkit/spotx/demo_settings.h"

#include <fstream>
#include <iterator>
#include <regex>
#include <utility>
#include <vector>

#include "platform/system/ini_file.h"
#include "platform/text/text.h"
#include "testkit/demo/demo_install.h"
#include "testkit/driversim/service_list.h"
#include "testkit/seed/seed.h"

namespace testkit::demo {

namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct IniLine {
    const char* section;
    const char* key;
    std::string value;
};

// Every service address the terminal, the launcher and the panels read from
// sys/talvor.ini, pointed at the HTTP host.
std::vector<IniLine> serviceLines(const std::string& base) {
    return {
        {"Terminal", "account_host", base},
        {"Terminal", "news_host", base},
        {"Terminal", "web_host", base},
        // The microblog service under a prefix of its own on the host.
        {"Terminal", "blog_host", base + "/weibo"},
        {"TalvorLogin", "DnsServers", "127.0.0.1"},
        {"TalvorLogin", "GuestService", base},
        {"TalvorLogin", "GuestSigningConstant", kGuestSigningConstant},
        {"TalvorLogin", "UserTypeService", base},
        // The local passport is plain http on 127.0.0.1.
        {"TalvorLogin", "AllowPlainHttpLogin", "1"},
        {"FundFlow", "order_url", base},
        {"FundFlow", "fundflow_url", base},
        {"FundFlow", "file_url", base},
        {"FinanceServices", "fundamentals_url", base},
        {"FinanceServices", "report_url", base},
        {"ChartServices", "info_mine_url", base},
        {"ChartServices", "pro_sticks_url", base + "/rest/testmongo.aspx"},
        // The chart routes' signing key.
        {"ChartServices", "pro_sticks_key", "tlvsticks"},
        {"ChartServices", "indicator_page_url", base},
        {"ChartServices", "style_sheet_host", base},
        {"Graph", "autoshare_host", base},
        {"share", "host", base},
    };
}

// Points every loopback address of an XML file at the HTTP host, and sets
// the options given as (id, value) pairs.
bool rewriteXml(const fs::path& file, const std::string& base,
                const std::vector<std::pair<std::string, std::string>>& options, bool secret) {
    std::string text = readText(file);
    if (text.empty()) return false;
    text = std::regex_replace(text, std::regex(R"(http://127\.0\.0\.1:[0-9]+)"), base);
    for (const auto& [id, value] : options) {
        const std::regex option("(<AppOption id=\"" + id + "\" option=\")[^\"]*(\")");
        text = std::regex_replace(text, option, "$01" + value + "$02");
    }
    return writeTextFile(file, text, secret);
}

// The installed files that name web pages: the command bar's buttons, the
// single-stock panel's title links and the shipped pages' web panes.
std::vector<fs::path> webAddressFiles(const fs::path& folder) {
    std::vector<fs::path> files = {folder / "sys" / "cmdinfo.xml", folder / "sys" / "title_url.xml"};
    std::error_code ec;
    for (const char* width : {"1024", "1280"})
        for (const auto& entry : fs::directory_iterator(folder / "QvPage" / width, ec))
            if (entry.path().extension() == ".pag") files.push_back(entry.path());
    return files;
}

// Points every web address of the file at the HTTP host: the public hosts
// the installation ships with, and the host's port of an earlier start.
bool pointWebAddressesAt(const fs::path& file, const std::string& base) {
    const std::string text = readText(file);
    if (text.empty()) return false;
    static const std::regex kHosts(R"((https?://[A-Za-z0-9.-]*talvor\.cn|http://127\.0\.0\.1:[0-9]+))");
    const std::string pointed = std::regex_replace(text, kHosts, base);
    return pointed == text || writeTextFile(file, pointed, false);
}

}  // namespace

std::string iniValue(const fs::path& file, const std::string& section, const std::string& key) {
    return plat::text::toUtf8(
        plat::sys::getPrivateProfileString(plat::text::fromUtf8(section), plat::text::fromUtf8(key), L"", file));
}

bool writePeerSettings(const fs::path& folder, const DemoPorts& ports, bool withXmpp, std::string& error) {
    const std::string base = "http://127.0.0.1:" + std::to_string(ports.http);
    const fs::path ini = folder / "sys" / "talvor.ini";
    for (const auto& line : serviceLines(base)) {
        if (!plat::sys::writePrivateProfileString(plat::text::fromUtf8(line.section), plat::text::fromUtf8(line.key),
                                                  plat::text::fromUtf8(line.value), ini)) {
            error = "cannot write " + ini.string();
            return false;
        }
    }

    seed::SeedOptions options;
    options.serviceBaseUrl = base;
    options.user = kDemoUser.name;
    if (!seed::writeFormulaSettings(folder.string(), options) ||
        !seed::writeConfigDb((folder / "Data" / "talvor_config.dat").string(), options)) {
        error = "cannot write the formula engine's settings or the configuration database";
        return false;
    }

    for (const fs::path& file : webAddressFiles(folder)) {
        if (!pointWebAddressesAt(file, base)) {
            error = "cannot point the web addresses of " + file.string() + " at the HTTP host";
            return false;
        }
    }

    if (!rewriteXml(folder / "talvor.xml", base, {}, false)) {
        error = "cannot rewrite " + (folder / "talvor.xml").string();
        return false;
    }

    const std::string wirelink = "servers=127.0.0.1:" + std::to_string(ports.market) + "\nuser=" + kMarketUser +
                                 "\npassword=" + kMarketPassword + "\nauth_type=1\n";
    if (!writeTextFile(folder / "wirelink.ini", wirelink, true)) {
        error = "cannot write wirelink.ini";
        return false;
    }

    const std::string driver = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<settings>\n  <servicelist url=\"" + base +
                               driversim::kServiceListPath + "\"/>\n  <resolvers servers=\"127.0.0.1\"/>\n</settings>\n";
    if (!writeTextFile(folder / "Zerldriver" / "settings.xml", driver, false)) {
        error = "cannot write Zerldriver/settings.xml";
        return false;
    }

    if (!spotx::writeDemoSettings(folder, ports.spot)) {
        error = "cannot write trade/spot.ini";
        return false;
    }

    // Without an IM server the client is pointed at a port nothing serves,
    // never at a default one that something else may answer.
    const std::uint16_t xmpp = withXmpp ? ports.xmpp : 0;
    if (!rewriteXml(folder / "imconfig.xml", base,
                    {{"Port", std::to_string(xmpp == 0 ? 1 : xmpp)},
                     {"AccountDomain", kXmppDomain},
                     {"AccountDefaultPassword", kDemoUser.token}},
                    true)) {
        error = "cannot rewrite " + (folder / "imconfig.xml").string();
        return false;
    }
    return true;
}

}  // namespace testkit::demo
