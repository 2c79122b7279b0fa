#pragma once
// Private to platform/ui.
#include <optional>

#include <QCursor>

#include "cursor.h"

namespace plat::detail {
Qt::CursorShape cursorShapeOf(int idc);
}

// A standard cursor is made only when used, so that a Cursor (and a Window
// holding one) may exist before the application object.
struct plat::Cursor::Impl {
    std::optional<QCursor> loaded;
    int standardId = 0;
    bool null = false;
    QCursor qcursor() const { return loaded ? *loaded : QCursor(detail::cursorShapeOf(standardId)); }
};
