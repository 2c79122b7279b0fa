#pragma once
// Pictures of a whole window's size (a window's kept picture is one) with
// their pages made when they are made: a fresh 1920x1080 picture is some
// two thousand pages of memory, each a page fault on first touch, which on
// a virtual machine costs more than drawing the picture. Pictures from 64 KB
// up have all their pages made in one call (those a thread touched ahead
// are kept as they are); smaller ones are plain. Private to platform/ui.
//
// Threads: any.

#include <QImage>
#include <QSize>

namespace plat::detail {

// A picture of `size` and `format` (uninitialised, as QImage's own).
QImage bigImage(const QSize& size, QImage::Format format);

// Makes the pages of a big picture made by someone else (the window
// system's backing store, which a window's picture is copied onto) the
// first time it is met: one call instead of a fault at each first touch.
// Pictures below 64 KB and ones met before are left as they are.
void makePagesOnce(const QImage& picture);

}  // namespace plat::detail
