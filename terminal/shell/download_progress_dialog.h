#pragma once
// CDownloadProgressDlg: downloads one file over HTTP into a local file on a
// worker thread while it shows a progress bar and a byte count. Run
// modally: IDOK when the transfer finished without an error, IDCANCEL when
// it failed or the user cancelled (the dialog then ends at once and the
// worker stops at its next progress report).
//
// UI thread only; the worker reaches the dialog only by posted messages.

#include <memory>
#include <string>
#include <thread>

#include "ui/dialogs.h"

namespace plat {
class Button;
class ProgressBar;
}  // namespace plat

namespace shell {

class CDownloadProgressDlg : public plat::Dialog {
public:
    static constexpr int kTemplateId = 350;
    static constexpr int kStatusId = 1025;
    static constexpr int kProgressId = 1026;

    CDownloadProgressDlg(std::wstring url, std::wstring filePath, plat::Window* parent = nullptr);
    ~CDownloadProgressDlg() override;

    int DoModal();

    int progressPos() const;
    const std::wstring& statusText() const { return status_; }

    // "下载 (%.02f%%) %d / %d 字节" for a progress report; empty when the
    // total is unknown (the text then stays as it was).
    static std::wstring FormatProgress(double received, double total);

    plat::LResult handleMessage(plat::Message& m) override;

protected:
    bool onInitDialog() override;
    void onCancel() override;

private:
    struct Transfer;
    void paintFace();

    std::shared_ptr<Transfer> transfer_;
    std::jthread worker_;
    std::unique_ptr<plat::ProgressBar> progress_;
    std::unique_ptr<plat::Button> cancel_;
    plat::Window* parent_ = nullptr;
    std::wstring status_;
};

}  // namespace shell
