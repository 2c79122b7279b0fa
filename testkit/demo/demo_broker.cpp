/*
 * Offers a demo broker's trading program for download and points an installation at it. The
 * installer is a shell script built from the same constants that the route and the settings use,
 * so the address served, the program installed and the entry in the broker page agree.
 */
#include "testkit/demo/demo_broker.h"

#include <fstream>
#include <iterator>
#include <regex>

#include "platform/system/ini_file.h"
#include "platform/text/text.h"
#include "testkit/demo/demo_install.h"
#include "testkit/httpd/http_server.h"

namespace testkit::demo {

namespace fs = std::filesystem;

// The quoted 'PROGRAM' marker keeps the shell from expanding the inner program while writing it.
// The names also land inside a single-quoted printf format, where %s takes the folder, so they
// must hold no % or single quote.
std::string demoBrokerInstaller() {
    // The program is found from the entry's Exec folder, so the entry
    // starts it by its absolute path.
    return std::string("#!/bin/sh\n"
                       "# Installs the demo broker's trading program for this user.\n"
                       "set -e\n"
                       "data=\"${XDG_DATA_HOME:-$HOME/.local/share}\"\n"
                       "dir=\"$data/") +
           kDemoBrokerFolder +
           "/bin\"\n"
           "mkdir -p \"$dir\" \"$data/applications\"\n"
           "cat > \"$dir/" +
           kDemoBrokerProgram +
           "\" <<'PROGRAM'\n"
           "#!/bin/sh\n"
           "echo \"" +
           kDemoBrokerName +
           " 演示交易程序\"\n"
           "PROGRAM\n"
           "chmod 755 \"$dir/" +
           kDemoBrokerProgram +
           "\"\n"
           "printf '[Desktop Entry]\\nType=Application\\nName=" +
           kDemoBrokerName + "交易\\nExec=\"%s/" + kDemoBrokerProgram +
           "\"\\nTerminal=false\\n' \"$dir\" > \"$data/applications/" + kDemoBrokerEntry + "\"\n";
}

void addDemoBrokerRoutes(HttpServer& https) {
    https.route("GET", kDemoBrokerInstallerPath, [](const HttpRequest&) {
        HttpResponse answer;
        answer.headers["Content-Type"] = "application/x-sh";
        answer.body = demoBrokerInstaller();
        return answer;
    });
}

bool writeDemoBrokerSettings(const fs::path& folder, const std::string& httpsBase, const std::string& certificatePem,
                             std::string& error) {
    const fs::path ca = folder / "sys" / kDemoDownloadCaFile;
    const fs::path ini = folder / "sys" / "talvor.ini";
    // Written before the page is checked, so a failure further down leaves the certificate and its
    // setting in place.
    if (!writeTextFile(ca, certificatePem, false) ||
        !plat::sys::writePrivateProfileString(L"Terminal", L"DownloadCaFile", plat::text::fromUtf8(ca.string()), ini)) {
        error = "cannot write the download certificate or its setting";
        return false;
    }
    const fs::path page = folder / "sys" / "adio.html";
    std::ifstream in(page, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. A page that
    // cannot be opened reads as empty and fails the search below.
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // The entry is [initial, name, "address|program inside the install folder"].
    const std::regex entry(std::string("(\\['[A-Z]', '") + kDemoBrokerName + "', ')[^']*('\\])");
    // Searched first because regex_replace returns the text unchanged when nothing matches, which
    // would pass for success.
    if (!std::regex_search(text, entry)) {
        error = page.string() + " does not name " + kDemoBrokerName;
        return false;
    }
    const std::string description = httpsBase + kDemoBrokerInstallerPath + "|" + kDemoBrokerProgram;
    // Two-digit group numbers end before the description; after "$1", a leading digit would be
    // read as part of the number. A $ in httpsBase would itself be taken as a reference.
    if (!writeTextFile(page, std::regex_replace(text, entry, "$01" + description + "$02"), false)) {
        error = "cannot write " + page.string();
        return false;
    }
    return true;
}

}  // namespace testkit::demo
