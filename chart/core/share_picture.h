#pragma once
// The picture of a chart that is shared or saved: scaled to the sharing
// size and written as a JPEG under the installation's temporary folder
// ("Qvtemp/<GUID>.jpg"). The caller removes the file when done.
//
// Threads: UI thread (the picture comes from the chart's paint).

#include <filesystem>

namespace plat {
class Image;
}

// The saved file; empty when the picture is empty or could not be written
// (nothing is left behind then).
std::filesystem::path save_SharePicture(const plat::Image& chart, int width, int height);
