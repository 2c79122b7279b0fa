#include "download_progress_dialog.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>

#include <curl/curl.h>

#include "dialog_template.h"
#include "qvutility.h"
#include "system/atomic_file.h"
#include "system/ini_file.h"
#include "text/text.h"
#include "ui/controls/button.h"
#include "ui/controls/progress_bar.h"
#include "ui/message_ids.h"
#include "ui/soft_check.h"

namespace shell {
namespace {

// Worker to dialog. lparam 0: wparam is the bar position; lparam 1: bar and
// status text follow the newest byte counts (one such message waits at a
// time, however often the transfer reports).
constexpr std::uint32_t kDownloadProgressMessage = plat::WM_USER + 350;

constexpr plat::Color kDialogFace = plat::rgb(255, 255, 255);
constexpr plat::Color kDialogBorder = plat::rgb(219, 206, 153);
constexpr plat::Color kDialogText = plat::rgb(0, 0, 0);

plat::Rect dluRect(int x, int y, int cx, int cy) {
    return plat::Rect::fromSize(ui::DluToPixelX(x), ui::DluToPixelY(y), ui::DluToPixelX(cx), ui::DluToPixelY(cy));
}

const plat::Rect kTitleRect = dluRect(9, 9, 33, 8);
const plat::Rect kProgressRect = dluRect(7, 21, 321, 14);
const plat::Rect kStatusRect = dluRect(7, 39, 269, 14);
const plat::Rect kCancelRect = dluRect(292, 39, 36, 14);

bool nearZero(double v) { return v > -0.0001 && v < 0.0001; }

// The certificate authorities an https download trusts: the file
// `DownloadCaFile` of [Terminal] in sys/talvor.ini names them (PEM) in
// place of the system's, for an installation whose download hosts carry
// their own; empty keeps the system's.
std::string downloadCaFile() {
    const std::filesystem::path ini = std::filesystem::path(CQvPathMgr::Instance().GetSysDataPath()) / "talvor.ini";
    return plat::text::toUtf8(plat::sys::getPrivateProfileString(L"Terminal", L"DownloadCaFile", L"", ini));
}

}  // namespace

struct CDownloadProgressDlg::Transfer {
    std::string url;
    std::string caFile;
    std::filesystem::path file;
    plat::Handle dialog = 0;
    std::atomic<bool> cancelled{false};
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl{nullptr, &curl_easy_cleanup};
    // The body goes to a hidden temporary that takes the file's name only
    // once the transfer is whole, so a cut one leaves no file that looks done.
    std::optional<plat::sys::AtomicFileWriter> writer;

    std::mutex countsLock;
    double received = 0, total = 0;
    std::atomic<bool> countsPosted{false};

    void post(std::uint32_t id, plat::WParam wp = 0, plat::LParam lp = 0) const {
        if (!cancelled) plat::post(dialog, id, wp, lp);
    }

    static size_t onWrite(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        if (t->cancelled) return 0;  // ends the transfer at once
        // A file that cannot be written does not stop the transfer; it is
        // not put in place at the end.
        if (t->writer->ok()) t->writer->write(std::string_view(data, size * count));
        return size * count;
    }

    static int onProgress(void* self, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
        auto* t = static_cast<Transfer*>(self);
        if (t->cancelled) return 1;
        const double whole = static_cast<double>(total);
        if (nearZero(whole)) return 0;
        {
            std::lock_guard lock(t->countsLock);
            t->received = static_cast<double>(received);
            t->total = whole;
        }
        if (!t->countsPosted.exchange(true)) t->post(kDownloadProgressMessage, 0, 1);
        return 0;
    }

    void run() {
        if (!curl) {
            post(plat::WM_COMMAND, plat::makeCommandWParam(plat::IDCANCEL, 0));
            return;
        }
        CURL* h = curl.get();
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h, CURLOPT_USERAGENT, "Talvor-download");
        // What is downloaded here is a program that will run: only https,
        // with the host's certificate verified, never a local file or plain
        // http that anyone on the way could replace.
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, caFile.c_str());
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        // An error page is not the file asked for.
        curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Transfer::onWrite);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
        writer.emplace(file);
        post(kDownloadProgressMessage, 0, 0);
        const CURLcode result = curl_easy_perform(h);
        post(kDownloadProgressMessage, 100, 0);
        bool whole = result == CURLE_OK && !cancelled && writer->commit();
        if (result == CURLE_OK && !whole && !cancelled)
            plat::softFailure("download", file.string() + " not written: " + plat::sys::failureReason(writer->error()));
        writer.reset();
        post(plat::WM_COMMAND, plat::makeCommandWParam(whole ? plat::IDOK : plat::IDCANCEL, 0));
    }
};

