#include "fundflow_routes.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace testkit {

struct FundFlowRoutes::State {
    std::mutex mutex;
    std::set<std::string> withheld, garbled;
};

namespace {

std::uint64_t fundFlowMix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

std::uint64_t fundFlowSeed(const std::string& code, int key) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : code) h = (h ^ c) * 1099511628211ull;
    return fundFlowMix(h ^ static_cast<std::uint64_t>(key));
}

// A figure set whose amounts have the given scale (yuan).
FundFlowFigures fundFlowFiguresFrom(std::uint64_t seed, std::int64_t scale) {
    std::int64_t v[9];
    for (int i = 0; i < 9; ++i) {
        seed = fundFlowMix(seed);
        v[i] = static_cast<std::int64_t>(seed % static_cast<std::uint64_t>(scale)) + scale / 10;
    }
    return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8] / 4};
}

std::string fundFlowQuery(const HttpRequest& request, const char* key) {
    const auto found = request.query.find(key);
    return found == request.query.end() ? std::string() : found->second;
}

HttpResponse fundFlowAnswer(std::string body, const char* type) {
    HttpResponse r;
    r.headers["Content-Type"] = type;
    r.body = std::move(body);
    return r;
}

std::string fundFlowRecordJson(const char* key_name, const std::string& key, const FundFlowFigures& f) {
    return std::string("{\"") + key_name + "\":\"" + key + "\",\"NetInflow\":" + std::to_string(f.netInflow()) +
           ",\"SupperIn\":" + std::to_string(f.super_in) + ",\"BigIn\":" + std::to_string(f.big_in) +
           ",\"SmallIn\":" + std::to_string(f.small_in) + ",\"TinyIn\":" + std::to_string(f.tiny_in) +
           ",\"SupperOut\":" + std::to_string(f.super_out) + ",\"BigOut\":" + std::to_string(f.big_out) +
           ",\"SmallOut\":" + std::to_string(f.small_out) + ",\"TinyOut\":" + std::to_string(f.tiny_out) +
           ",\"Other\":" + std::to_string(f.other) + "}";
}

std::string fundFlowDashedDate(int date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date / 10000, date / 100 % 100, date % 100);
    return text;
}

void putLittle(std::string& out, std::size_t at, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Splits a sum into five parts for the five entries of one column.
void putColumn(std::string& record, std::size_t block, int column, std::int64_t sum) {
    std::int64_t left = sum;
    for (int e = 0; e < 5; ++e) {
        const std::int64_t part = e == 4 ? left : sum / 5;
        left -= part;
        putLittle(record, block + static_cast<std::size_t>(e * 3 + column) * 20, static_cast<std::uint64_t>(part), 8);
    }
}

std::string fundFlowCut(const std::string& body) { return body.substr(0, body.size() / 2); }

}  // namespace

FundFlowRoutes::FundFlowRoutes(FundFlowServiceConfig config)
    : config_(std::move(config)), state_(std::make_shared<State>()) {}

void FundFlowRoutes::withhold(const std::string& path, bool on) const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (on) state_->withheld.insert(path);
    else state_->withheld.erase(path);
}

void FundFlowRoutes::garble(const std::string& path, bool on) const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (on) state_->garbled.insert(path);
    else state_->garbled.erase(path);
}

FundFlowFigures FundFlowRoutes::dayFigures(const std::string& code, int date) {
    return fundFlowFiguresFrom(fundFlowSeed(code, date), 400000000);
}

FundFlowFigures FundFlowRoutes::minuteFigures(const std::string& code, int date, int hhmm) {
    return fundFlowFiguresFrom(fundFlowSeed(code, date * 10000 + hhmm), 2000000);
}

std::string FundFlowRoutes::dayFile(const std::vector<int>& days, const std::string& code) {
    std::string out;
    for (int date : days) {
        std::string record(1208, '\0');
        putLittle(record, 0, static_cast<std::uint32_t>(date), 4);
        const FundFlowFigures f = dayFigures(code, date);
        const std::int64_t in[4] = {f.super_in, f.big_in, f.small_in, f.tiny_in};
        const std::int64_t outs[4] = {f.super_out, f.big_out, f.small_out, f.tiny_out};
        // The other amount lies in the super block; the rest carry none.
        const std::int64_t other[4] = {f.other, 0, 0, 0};
        for (int b = 0; b < 4; ++b) {
            const std::size_t block = 8 + static_cast<std::size_t>(b) * 300;
            putColumn(record, block, 0, in[b]);
            putColumn(record, block, 1, outs[b]);
            putColumn(record, block, 2, other[b]);
        }
        out += record;
    }
    return out;
}

