#pragma once
// What the verification-code image is made of. One process-wide record,
// filled by the login dialog before every use.

#include <string>

struct CaptchaSettings {
    int width = 0;   // image width in the file header (72)
    int height = 0;  // image height in the file header (24)
    std::string font_face = "\xCB\xCE\xCC\xE5";  // GBK "宋体"
    int font_height = 14;
    std::string character_set;  // GBK
    int cell_size = 0;
    int origin_x = 0;
    int origin_y = 0;
    int speck_count = 100;
    int stroke_count = 10;
    unsigned char specks_on = 0;
    unsigned char wavy_line_on = 0;
    unsigned char blur_on = 0;
    unsigned char strokes_on = 0;
};

// The process-wide record, with the start values above.
CaptchaSettings& captchaSettings();

// The values the login dialog uses: 72 x 24, font height 16, digits, cell
// 16, origin (12, 1), 5 specks and 3 strokes, blurred, no wavy line.
CaptchaSettings loginCaptchaSettings();
