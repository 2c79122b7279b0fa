// The installation's theme for the span of one test, loaded as the terminal
// has it (sys/theme.ini of the install root) so that windows and pictures
// show the dark theme, not the fallback colours. The theme table and the
// native controls' palette belong to the process: the object gives both back
// as they were when it goes, so tests in any order see what they set up
// themselves. Header-only; the test links QvutilityUi.
#pragma once

#include <filesystem>

#include "theme.h"
#include "ui/native_theme.h"

namespace testkit {

class InstalledTheme {
public:
    // `file`: the theme file; by default the one of the current install root.
    explicit InstalledTheme(const std::filesystem::path& file = qvtheme::installedThemeFile())
        : native_(plat::currentNativeTheme()), loaded_(qvtheme::load(file)) {}
    ~InstalledTheme() {
        qvtheme::unload();
        plat::applyNativeTheme(native_);
    }
    InstalledTheme(const InstalledTheme&) = delete;
    InstalledTheme& operator=(const InstalledTheme&) = delete;

    // False when the file was missing.
    bool loaded() const { return loaded_; }

private:
    plat::NativeTheme native_;
    bool loaded_;
};

}  // namespace testkit