HttpResponse FundFlowRoutes::order(const HttpRequest& request) const {
    const std::string code = fundFlowQuery(request, "code");
    const auto days = config_.days ? config_.days(code) : std::vector<int>{};
    if (days.empty()) return {404, {}, "unknown code", {}};
    const int date = days.back();
    static const char* const kSizes[] = {"散单", "小单", "大单", "超大单"};
    std::string body = "{\"Data\":{";
    for (int side = 0; side < 2; ++side) {
        body += side == 0 ? "\"losedata\":[" : ",\"earndata\":[";
        std::uint64_t seed = fundFlowSeed(code, date * 10 + side);
        double amounts[4], total = 0;
        for (double& a : amounts) {
            seed = fundFlowMix(seed);
            a = static_cast<double>(seed % 90000) / 10.0 + 500;
            total += a;
        }
        seed = fundFlowMix(seed);
        const double price = static_cast<double>(seed % 4000) / 100.0 + 5;
        char text[256];
        for (int i = 0; i < 4; ++i) {
            std::snprintf(text, sizeof text, "{\"type\":\"%s\",\"Amount\":\"%.2f\",\"Average\":\"%.2f\",\"Rate\":\"%.1f\"},",
                          kSizes[i], amounts[i], price + (i - 2) * 0.07 * (side == 0 ? 1 : -1),
                          amounts[i] / total * 100);
            body += text;
        }
        std::snprintf(text, sizeof text, "{\"type\":\"合计\",\"Amount\":\"%.2f\",\"Average\":\"%.2f\",\"Rate\":\"100.0\"}]",
                      total, price);
        body += text;
    }
    body += "}}";
    return fundFlowAnswer(std::move(body), "application/json; charset=utf-8");
}

HttpResponse FundFlowRoutes::deals(const HttpRequest& request) const {
    const std::string code = fundFlowQuery(request, "code");
    const auto days = config_.days ? config_.days(code) : std::vector<int>{};
    if (days.empty()) return {404, {}, "unknown code", {}};
    const int date = days.back();
    return fundFlowAnswer("[" + fundFlowRecordJson("Date", fundFlowDashedDate(date), dayFigures(code, date)) + "]",
                          "application/json; charset=utf-8");
}

HttpResponse FundFlowRoutes::minutes(const HttpRequest& request) const {
    const std::string code = fundFlowQuery(request, "code");
    const auto days = config_.days ? config_.days(code) : std::vector<int>{};
    if (days.empty()) return {404, {}, "unknown code", {}};
    const int date = days.back();
    std::string body = "[";
    for (int m = 9 * 60 + 30; m <= 15 * 60; ++m) {
        if (m > 11 * 60 + 30 && m < 13 * 60) continue;
        const int hhmm = m / 60 * 100 + m % 60;
        char time[8];
        std::snprintf(time, sizeof time, "%02d:%02d", m / 60, m % 60);
        if (body.size() > 1) body += ",";
        body += fundFlowRecordJson("Time", time, minuteFigures(code, date, hhmm));
    }
    body += "]";
    const std::string callback = fundFlowQuery(request, "callback");
    if (!callback.empty()) body = callback + "(" + body + ");";
    return fundFlowAnswer(std::move(body), callback.empty() ? "application/json; charset=utf-8"
                                                            : "application/javascript; charset=utf-8");
}

HttpResponse FundFlowRoutes::file(const HttpRequest& request) const {
    const std::string name = request.path.substr(std::string("/kmrdata/").size());
    if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".bin") != 0) return {404, {}, "no file", {}};
    const std::string code = name.substr(0, name.size() - 4);
    const auto days = config_.days ? config_.days(code) : std::vector<int>{};
    if (days.empty()) return {404, {}, "unknown code", {}};
    return fundFlowAnswer(dayFile(days, code), "application/octet-stream");
}

HttpResponse FundFlowRoutes::answer(const HttpRequest& request) const {
    const bool file_request = request.path.rfind("/kmrdata/", 0) == 0;
    const std::string key = file_request ? std::string("/kmrdata/") : request.path;
    bool withheld = false, garbled = false;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        withheld = state_->withheld.count(key) != 0;
        garbled = state_->garbled.count(key) != 0;
    }
    if (withheld) return {500, {}, "withheld", {}};
    HttpResponse r;
    if (file_request) r = file(request);
    else if (key == "/other/client/order_1.ashx") r = order(request);
    else if (key == "/kmr/stocksdeals.ashx") r = deals(request);
    else if (key == "/kmr/stockmins.ashx") r = minutes(request);
    else r = {404, {}, "no document", {}};
    if (garbled && r.status == 200) r.body = fundFlowCut(r.body);
    return r;
}

void FundFlowRoutes::addRoutes(HttpServer& server) const {
    const auto self = std::make_shared<FundFlowRoutes>(*this);
    const auto serve = [self](const HttpRequest& request) { return self->answer(request); };
    for (const char* path : {"/other/client/order_1.ashx", "/kmr/stocksdeals.ashx", "/kmr/stockmins.ashx", "/kmrdata/*"})
        server.route("GET", path, serve);
}

}  // namespace testkit
