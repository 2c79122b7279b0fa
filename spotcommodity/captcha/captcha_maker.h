#pragma once
// CaptchaMaker: the verification-code picture of the login dialog. configure
// seeds rand() with the clock's whole seconds and rebuilds the glyphs;
// generate paints a picture as a 24-bit grey bitmap file's bytes and gives
// its characters as the expected code. The code never leaves the process,
// and the login dialog keeps the picture in memory: no file of it outlives
// the dialog.
//
// Threads: one process-wide builder, painter and random state; the user-
// interface thread only.

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "captcha/captcha_settings.h"

class CaptchaMaker {
public:
    bool configure(const CaptchaSettings& settings);  // always true
    // Paints, sets `code` (GBK) and gives the bitmap file's bytes.
    std::string generate(std::string& code);
    // The same, the bytes written to the file at `path`; a file that cannot
    // be written is skipped and the code is set all the same.
    void generate(const std::filesystem::path& path, std::string& code);

    // The seconds configure seeds with (the system clock unless set).
    static void set_clock(std::function<std::time_t()> clock);

private:
    int width_ = 0;
    int height_ = 0;
};
