#pragma once
// Pictures of a whole window's size (a window's kept picture is one) with
// their pages made when they are made: a fresh 1920x1080 picture is some
// two thousand pages of memory, each a page fault on first touch, which on
// a virtual machine costs more than drawing the picture. Pictures from 64 KB
// up have all their pages made in one call; smaller ones are plain. Private
// to platform/ui.
//
// Threads: any.

#include <QImage>
#include <QSize>

namespace plat::detail {

// A picture of `size` and `format` (uninitialised, as QImage's own).
QImage bigImage(const QSize& size, QImage::Format format);

}  // namespace plat::detail
