/*
 * Fetches a user's logo by its address and passes the finished file on. DownloadUserLogo derives
 * the file name from the address and starts the transfer, whose completion callback looks for the
 * file before it calls `done`. ApplyDownloadedLogo takes such a file and either sends it as a
 * buddy's picture or announces it through a signal.
 */
#include "ui/user_logo.h"

#include <system_error>

#include <purple.h>

#include "app/portraits.h"
#include "core/foundation.h"
#include "net/file_transporter.h"
#include "purple/buddy_services.h"
#include "text/text.h"
#include "ui/contact_info_dialog.h"

bool DownloadUserLogo(const std::wstring& url, std::function<void(const std::filesystem::path& file)> done) {
    if (url.empty()) return false;
    const std::wstring fileName = PortraitFileName(url);
    // The transporter takes only one plain file name into its folder.
    const bool started = IsPlainFileName(fileName) &&
        utils::CFileTransporterImpl::Instance().Download(
            plat::text::toUtf8(url), fileName, L"",
            [done = std::move(done), fileName](const utils::THttpResponseResult& result, const std::wstring&) {
                if (result.errorCode != 0) return;
                const std::filesystem::path file =
                    utils::CFileTransporterImpl::DownloadsFolder() / plat::text::toUtf8(fileName);
                // The error_code overload reports a failed lookup as "no regular file" instead of
                // throwing inside the transporter's callback.
                std::error_code ec;
                if (std::filesystem::is_regular_file(file, ec) && done) done(file);
            });
    if (!started) purple_debug_error("download error", "down load logo failed.\n");
    return started;
}

std::shared_ptr<plat::Image> ApplyDownloadedLogo(const std::filesystem::path& file, const std::string& userIdUtf8,
                                                 bool needChatAllowed) {
    // With `needChatAllowed` false the chat check is skipped, and being in the buddy list is
    // enough.
    if (IsInBuddyList(userIdUtf8) && (!needChatAllowed || IsUserChatAllowed(userIdUtf8))) {
        SendFileDataToUser(file, userIdUtf8);
        return LoadBuddyPortrait(userIdUtf8);
    }
    StrangerLogoDownloaded().emit(plat::text::fromUtf8(file.string()), userIdUtf8);
    return nullptr;
}
