/*
 * Turns a NativeTheme into the look of the Qt controls by three routes: the Fusion style, a
 * palette, and a style sheet for menus, scroll bars and tool tips. applyNativeTheme stores the
 * theme first and then sets style, palette and sheet in that order. The stored copy is what
 * currentNativeTheme returns.
 */
#include "native_theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QToolTip>

#include "ui/qt_convert.h"

namespace plat {
namespace {

NativeTheme g_current;

// Gives the #rrggbb form style sheets read, without alpha: rgb(24, 28, 35) becomes #181c23.
QString hex(Color c) { return qt::color(c).name(QColor::HexRgb); }

// Sets each role for all states at once, so the disabled colours have to follow; set earlier, they
// would be overwritten.
QPalette paletteOf(const NativeTheme& t) {
    QPalette p;
    auto set = [&](QPalette::ColorRole role, Color c) { p.setColor(QPalette::All, role, qt::color(c)); };
    set(QPalette::Window, t.window);
    set(QPalette::WindowText, t.text);
    set(QPalette::Base, t.base);
    set(QPalette::AlternateBase, t.alternateBase);
    set(QPalette::Text, t.text);
    set(QPalette::Button, t.button);
    set(QPalette::ButtonText, t.buttonText);
    set(QPalette::Highlight, t.highlight);
    set(QPalette::HighlightedText, t.highlightedText);
    set(QPalette::ToolTipBase, t.tooltipBase);
    set(QPalette::ToolTipText, t.tooltipText);
    set(QPalette::PlaceholderText, t.disabledText);
    set(QPalette::BrightText, t.highlightedText);
    set(QPalette::Light, t.border);
    set(QPalette::Midlight, t.button);
    set(QPalette::Mid, t.border);
    set(QPalette::Dark, t.base);
    set(QPalette::Shadow, rgb(0, 0, 0));
    set(QPalette::Link, t.accent);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, qt::color(t.disabledText));
    return p;
}

// Menus and scroll bars need more than the palette for a flat dark look
// that matches the skinned windows.
QString styleSheetOf(const NativeTheme& t) {
    // The first arg call fills %1 to %9 and the second fills what is left, %10 and %11. Arguments
    // match by position, so a new marker in the middle shifts those after it; a repeated one such
    // as %3 is filled everywhere.
    return QString(
               "QMenu { background: %1; color: %2; border: 1px solid %3; padding: 3px 0px; }"
               "QMenu::item { padding: 4px 24px 4px 22px; background: transparent; }"
               "QMenu::item:selected { background: %4; color: %5; }"
               "QMenu::item:disabled { color: %6; }"
               "QMenu::separator { height: 1px; background: %3; margin: 3px 6px; }"
               "QScrollBar:vertical { background: %7; width: 14px; margin: 0; border: none; }"
               "QScrollBar:horizontal { background: %7; height: 14px; margin: 0; border: none; }"
               "QScrollBar::handle:vertical { background: %8; min-height: 20px; margin: 1px 2px; border-radius: 4px; }"
               "QScrollBar::handle:horizontal { background: %8; min-width: 20px; margin: 2px 1px; border-radius: 4px; }"
               "QScrollBar::handle:hover { background: %9; }"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }"
               "QScrollBar::add-page, QScrollBar::sub-page { background: none; }"
               "QToolTip { background: %10; color: %11; border: 1px solid %3; padding: 2px; }")
        .arg(hex(t.window), hex(t.text), hex(t.border), hex(t.highlight), hex(t.highlightedText), hex(t.disabledText),
             hex(t.scrollTrack), hex(t.scrollThumb), hex(t.scrollThumbHover))
        .arg(hex(t.tooltipBase), hex(t.tooltipText));
}

}  // namespace

void applyNativeTheme(const NativeTheme& theme) {
    // Stored even when there is no QApplication yet; in that case nothing is drawn with it until
    // this is called again.
    g_current = theme;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;
    // Fusion draws every control from the palette; the platform's own style
    // may ignore it.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
    // Follows the style change, because a new style can bring its own standard palette.
    const QPalette palette = paletteOf(theme);
    QApplication::setPalette(palette);
    // Tool tips keep a palette of their own, which the application's does not replace.
    QToolTip::setPalette(palette);
    // Replaces the whole application sheet, so rules set elsewhere through the same call are lost.
    app->setStyleSheet(styleSheetOf(theme));
}

NativeTheme currentNativeTheme() { return g_current; }

}  // namespace plat
