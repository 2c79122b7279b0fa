/*
 * Walks a zip archive member by member and streams each one through a 16 KB buffer into a single
 * flat folder. A failure stops the walk and makes the result false, but files written before it
 * stay in place. A separate helper creates a fresh temporary folder that can serve as a target.
 */
#include "feedgate/store/zip_extract.h"

#include <filesystem>
#include <fstream>
#include <stdlib.h>
#include <vector>

#include <minizip/unzip.h>

namespace fgstore {

namespace {

// The member's own file name, or empty when it names a folder or could
// leave the target folder.
std::string safeName(const std::string& member) {
    std::string name = member;
    // Backslashes count as separators too, so "a\b.txt" becomes "b.txt".
    for (char& c : name)
        if (c == '\\') c = '/';
    if (!name.empty() && name.back() == '/') return {};
    const auto slash = name.rfind('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    if (name.empty() || name == "." || name == "..") return {};
    return name;
}

}  // namespace

bool extractZip(const std::string& archive, const std::string& folder) {
    unzFile zip = unzOpen64(archive.c_str());
    if (!zip) return false;
    bool ok = true;
    int rc = unzGoToFirstFile(zip);
    std::vector<char> buffer(16384);
    while (ok && rc == UNZ_OK) {
        unz_file_info64 info;
        char name[1024];
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
            ok = false;
            break;
        }
        const std::string file = safeName(name);
        // A member without a usable name is passed over and is not an error.
        if (!file.empty()) {
            if (unzOpenCurrentFile(zip) != UNZ_OK) {
                ok = false;
                break;
            }
            std::ofstream out(folder + "/" + file, std::ios::binary | std::ios::trunc);
            int n = 0;
            while (out && (n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0)
                out.write(buffer.data(), n);
            // If the output file did not open, the loop never ran and n is still 0, so the stream
            // has to be tested as well.
            if (n < 0 || !out) ok = false;
            if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;  // also reports a CRC mismatch
        }
        rc = unzGoToNextFile(zip);
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE && rc != UNZ_OK) ok = false;
    unzClose(zip);
    return ok;
}

std::string makePrivateFolder(const std::string& prefix) {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / (prefix + "XXXXXX")).string();
    if (ec) return {};
    // mkdtemp writes the final name into its argument, so it needs a writable, zero-terminated
    // copy.
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    if (!mkdtemp(text.data())) return {};
    return text.data();
}

}  // namespace fgstore
