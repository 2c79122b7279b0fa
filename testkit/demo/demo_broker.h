#pragma once
// The demo's broker with an installer: the broker chooser page of the demo
// installation names one broker whose trading program is downloaded from
// the demo's own https host, signed by a certificate made for the run and
// trusted by the installation alone ([Terminal] DownloadCaFile). Its
// installer is a small shell script that installs a tiny program into the
// user's data folder ($XDG_DATA_HOME, else ~/.local/share) and writes its
// desktop entry there, as a real installer registers its program.

#include <filesystem>
#include <string>

namespace testkit {
class HttpServer;
}

namespace testkit::demo {

// The broker of the chooser page that has an installer.
inline constexpr const char* kDemoBrokerName = "长河证券";
// Where the https host serves its installer.
inline constexpr const char* kDemoBrokerInstallerPath = "/setup/changhe-trade.sh";
// The data folder's sub-folder the installer puts its program in, the
// program's name there, and its desktop entry's file name.
inline constexpr const char* kDemoBrokerFolder = "talvor-demo-broker";
inline constexpr const char* kDemoBrokerProgram = "trade";
inline constexpr const char* kDemoBrokerEntry = "talvor-demo-broker.desktop";
// The certificate the installation trusts for downloads, in sys/.
inline constexpr const char* kDemoDownloadCaFile = "download-ca.pem";

// The installer's text.
std::string demoBrokerInstaller();

// Serves the installer on `https`.
void addDemoBrokerRoutes(HttpServer& https);

// Points the installation at the https host `httpsBase`: writes
// `certificatePem` to sys/download-ca.pem, names it in [Terminal]
// DownloadCaFile of sys/talvor.ini, and gives the broker's entry of the
// chooser page sys/adio.html the installer's address and the program's
// place beside the folder its desktop entry starts. False, with the reason
// in `error`, when a file could not be written or the page has no such
// broker.
bool writeDemoBrokerSettings(const std::filesystem::path& folder, const std::string& httpsBase,
                             const std::string& certificatePem, std::string& error);

}  // namespace testkit::demo
