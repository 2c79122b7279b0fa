#pragma once
// The frame's and the view's small decisions, apart from any window so that
// they are tested directly: sizing zones and hit-testing of the frameless
// frame, the page folder, the cloud-indicator reminder and the Tray/Exit
// settings of talvor.ini.

#include <filesystem>
#include <string>

#include "ui/types.h"

namespace shell {

// The sizing zone under a screen point of a frame that is not maximised:
// 0 for none, else the hit-test code of the border (10 left .. 17
// bottom-right). Edges within 3 pixels, corners within 10.
int ResizeZoneAt(const plat::Rect& window, plat::Point screen);
// The system command that sizes the frame from a zone (61440 plus 1..8).
int SizeCommandOfZone(int zone);

// The frame's own hit-testing: in a maximised frame the top band (by screen
// y) is the caption; otherwise the one-pixel border sizes and the band moves.
int FrameHitTest(bool maximized, const plat::Rect& window, plat::Point screen);

// The page folder: "QvPage/1024" for screens up to 1024 pixels wide, else
// "QvPage/1280", under the program folder.
std::filesystem::path PageFolder(const std::filesystem::path& programFolder, int screenWidth);

// The reminder of QvCloudIndex.ini, section CloudIndex: "Flickering" (a
// value above 3 counts as 1) and "IndexName" (at most 1023 characters).
struct CloudReminder {
    int flickering = 0;
    std::wstring indexName;
};
CloudReminder ReadCloudReminder(const std::filesystem::path& iniFile);

// Tray and Exit sections of talvor.ini.
struct FrameSettings {
    bool exitToHide = false;  // [Tray] bExitToHide
    bool news = false;        // [Tray] bNews
    int exitChoice = -1;      // [Exit] bExit: 1 quit, 0 hide, negative never answered
    int notShow = -1;         // [Exit] bNotShow
};
FrameSettings ReadFrameSettings(const std::filesystem::path& iniFile);
void WriteTraySettings(const std::filesystem::path& iniFile, bool exitToHide, bool news);
void WriteExitSettings(const std::filesystem::path& iniFile, bool quit, bool notShowAgain);
// The installation's edition key: the last line of from.txt, each line
// read into 255 bytes (cut before a split double-byte character); empty
// without the file.
std::string ReadEditionKey(const std::filesystem::path& fromFile);

// Every character as a %uXXXX escape (the topic query of the feedback page).
std::wstring PercentUEscape(const std::wstring& text);
// Help and feedback pages of the tool box, on the maker's web host.
std::wstring HelpPageAddress(const std::wstring& host);
std::wstring FeedbackPageAddress(const std::wstring& host);

// Whether a close asks the exit question first.
inline bool CloseAsks(const FrameSettings& s) { return s.exitChoice < 0 || s.notShow < 1; }

}  // namespace shell
