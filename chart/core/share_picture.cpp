/*
 * Scales a chart image, gives it a random file name and saves it as a JPEG, returning the path or
 * an empty one on failure. The name is made before the folder, so a missing random source leaves
 * the disk untouched.
 */
#include "share_picture.h"

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "qvutility.h"
#include "ui/image.h"

namespace {

// 128 random bits written as a GUID; empty when no randomness is at hand.
std::string share_NewGuid() {
    try {
        std::random_device device;
        std::uint32_t w[4];
        for (auto& x : w) x = device();
        char text[64];
        std::snprintf(text, sizeof text, "%08X-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X", w[0], w[1] >> 16,
                      w[1] & 0xFFFF, w[2] >> 24, (w[2] >> 16) & 0xFF, (w[2] >> 8) & 0xFF, w[2] & 0xFF, w[3] >> 24,
                      (w[3] >> 16) & 0xFF, (w[3] >> 8) & 0xFF, w[3] & 0xFF);
        return text;
    } catch (...) {
        // random_device may throw when no source is available; the empty text makes the caller
        // give up.
        return {};
    }
}

}  // namespace

std::filesystem::path save_SharePicture(const plat::Image& chart, int width, int height) {
    namespace fs = std::filesystem;
    if (chart.isNull()) return {};
    const plat::Image picture = chart.scaled(width, height, true);
    if (picture.isNull()) return {};
    const std::string guid = share_NewGuid();
    if (guid.empty()) return {};
    const fs::path folder = fs::path(CQvPathMgr::Instance().GetPath(0)) / "Qvtemp";
    std::error_code ec;
    fs::create_directories(folder, ec);
    const fs::path file = folder / (guid + ".jpg");
    // A failed write may leave a partial file, so it is removed; the error code overload keeps
    // that from throwing.
    if (!picture.save(file, "JPG")) {
        fs::remove(file, ec);
        return {};
    }
    return file;
}
