#pragma once
// QvNewsPop: the important-news notices. A check downloads the news
// service's current item (off the UI thread) and, back on the UI thread,
// announces each item once per run by starting the pop-up notifier with a
// JSON command line; the notifier's click asks for the item's address.
//
// Construct, Update, Parse and Address on the UI thread; the download runs
// on a worker that only writes the file and posts kNewsReady to the owner.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ui/types.h"

namespace shell {

class QvNewsPop {
public:
    // Posted to the owner when a download ended; the owner then calls Parse.
    static constexpr std::uint32_t kNewsReady = 46991;
    static constexpr const char* kNewsPath = "/info/client_interface/client_interface.xml";

    struct Record {
        int id = 0;
        std::wstring title;  // at most 127 characters
        std::wstring text;   // at most 511
        std::wstring url;    // at most 255
    };
    struct Hooks {
        // Downloads the address into the file; 0 on success.
        std::function<int(const std::string&, const std::filesystem::path&)> download;
        // Starts the notifier with its argument vector.
        std::function<bool(const std::vector<std::string>&)> startProcess;
    };

    QvNewsPop(plat::Handle owner, std::string newsHost, std::filesystem::path file, Hooks hooks);
    ~QvNewsPop();  // waits for a download under way
    QvNewsPop(const QvNewsPop&) = delete;
    QvNewsPop& operator=(const QvNewsPop&) = delete;

    // One check: a download unless one runs already.
    void Update();
    // Reads the downloaded file and announces a new item; the check that
    // downloaded it ends here.
    void Parse();
    // The address of a known item.
    std::optional<std::wstring> Address(int id) const;
    const std::filesystem::path& File() const { return file_; }
    // How many downloaded files were read.
    int ParseCount() const { return parses_; }

    // The notifier's command line for a record (JSON, ASCII).
    static std::string NotifierJson(plat::Handle owner, const Record& r);

private:
    void Announce(const Record& r);

    plat::Handle owner_;
    std::string host_;
    std::filesystem::path file_;
    Hooks hooks_;
    std::map<int, Record> known_;
    std::thread worker_;
    std::atomic<bool> busy_{false};
    int parses_ = 0;
};

}  // namespace shell
