/*
 * Reads a file into memory; `bytes` stays untouched when the file cannot be opened.
 */
#include "atomic_write.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace login {

bool readWholeFile(const std::filesystem::path& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream out;
    // An empty file only sets the failbit of `out`, so the result is an empty string and true.
    out << in.rdbuf();
    bytes = out.str();
    return true;
}

}  // namespace login
