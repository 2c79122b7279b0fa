#pragma once
// Users' logos named by the user-data document ("logourl"): downloaded
// into the file transporter's downloads folder under the address's last
// part, which must be one plain file name.
//
// Threads: UI thread only; downloads complete there.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace plat {
class Image;
}

// Starts the download; `done` gets the file once it is there (not on an
// error, nor for a missing file). False, with the chat library's line
// "down load logo failed.", when it cannot start.
bool DownloadUserLogo(const std::wstring& url, std::function<void(const std::filesystem::path& file)> done);

// Hands a downloaded logo on: a buddy with whom chat is allowed (or, with
// `needChatAllowed` false, any buddy) gets it as the buddy's picture and
// the buddy's portrait is returned; for anyone else the program-wide
// StrangerLogoDownloaded signal is raised and null returned.
std::shared_ptr<plat::Image> ApplyDownloadedLogo(const std::filesystem::path& file, const std::string& userIdUtf8,
                                                 bool needChatAllowed);
