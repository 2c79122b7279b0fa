/*
 * Collects formula uses in a list and sends them to the web service one request at a time.
 * statistics adds to the list, and do_timer works from a copy of it and removes what was
 * delivered, either on the timer thread or on the thread that calls close. Separate mutexes guard
 * the list with the user, the timer's stop flag, and the sending pass.
 */
#include "quantcore/data/cloud/index_statistics.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "quantcore/data/cloud/url_fetch.h"
#include "quantcore/data/formula_settings.h"
#include "quantcore/store/store_loading.h"
#include "text/digest.h"

namespace {

constexpr auto kPeriod = std::chrono::seconds(600);


}  // namespace

// Joins the timer thread but sends nothing; reports still listed are lost unless close ran first.
index_statistics::~index_statistics() { stop_timer(); }

index_statistics& index_statistics::instance() {
    static index_statistics stats;
    return stats;
}

void index_statistics::set_user_info(const st_user_info& info) {
    std::lock_guard lock(m_lock);
    m_user = info;
}

std::string index_statistics::escape(const std::string& text) {
    static const char* const keep = "!'()*-._~";
    std::string out;
    char hex[4];
    for (unsigned char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           (c && std::strchr(keep, c));
        if (plain) {
            out += static_cast<char>(c);
        } else {
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

std::string index_statistics::request_path(const std::string& user, int32_t id, const std::string& name, int action) {
    const std::string u = escape(user), n = escape(name), a = std::to_string(action);
    std::string signed_text = u + n + a;
    // Only the signed text is lowered, escapes included; the URL keeps its case. User Demo, name
    // "MA 5" and action 2 sign as demoma%2052.
    for (char& c : signed_text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const std::string code = plat::text::md5Hex(signed_text + quantcore::data::formulaSettings().signing_constant);
    return "/kmrinner/kmrif/CensusIndexUseNumber?userName=" + u + "&indexid=" + std::to_string(id) +
           "&indexName=" + n + "&actionName=" + a + "&useNumber=1&code=" + code;
}

void index_statistics::statistics(em_index_statistics_type kind, const st_formula_info& formula) {
    // A use counted before the user is set would be reported as nobody's.
    quantcore::ensureStoreLoaded();
    std::lock_guard lock(m_lock);
    for (const Report& r : m_reports)
        if (r.kind == kind && r.name == formula.name) return;
    // The user is copied now, so a later set_user_info does not change reports already listed.
    m_reports.push_back({m_user, kind, formula.id, formula.name});
}

size_t index_statistics::pending() const {
    std::lock_guard lock(m_lock);
    return m_reports.size();
}

void index_statistics::do_timer() {
    std::lock_guard pass(m_sendLock);
    std::list<Report> batch;
    {
        std::lock_guard lock(m_lock);
        batch = m_reports;
    }
    const auto& s = quantcore::data::formulaSettings();
    for (const Report& r : batch) {
        const std::string url = s.index_service_address + request_path(r.user.user_name, r.id, r.name, r.kind);
        std::string answer;
        // A failed request leaves its report listed for the next pass.
        if (!quantcore::GetURLData(answer, s.index_service_host, url.c_str())) continue;
        std::lock_guard lock(m_lock);
        // The list may have grown during the request, so the entry is looked up again by kind and
        // name, which occur together at most once.
        for (auto it = m_reports.begin(); it != m_reports.end(); ++it) {
            if (it->kind == r.kind && it->name == r.name) {
                m_reports.erase(it);
                break;
            }
        }
    }
}

void index_statistics::open() {
    std::lock_guard lock(m_timerLock);
    if (m_timer.joinable()) return;
    m_stop = false;
    m_timer = std::thread([this] {
        std::unique_lock wait(m_timerLock);
        while (!m_wake.wait_for(wait, kPeriod, [this] { return m_stop; })) {
            // Released during the pass so that stop_timer can set the flag without waiting for
            // requests; the next wait_for tests it before sleeping.
            wait.unlock();
            do_timer();
            wait.lock();
        }
    });
}

void index_statistics::stop_timer() {
    {
        std::lock_guard lock(m_timerLock);
        m_stop = true;
    }
    m_wake.notify_all();
    // Joined outside the lock, because the thread must take m_timerLock again to leave its wait.
    if (m_timer.joinable()) m_timer.join();
}

void index_statistics::close() {
    stop_timer();
    do_timer();
}
