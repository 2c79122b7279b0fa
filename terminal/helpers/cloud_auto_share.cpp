/*
 * Checks once a minute, from 17:00 on, for a list of share requests, fetches and parses it, and
 * gives each request to the post hook. Start() reads the switch from the settings file and makes
 * the timer; Tick() runs on that timer's worker thread, and so do the hooks it calls. runUnderWay_
 * keeps later ticks from repeating a run that posted something, until a tick before 17:00 clears
 * it.
 */
#include "terminal/helpers/cloud_auto_share.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <limits>

#include "platform/system/ini_file.h"
#include "platform/text/text.h"
#include "terminal/helpers/asio_timer.h"
#include "terminal/helpers/download_to_file.h"

namespace {

constexpr const wchar_t* kSection = L"Graph";

std::string_view trimmed(std::string_view s) {
    const char* blanks = " \t\r\n\v\f";
    const auto first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

template <class T>
bool readInteger(const std::string& field, T& out) {
    // strtoll and strtoull set errno on overflow but do not clear it on success, so an old value
    // would make a good number fail.
    errno = 0;
    char* end = nullptr;
    if constexpr (std::numeric_limits<T>::is_signed) {
        const long long v = std::strtoll(field.c_str(), &end, 10);
        if (errno != 0 || *end != 0 || end == field.c_str() || v < std::numeric_limits<T>::min() ||
            v > std::numeric_limits<T>::max())
            return false;
        out = static_cast<T>(v);
    } else {
        // strtoull accepts a minus sign and wraps the value instead of failing:
        // "-18446744073709551615" would read as 1.
        if (field.find('-') != std::string::npos) return false;
        const unsigned long long v = std::strtoull(field.c_str(), &end, 10);
        if (errno != 0 || *end != 0 || end == field.c_str() || v > std::numeric_limits<T>::max()) return false;
        out = static_cast<T>(v);
    }
    return true;
}

bool readDouble(const std::string& field, double& out) {
    char* end = nullptr;
    out = std::strtod(field.c_str(), &end);
    return end != field.c_str() && *end == 0;
}

}  // namespace

std::optional<AutoShareRequest> ParseAutoShareLine(std::string_view line) {
    line = trimmed(line);
    std::vector<std::string> fields;
    // Empty fields are dropped, so those after them move left: "5,,7" gives 5 and 7, padded below
    // to 5, 7, 0, 0, 0, 0. Text after the sixth field is ignored.
    while (!line.empty() && fields.size() < 6) {
        const auto comma = line.find(',');
        const std::string_view field = trimmed(line.substr(0, comma));
        if (!field.empty()) fields.emplace_back(field);
        if (comma == std::string_view::npos) break;
        line.remove_prefix(comma + 1);
    }
    fields.resize(6, "0");
    AutoShareRequest r;
    std::uint32_t fifth = 0, formula = 0;
    if (!readInteger(fields[0], fifth) || !readInteger(fields[1], formula) ||
        !readInteger(fields[2], r.commodityId) || !readDouble(fields[3], r.sixth) ||
        !readInteger(fields[4], r.third) || !readInteger(fields[5], r.fourth))
        return std::nullopt;
    // Read as unsigned and stored as signed, so 4294967295 becomes -1, while the text "-1" is
    // refused.
    r.fifth = static_cast<std::int32_t>(fifth);
    r.formulaId = static_cast<std::int32_t>(formula);
    return r;
}

CloudAutoShare::CloudAutoShare(Hooks hooks) : hooks_(std::move(hooks)) {}

CloudAutoShare::~CloudAutoShare() { Stop(); }

std::optional<std::pair<std::string, std::string>> CloudAutoShare::ListOf(int kind) {
    if (kind == 1) return std::make_pair("/autosharedl/zbyautoshareclasstip.txt", "zbyautoshareclasstip.txt");
    if (kind == 2) return std::make_pair("/autosharedl/zbyautoshareclasstrade.txt", "zbyautoshareclasstrade.txt");
    return std::nullopt;
}

void CloudAutoShare::Start() {
    enabled_ = plat::sys::getPrivateProfileInt(kSection, L"is_auto_share", 0, hooks_.settingsFile) != 0;
    if (!enabled_) return;
    if (!timer_) {
        timer_ = std::make_unique<asio_timer>();
        timer_->tick.connect([this] { Tick(); });
    }
    timer_->SetInterval(60);
    timer_->Start();
}

void CloudAutoShare::Stop() {
    if (!timer_) return;
    // Joins the worker, so no Tick() can still be using this object afterwards; the destructor
    // relies on that. A hook must not call Stop(), because it runs on the very thread being
    // joined.
    timer_->Stop();
    timer_.reset();
}

void CloudAutoShare::Tick() {
    if (!hooks_.pageHasKLines || !hooks_.pageHasKLines()) return;
    const std::optional<std::tm> now = hooks_.localTime ? hooks_.localTime() : std::nullopt;
    if (!now || now->tm_hour < 17) {
        runUnderWay_ = false;
        return;
    }
    const std::filesystem::path& ini = hooks_.settingsFile;
    const int finished = plat::sys::getPrivateProfileInt(kSection, L"is_autoshare_finished", 1, ini);
    const int kind = plat::sys::getPrivateProfileInt(kSection, L"autoshare_type", 0, ini);
    if (runUnderWay_) return;
    runUnderWay_ = true;

    std::vector<AutoShareRequest> requests;
    if (const auto list = ListOf(kind)) {
        const std::filesystem::path local = hooks_.listFolder / list->second;
        bool have = true;
        // A stored 0 means that an earlier run ended while posting: the list on disk is then read
        // again from its first line. Any other value, or none, removes the local copy and fetches
        // a new one.
        if (finished != 0) {
            std::error_code ignored;
            std::filesystem::remove(local, ignored);
            const std::string host = plat::text::toGbk(plat::sys::getPrivateProfileString(
                kSection, L"autoshare_host", plat::text::fromGbk(kDefaultHost), ini));
            have = DownloadToFile(host + list->first, "", "", "", local.string(), "") == 0;
        }
        if (have) {
            std::ifstream in(local, std::ios::binary);
            std::string line;
            while (std::getline(in, line)) {
                // A line that is not numbers is skipped; the others still go.
                if (auto r = ParseAutoShareLine(line)) requests.push_back(*r);
            }
        }
    }
    // With nothing to post, the flag is released and the next tick tries again a minute later.
    if (requests.empty()) runUnderWay_ = false;
    for (const AutoShareRequest& r : requests) {
        plat::sys::writePrivateProfileString(kSection, L"is_autoshare_finished", L"0", ini);
        if (hooks_.post) hooks_.post(std::make_unique<AutoShareRequest>(r));
    }
    plat::sys::writePrivateProfileString(kSection, L"is_autoshare_finished", L"1", ini);
}
