/*
 * Holds the frame's decisions as free functions without shared state: what a point on the frame
 * means, which folder pages come from, and how settings and web addresses are read or built.
 * ResizeZoneAt yields a hit-test code that SizeCommandOfZone turns into a sizing command, while
 * FrameHitTest answers separately with a thinner border and the caption band. The settings
 * functions go to the ini file on every call and cache nothing, so a write shows up at the next
 * read.
 */
#include "frame_rules.h"

#include <cwchar>
#include <fstream>

#include "shell_ids.h"
#include "system/ini_file.h"
#include "ui/message_ids.h"

namespace shell {

// The order decides: edge strips are tested before corners, so a corner zone covers only points
// outside the strips. In a window at 0,0 the point 2,2 gives HTLEFT and 5,5 gives HTTOPLEFT. Right
// and bottom are exclusive, so the left strip is 4 pixels wide and the right one 3.
int ResizeZoneAt(const plat::Rect& w, plat::Point p) {
    if (p.x < w.left || p.x >= w.right || p.y < w.top || p.y >= w.bottom) return 0;
    const int r = w.right;
    const int b = w.bottom;
    if (p.x <= w.left + 3) return plat::HTLEFT;
    if (p.x >= r - 3) return plat::HTRIGHT;
    if (p.y <= w.top + 3) return plat::HTTOP;
    if (p.y >= b - 3) return plat::HTBOTTOM;
    if (p.x <= w.left + 10 && p.y <= w.top + 10) return plat::HTTOPLEFT;
    if (p.x >= r - 10 && p.y <= w.top + 10) return plat::HTTOPRIGHT;
    if (p.x <= w.left + 10 && p.y >= b - 10) return plat::HTBOTTOMLEFT;
    if (p.x >= r - 10 && p.y >= b - 10) return plat::HTBOTTOMRIGHT;
    return 0;
}

// The added 1 to 8 names the side or corner to drag, so the top left corner gives 61444. Anything
// that is not a sizing zone gives 0, which callers must not send as a command.
int SizeCommandOfZone(int zone) {
    switch (zone) {
        case plat::HTLEFT: return 61440 + 1;
        case plat::HTRIGHT: return 61440 + 2;
        case plat::HTTOP: return 61440 + 3;
        case plat::HTTOPLEFT: return 61440 + 4;
        case plat::HTTOPRIGHT: return 61440 + 5;
        case plat::HTBOTTOM: return 61440 + 6;
        case plat::HTBOTTOMLEFT: return 61440 + 7;
        case plat::HTBOTTOMRIGHT: return 61440 + 8;
        default: return 0;
    }
}

int FrameHitTest(bool maximized, const plat::Rect& window, plat::Point screen) {
    // A maximised frame reports no borders, so it can't be sized by dragging. The band is measured
    // from the top of the screen, not of the window.
    if (maximized) return screen.y < kBandHeight ? plat::HTCAPTION : plat::HTCLIENT;
    const int x = screen.x - window.left;
    const int y = screen.y - window.top;
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    const bool left = x < 1, right = x > width - 1, top = y < 1, bottom = y > height - 1;
    // Corners come before single edges, because a corner point sets two of the flags and would
    // otherwise be taken for a plain side.
    if (left && top) return plat::HTTOPLEFT;
    if (left && bottom) return plat::HTBOTTOMLEFT;
    if (right && top) return plat::HTTOPRIGHT;
    if (right && bottom) return plat::HTBOTTOMRIGHT;
    if (left) return plat::HTLEFT;
    if (right) return plat::HTRIGHT;
    if (top) return plat::HTTOP;
    if (bottom) return plat::HTBOTTOM;
    return y < kBandHeight ? plat::HTCAPTION : plat::HTCLIENT;
}

std::filesystem::path PageFolder(const std::filesystem::path& programFolder, int screenWidth) {
    return programFolder / "QvPage" / (screenWidth <= 1024 ? "1024" : "1280");
}

CloudReminder ReadCloudReminder(const std::filesystem::path& iniFile) {
    CloudReminder r;
    r.flickering = plat::sys::getPrivateProfileInt(L"CloudIndex", L"Flickering", 0, iniFile);
    if (r.flickering > 3) r.flickering = 1;
    r.indexName = plat::sys::getPrivateProfileString(L"CloudIndex", L"IndexName", L"", iniFile);
    // The name lives in a buffer of 1024 characters with its terminator.
    if (r.indexName.size() > 1023) r.indexName.resize(1023);
    return r;
}

FrameSettings ReadFrameSettings(const std::filesystem::path& ini) {
    FrameSettings s;
    s.exitToHide = plat::sys::getPrivateProfileInt(L"Tray", L"bExitToHide", 0, ini) != 0;
    s.news = plat::sys::getPrivateProfileInt(L"Tray", L"bNews", 0, ini) != 0;
    // The default -1 keeps a missing key apart from a stored 0 (hide), and CloseAsks treats a
    // negative choice as a reason to ask.
    s.exitChoice = plat::sys::getPrivateProfileInt(L"Exit", L"bExit", -1, ini);
    s.notShow = plat::sys::getPrivateProfileInt(L"Exit", L"bNotShow", -1, ini);
    return s;
}

void WriteTraySettings(const std::filesystem::path& ini, bool exitToHide, bool news) {
    plat::sys::writePrivateProfileString(L"Tray", L"bExitToHide", exitToHide ? L"1" : L"0", ini);
    plat::sys::writePrivateProfileString(L"Tray", L"bNews", news ? L"1" : L"0", ini);
}

// Once written, the choice is no longer negative, so CloseAsks depends on bNotShow alone: quit
// without the tick stores 1 and 0, and the next close asks again with quitting preset.
void WriteExitSettings(const std::filesystem::path& ini, bool quit, bool notShowAgain) {
    plat::sys::writePrivateProfileString(L"Exit", L"bExit", quit ? L"1" : L"0", ini);
    plat::sys::writePrivateProfileString(L"Exit", L"bNotShow", notShowAgain ? L"1" : L"0", ini);
}

}  // namespace shell

