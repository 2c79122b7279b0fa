/*
 * Carries messages between their stored form and the edit boxes of the chat windows. For a
 * received message, FetchMissingChatPictures has to be installed on the output box before
 * WriteChatMessage runs, because missing pictures are asked for while the markup is being
 * appended. For a message to send, InsertChatPictureFile puts a copy into the input's picture
 * folder, and UploadChatPictures later finds it there by the same name. Transfers finish after
 * these functions have returned, so their callbacks check that the window still exists before
 * touching it.
 */
#include "ui/chat_compose.h"

#include <cctype>
#include <vector>

#include <purple.h>

#include "app/portraits.h"
#include "core/foundation.h"
#include "core/stock_db.h"
#include "core/stored_message.h"
#include "core/text_ranges.h"
#include "net/file_transporter.h"
#include "text/text.h"
#include "ui/chat_rich_edit.h"
#include "ui/dialogs.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace imui {

// Everything is appended behind the existing text, so positions read at the start stay valid to
// the end. The message-wide format and the indent are applied after the content is in, over the
// range from start to end.
void WriteChatMessage(ui::CQvChatRichEdit& output, const std::wstring& header, const std::wstring& stored,
                      bool linkStocks) {
    // Read first, because the appending below moves the caret.
    const auto [selStart, selEnd] = output.getSel();
    const bool atEnd = selStart == output.length();
    std::wstring markup;
    ui::CharFormat format;
    if (!ParseMessageXml(stored, markup, format)) {
        markup = stored;  // an older peer's plain text
        format = ui::DefaultCharFormat();
    }
    // A message is shown within the limits a send keeps to: whatever a peer
    // sends, the window stays quick to draw.
    if (markup.size() > kChatMaxMarkup) markup.resize(kChatMaxMarkup);
    output.setSel(output.length(), -1);
    ui::AppendMessageHeader(header, output);
    ui::AppendText(output, L"\n");
    // Taken after the header's line break, so the message's format and indent leave the header
    // alone.
    const int start = output.length();
    const int end = ui::AppendMarkup(output, markup, kChatMessageObjects);
    output.ApplyRecord(start, end, format);
    plat::ParaFormat indent;
    indent.leftIndent = ui::kContentIndentPixels;
    output.setParagraphFormat(start, end, indent);
    ui::AppendText(output, L"\n\n");
    // A new paragraph takes the format of the one it was split from: the
    // next message's header starts flush left again.
    plat::ParaFormat flush;
    flush.leftIndent = 0;
    // The two breaks stand at end and end + 1. With end at 25, resetting from 26 keeps the indent
    // of the content's last paragraph, which the break at 25 closes.
    output.setParagraphFormat(end + 1, -1, flush);
    // Stock codes and names, then web addresses, become links.
    const std::wstring content = ui::GetTextRange(output, start, end - start);
    std::vector<TextRange> links;
    if (linkStocks) {
        CountStockMentions(content, links);
        RemoveOverlappingRanges(links);
    }
    FindUrls(content, links);
    // Is -1 for empty content, which makes the loop skip any range.
    const int last = static_cast<int>(content.size()) - 1;
    // Ranges include their last character while setRangeLink takes an exclusive end: 3 to 7 has
    // length 5 and links start + 3 up to start + 8.
    for (auto [first, lastOfLink] : links) {
        first = std::max(first, 0);
        lastOfLink = std::min(lastOfLink, last);
        if (first > lastOfLink) continue;
        const int length = lastOfLink - first + 1;
        output.setRangeLink(start + first, start + lastOfLink + 1, content.substr(first, length));
    }
    if (atEnd) output.setSel(output.length(), -1);
    else output.setSel(selStart, selEnd);
    output.scrollToEnd();
}

// The whole box is emptied, not just its oldest messages. As the test comes before a message is
// written, that message may still carry the box past a limit until the next call.
void TrimChatOutput(ui::CQvChatRichEdit& output) {
    if (output.length() > kChatMaxOutputUnits || output.HeldObjects() > kChatMaxOutputObjects) output.ClearAll();
}

// The message text spells out the numbers 10 and 3, so it has to change together with
// kChatMessageObjects.
bool CheckChatSendLimits(ui::CQvChatRichEdit& input) {
    if (input.CountObjects(ui::kObjectEmotion) > kChatMessageObjects.emotions ||
        input.CountObjects(ui::kObjectPicture) > kChatMessageObjects.pictures) {
        ShowGeneralMessageBox(nullptr, L"提示", L"单次发送表情上限是10个, \n发送图片上限是3个.", plat::MB_OK);
        return false;
    }
    return true;
}