CDownloadProgressDlg::CDownloadProgressDlg(std::wstring url, std::wstring filePath, plat::Window* parent)
    : transfer_(std::make_shared<Transfer>()), parent_(parent) {
    transfer_->url = plat::text::toUtf8(url);
    transfer_->caFile = downloadCaFile();
    transfer_->file = std::filesystem::path(plat::text::toUtf8(filePath));
}

CDownloadProgressDlg::~CDownloadProgressDlg() {
    transfer_->cancelled = true;
    if (worker_.joinable()) worker_.join();
    destroy();
}

int CDownloadProgressDlg::DoModal() {
    const plat::Rect face = dluRect(0, 0, 335, 63);
    return doModal(parent_, {face.width(), face.height()}, L"文件下载", plat::ws::Popup);
}

int CDownloadProgressDlg::progressPos() const { return progress_ ? progress_->pos() : 0; }

namespace {

double percentOf(double received, double total) {
    const double percent = received / total * 100.0;
    return nearZero(percent) ? 0 : percent;
}

}  // namespace

std::wstring CDownloadProgressDlg::FormatProgress(double received, double total) {
    if (nearZero(total)) return {};
    const double percent = percentOf(received, total);
    wchar_t text[128];
    // The counts are whole bytes held as doubles; printed as such, a file
    // over 2 GiB keeps its size (an int would not hold it).
    std::swprintf(text, std::size(text), L"下载 (%.02f%%) %.0f / %.0f 字节", percent, received, total);
    return text;
}

bool CDownloadProgressDlg::onInitDialog() {
    progress_ = std::make_unique<plat::ProgressBar>();
    progress_->create(*this, kProgressId, kProgressRect);
    progress_->setRange(0, 100);
    cancel_ = std::make_unique<plat::Button>();
    cancel_->create(*this, plat::IDCANCEL, kCancelRect);
    cancel_->setText(L"取消");
    if (!worker_.joinable()) {
        transfer_->dialog = handle();
        transfer_->curl.reset(curl_easy_init());
        worker_ = std::jthread([t = transfer_] { t->run(); });
    }
    return true;
}

void CDownloadProgressDlg::onCancel() {
    transfer_->cancelled = true;
    endDialog(plat::IDCANCEL);
}

void CDownloadProgressDlg::paintFace() {
    plat::Canvas* c = paintCanvas();
    if (!c) return;
    const plat::Rect all = clientRect();
    c->fillRect(all, kDialogFace);
    c->frameRect(all, kDialogBorder);
    c->setFont(plat::Font{L"宋体", 12});
    c->setTextColor(kDialogText);
    c->setBkMode(plat::BkMode::Transparent);
    c->drawText(L"文件下载", kTitleRect, plat::DT_LEFT | plat::DT_SINGLELINE | plat::DT_VCENTER | plat::DT_NOCLIP);
    c->drawText(status_, kStatusRect, plat::DT_LEFT | plat::DT_SINGLELINE | plat::DT_VCENTER);
}

plat::LResult CDownloadProgressDlg::handleMessage(plat::Message& m) {
    switch (m.id) {
        case kDownloadProgressMessage:
            if (m.lparam == 1) {
                transfer_->countsPosted = false;
                std::lock_guard lock(transfer_->countsLock);
                if (!nearZero(transfer_->total)) {
                    if (progress_) progress_->setPos(static_cast<int>(percentOf(transfer_->received, transfer_->total)));
                    status_ = FormatProgress(transfer_->received, transfer_->total);
                }
            } else if (progress_) {
                progress_->setPos(static_cast<int>(m.wparam));
            }
            invalidate(kStatusRect);
            return 0;
        case plat::WM_ERASEBKGND:
            return 1;
        case plat::WM_PAINT:
            paintFace();
            return 0;
        case plat::WM_NCHITTEST: {
            // A press anywhere but on a control moves the dialog.
            const plat::Point p = screenToClient(plat::pointFromLParam(m.lparam));
            if (kProgressRect.contains(p) || kCancelRect.contains(p)) return plat::HTCLIENT;
            return plat::HTCAPTION;
        }
        default:
            break;
    }
    return plat::Dialog::handleMessage(m);
}

}  // namespace shell
