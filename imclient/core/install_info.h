#pragma once
// What the client reads about its installation.
#include <filesystem>
#include <string>

// The folder of the running program (the install root), with a trailing
// separator.
std::filesystem::path GetModuleFolder();
// The rest of the first line of "sys/login/index.html" under `folder` that
// starts with "currentversion" (surrounding blanks and ':' or '=' removed);
// "0" when the file has no such line, "-1" when there is no file.
std::wstring GetInstalledVersion(const std::filesystem::path& folder = GetModuleFolder());
// Programs here carry no version resource: always empty.
std::wstring GetFileProductVersion(const std::filesystem::path& file);
