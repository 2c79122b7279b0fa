#include "news_pop.h"

#include <cstdlib>
#include <memory>

#include "datahelpers/json.h"
#include "datahelpers/qvlog.h"
#include "system/system.h"
#include "text/text.h"
#include "text/xml_text.h"
#include "tinyxml.h"
#include "ui/message.h"
#include "ui/soft_check.h"

namespace shell {
namespace fs = std::filesystem;

namespace {

std::wstring elementText(TiXmlElement* data, const char* name, std::size_t limit) {
    TiXmlElement* e = data->FirstChildElement(name);
    const char* text = e ? e->GetText() : nullptr;
    std::wstring w = text ? plat::text::fromGbk(text) : std::wstring();
    if (w.size() > limit) w.resize(limit);
    return w;
}

}  // namespace

QvNewsPop::QvNewsPop(plat::Handle owner, std::string newsHost, fs::path file, Hooks hooks)
    : owner_(owner), host_(std::move(newsHost)), file_(std::move(file)), hooks_(std::move(hooks)) {
    std::error_code ec;
    fs::create_directories(file_.parent_path(), ec);
}

QvNewsPop::~QvNewsPop() {
    if (worker_.joinable()) worker_.join();
    known_.clear();
}

void QvNewsPop::Update() {
    // A check whose download still runs is not doubled.
    if (busy_) return;
    if (worker_.joinable()) worker_.join();
    std::error_code ec;
    if (!fs::remove(file_, ec) && ec && ec != std::errc::no_such_file_or_directory)
        WriteLog("[E] %d %s(%d): DeleteFile %s", ec.value(), "QvNewsPop::Update", 62, file_.string().c_str());
    if (!hooks_.download) return;
    const std::string url = host_ + kNewsPath;
    busy_ = true;
    worker_ = std::thread([this, url, owner = owner_, file = file_, download = hooks_.download] {
        const int result = download(url, file);
        if (result == 0) {
            // The check ends when the UI thread reads the file (Parse): ended
            // here, after the post, a check asked right after that read could
            // still find this one running and be dropped.
            plat::post(owner, kNewsReady);
            return;
        }
        WriteLog("[E] %d %s(%d): URLDownloadToFile RETURN(%d)", 0, "QvNewsPop::_NewsDownload", 89, result);
        busy_ = false;
    });
}

void QvNewsPop::Parse() {
    // Update runs on this thread too, so no new download replaces the file
    // while it is read.
    busy_ = false;
    ++parses_;
    TiXmlDocument doc;
    if (!plat::xml::loadFile(doc, file_)) {
        // A missing file is no fault (none installed, none downloaded yet).
        if (doc.ErrorId() != TiXmlBase::TIXML_ERROR_OPENING_FILE)
            plat::softFailure("news pop-up", plat::xml::errorText(doc));
        return;
    }
    TiXmlElement* data = doc.FirstChildElement("Data");
    if (!data) return;
    Record r;
    TiXmlElement* id = data->FirstChildElement("id");
    r.id = id && id->GetText() ? std::atoi(id->GetText()) : 0;
    r.title = elementText(data, "title", 127);
    r.text = elementText(data, "text", 511);
    r.url = elementText(data, "url", 255);
    if (known_.count(r.id)) return;  // announced at most once per run
    known_.emplace(r.id, r);
    if (r.title.empty() || r.url.empty()) {
        WriteLog("[E] %d %s(%d): %d %s", 0, "QvNewsPop::_NewsParser", 150, r.id, plat::text::toGbk(r.title).c_str());
        WriteLog("[E] %d %s(%d): %s", 0, "QvNewsPop::_NewsParser", 151, plat::text::toGbk(r.text).c_str());
        WriteLog("[E] %d %s(%d): %s", 0, "QvNewsPop::_NewsParser", 152, plat::text::toGbk(r.url).c_str());
        return;
    }
    Announce(r);
}

std::optional<std::wstring> QvNewsPop::Address(int id) const {
    const auto it = known_.find(id);
    if (it == known_.end()) return std::nullopt;
    return it->second.url;
}

std::string QvNewsPop::NotifierJson(plat::Handle owner, const Record& r) {
    // The handle is a full 64-bit number: parsed in, not made from an int.
    JsonNode* doc = JsonParse(("{\"hwnd\":" + std::to_string(owner) + "}").c_str());
    json_node_append(doc, json_make_number("id", r.id));
    json_node_append(doc, json_make_string("title", plat::text::toGbk(r.title).c_str()));
    json_node_append(doc, json_make_string("text", plat::text::toGbk(r.text).c_str()));
    json_node_append(doc, json_make_string("url", plat::text::toGbk(r.url).c_str()));
    json_node_append(doc, json_make_number("time", 0));
    char* text = JsonWrite(doc);
    std::string out = text ? text : "";
    std::free(text);
    JsonRelease(doc);
    return out;
}

void QvNewsPop::Announce(const Record& r) {
    if (!hooks_.startProcess) return;
    hooks_.startProcess({(plat::sys::programFolder() / "qvpop").string(), NotifierJson(owner_, r)});
}

}  // namespace shell