namespace shell {

// Binary mode can leave the '\r' of a CRLF ending in the line, so it is taken off by hand.
std::string ReadEditionKey(const std::filesystem::path& fromFile) {
    std::ifstream in(fromFile, std::ios::binary);
    std::string key;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 255) {
            // Cut before a GBK lead byte whose trail would be lost.
            std::size_t cut = 0;
            // Steps by whole characters, taking a byte from 0x81 up as the first of a pair. With
            // 254 single bytes followed by a pair, 254 + 2 exceeds 255, so the cut stays at 254
            // and the pair is dropped whole.
            for (std::size_t i = 0; i < 255;) {
                const std::size_t width = static_cast<unsigned char>(line[i]) >= 0x81 ? 2 : 1;
                if (i + width > 255) break;
                i += width;
                cut = i;
            }
            line.resize(cut);
        }
        // Overwritten for each line, so the last one wins. A final newline adds no line, but a
        // blank last line gives an empty key.
        key = line;
    }
    return key;
}

std::wstring PercentUEscape(const std::wstring& text) {
    std::wstring out;
    wchar_t unit[8];
    for (const wchar_t c : text) {
        // The mask holds the number to four digits, so an escape takes 6 characters plus the
        // terminator and fits the 8 of the buffer. 'Q' becomes %u0051.
        std::swprintf(unit, 8, L"%%u%04X", static_cast<unsigned>(c) & 0xFFFFu);
        out += unit;
    }
    return out;
}

std::wstring HelpPageAddress(const std::wstring& host) { return host + L"/help/"; }

std::wstring FeedbackPageAddress(const std::wstring& host) {
    return host + L"/topic.aspx?value=" + PercentUEscape(L"Qirvo新Zerl意见反馈");
}

}  // namespace shell