bool InsertChatPictureFile(plat::Window* owner, ui::CQvChatRichEdit& input, const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        ShowGeneralMessageBox(owner, L"错误",
                              plat::text::fromUtf8(path.filename().string()) +
                                  L"找不到文件.\n请检查所给的文件名是否正确.",
                              plat::MB_OK);
        return false;
    }
    // A file of exactly 1048576 bytes passes. If the size cannot be read, file_size returns the
    // largest possible value, so the file is refused here too.
    if (std::filesystem::file_size(path, ec) > kChatMaxPictureBytes) {
        ShowGeneralMessageBox(nullptr, L"发送失败", L"发送图片大小不能超过1M, 请重新再试!", plat::MB_OK);
        return false;
    }
    int status = 0;
    if (!LoadImageFromFile(path, status) || status != 0) return false;  // not a picture: no message
    std::string extension = path.extension().string();
    // Lower case gives the same picture one name whether it ends in .JPG or .jpg. The cast is
    // needed because tolower is undefined for negative char values.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::wstring name = GetFileMd5(path) + plat::text::fromUtf8(extension);
    const std::filesystem::path copy = input.PictureFolder() / plat::text::toUtf8(name);
    CreateDirectoryTree(input.PictureFolder());
    DeletePathSilently(copy);
    CopyPathSilently(path, copy);
    // InsertImage looks the picture up in the picture folder by this name, so the copy has to come
    // first.
    if (!input.InsertImage(std::make_shared<CDirectSendImage>(name))) return false;
    input.setFocus();
    return true;
}

// True means the uploads have started, not that they succeeded; later errors reach only the log
// and onFailed. A false return does not stop uploads begun earlier in the loop.
bool UploadChatPictures(plat::Window& window, ui::CQvChatRichEdit& input,
                        std::function<void(const std::wstring& path)> onFailed) {
    // Keyed by name, so a picture inserted twice is uploaded once.
    const auto pictures = input.CollectImageObjects();
    if (pictures.empty()) return true;
    const std::filesystem::path folder = input.PictureFolder();
    if (folder.empty() || !CreateDirectoryTree(folder)) return false;
    for (const auto& [name, object] : pictures) {
        const std::filesystem::path file = folder / plat::text::toUtf8(name);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) continue;
        // Tested again because InsertImage itself sets no size limit.
        if (std::filesystem::file_size(file, ec) > kChatMaxPictureBytes) {
            ShowGeneralMessageBox(nullptr, L"发送失败", L"发送图片大小不能超过1M, 请重新再试!", plat::MB_OK);
            return false;
        }
        const plat::Handle self = window.handle();
        // Only compared, never dereferenced: a handle that now belongs to another window does not
        // match it.
        plat::Window* const expected = &window;
        const bool started = utils::CFileTransporterImpl::Instance().Upload(
            file, file.wstring(),
            [self, expected, onFailed](const utils::THttpResponseResult& result, const std::wstring& path) {
                if (result.errorCode == 0) return;
                purple_debug_warning("ImageTransfer", "上传图片失败:(%ld)%s\n", static_cast<long>(result.status),
                                     plat::text::toUtf8(path).c_str());
                // The window may be gone by the time the upload ends.
                if (plat::Window::fromHandle(self) == expected && onFailed) onFailed(path);
            });
        if (!started) return false;
    }
    return true;
}

void FetchMissingChatPictures(plat::Window& window, ui::CQvChatRichEdit& output) {
    const plat::Handle self = window.handle();
    plat::Window* const expected = &window;
    // Used later on the strength of the window check alone, so the output box must live as long as
    // the window.
    ui::CQvChatRichEdit* const edit = &output;
    output.onMissingPicture = [self, expected, edit](const std::wstring& name) {
        const int started = utils::CFileTransporterImpl::Instance().DownloadStoredFile(
            edit->PictureFolder(), name,
            [self, expected, edit, name](const utils::THttpResponseResult& result, const std::wstring&) {
                if (plat::Window::fromHandle(self) != expected) return;
                edit->ResolvePicture(name, result.errorCode == 0);
            });
        // No callback will come for a download that did not start, so the loading picture is
        // replaced at once.
        if (started == 0) edit->ResolvePicture(name, false);
    };
}

void ApplyChatFont(ui::CQvChatRichEdit& input, const AccountFontSettings& font) {
    input.SetDefaultFontFace(font.name);
    input.SetDefaultFontSize(font.size);
    input.SetDefaultTextColor(static_cast<plat::Color>(font.color & 0xFFFFFF));
    input.SetDefaultCharEffect(ui::CFE_BOLD, font.bold);
    input.SetDefaultCharEffect(ui::CFE_ITALIC, font.italic);
    input.SetDefaultCharEffect(ui::CFE_UNDERLINE, font.underline);
}

// Only the changed field reaches the input box, but the whole of values is stored, so the caller
// must pass a complete set and not just the new value.
void ApplyChatFontChange(ui::CQvChatRichEdit& input, const AccountFontSettings& values,
                         ui::CTalvorFontToolbar::Field changed) {
    using Bar = ui::CTalvorFontToolbar;
    switch (changed) {
        case Bar::kFace: input.SetDefaultFontFace(values.name); break;
        case Bar::kSize: input.SetDefaultFontSize(values.size); break;
        case Bar::kColour: input.SetDefaultTextColor(static_cast<plat::Color>(values.color & 0xFFFFFF)); break;
        case Bar::kBold: input.SetDefaultCharEffect(ui::CFE_BOLD, values.bold); break;
        case Bar::kItalic: input.SetDefaultCharEffect(ui::CFE_ITALIC, values.italic); break;
        case Bar::kUnderline: input.SetDefaultCharEffect(ui::CFE_UNDERLINE, values.underline); break;
    }
    WriteAccountFontSettings(values);  // nothing without a signed-on account
}

}  // namespace imui
