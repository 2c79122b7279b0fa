#pragma once
// What the chat windows (one-to-one and circle) share about writing and
// sending messages: a message written into the output box, the send limits,
// pictures put into the input box and uploaded before a send, received
// pictures fetched from the stored files, and the account's font applied to
// the input box.
//
// Threads: UI thread only.
#include <filesystem>
#include <functional>
#include <string>

#include "purple/account_services.h"
#include "ui/chat_rich_edit.h"
#include "ui/font_toolbar.h"

namespace plat {
class Window;
}

namespace imui {

// Per-message limits of the chat windows.
inline constexpr ui::MarkupObjectLimits kChatMessageObjects{10, 3};  // emotions, pictures
inline constexpr std::size_t kChatMaxMarkup = 1024;
inline constexpr int kChatMaxOutputObjects = 500;
// About 120 messages of the longest kind: drawing and writing stay quick.
inline constexpr int kChatMaxOutputUnits = 128 * 1024;
inline constexpr std::uintmax_t kChatMaxPictureBytes = 1048576;

// Writes a message at the end of the output box: the header line, then the
// content of the stored form (plain text of an older peer as it is) in its
// character format, indented, and two line breaks. What is received is
// bounded as a send is: the markup cut at kChatMaxMarkup, emotions and
// pictures past kChatMessageObjects shown as text. Web addresses become
// links, and with `linkStocks` the known stock codes and names too. A
// selection the user made stays; a caret at the end stays at the end.
void WriteChatMessage(ui::CQvChatRichEdit& output, const std::wstring& header, const std::wstring& stored,
                      bool linkStocks);

// Empties the output box once it holds more than kChatMaxOutputUnits or
// kChatMaxOutputObjects, so a flood of messages keeps the window quick and
// its memory bounded. Checked before each message is written; costs nothing
// however long the output is.
void TrimChatOutput(ui::CQvChatRichEdit& output);

// False, after telling the user, when the input holds more emotions or
// pictures than one message may carry.
bool CheckChatSendLimits(ui::CQvChatRichEdit& input);

// Checks the file (present, at most 1 MiB, a picture), copies it into the
// input's picture folder under its MD5 name and puts it at the caret; false
// when refused. Message boxes go over `owner`.
bool InsertChatPictureFile(plat::Window* owner, ui::CQvChatRichEdit& input, const std::filesystem::path& path);

// Starts the upload of every picture of the input found in its picture
// folder. False when one is over 1 MiB (the user is told) or an upload
// cannot start: nothing may be sent then. `onFailed` hears of uploads that
// ended with an error while `window` still exists.
bool UploadChatPictures(plat::Window& window, ui::CQvChatRichEdit& input,
                        std::function<void(const std::wstring& path)> onFailed);

// Received pictures missing from the picture folder are fetched from the
// stored files while `window` exists; the loading picture stands in.
void FetchMissingChatPictures(plat::Window& window, ui::CQvChatRichEdit& output);

// The account's font as the input box's default format.
void ApplyChatFont(ui::CQvChatRichEdit& input, const AccountFontSettings& font);
// One change of the font bar: applied to the input box and stored as the
// account's setting (nothing stored without a signed-on account).
void ApplyChatFontChange(ui::CQvChatRichEdit& input, const AccountFontSettings& values,
                         ui::CTalvorFontToolbar::Field changed);

}  // namespace imui
