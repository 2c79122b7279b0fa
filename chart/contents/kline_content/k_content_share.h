#pragma once
// What the K-line content's two picture operations share (the screenshot of
// k_content_share.cpp and the automatic signal share of
// k_content_share_upload.cpp): the temporary picture, the escaping and the
// indicator web service's addresses. Internal to the K-line content.

#include <filesystem>
#include <string>

#include "ui/image.h"

namespace kshare {

// The picture size of every shared or saved chart.
inline constexpr int kPictureWidth = 545;
inline constexpr int kPictureHeight = 396;

// A fresh "Qvtemp/<GUID>.jpg" under the install root holding the picture
// resampled to the share size; empty when no file could be written (no
// randomness for a GUID, an invalid picture, a failed save).
std::filesystem::path save_TemporaryPicture(const plat::Image& chart);
// The ending decides the format: ".jpg" or ".jpeg", in any case.
bool is_JpegPath(const std::filesystem::path& path);
// GBK bytes of the text percent-encoded as a URI component.
std::string escape(const std::wstring& text);
// The base address of the indicator web service (a setting).
std::string service_Address();
// The signing word the automatic share appends to the formula name; a
// setting of sys/talvor.ini ([share] sign_word) with this default.
inline constexpr const char* kDefaultSignWord = "TalvorZBY";
std::string sign_Word();
// The uploaded picture's address as the service takes it: without its
// first two characters.
std::string upload_Path(const std::string& uploaded);

}  // namespace kshare
