#pragma once

#include <memory>

#include "dialogs.h"

class QFileDialog;
class QWidget;

namespace plat::detail {

// The file chooser a user answers: Qt's own dialog set up for `info`, its
// file types named in Chinese and its columns wide enough for their cells.
std::unique_ptr<QFileDialog> makeFileDialog(const FileChooserInfo& info, QWidget* parent);

}  // namespace plat::detail
