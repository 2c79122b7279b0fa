#pragma once
// The sign-in cookies of the client's web requests: read from the token
// file the launcher leaves beside the program (embedded use), or asked from
// the passport web server with the account's name and password (the
// stand-alone client). Neither the password nor the cookies are logged.
//
// Threads: UI thread only; the login reply is delivered there.
#include <filesystem>
#include <functional>
#include <string>

// The cookie line of a token file ("snapcookie" and "autologincookie"
// children of its root) into the cookie manager: emptied first; 0 when a
// name is empty or the file is no XML document, else 1 (also when a
// cookie was missing and the line stayed empty).
int LoadCookiesFromTokenFile(const std::filesystem::path& folder, const std::wstring& fileName);

// The passport login address for the option "PassportServer": https, or
// http only for a server on this machine. Empty without the option.
std::string PassportLoginAddress();

// (text, value): "Succeed" and 1 with the cookies taken, or the refusing
// reply and 0. Not called when the request failed.
using PassportLoginResult = std::function<void(const std::wstring& text, int value)>;
// Empties the cookie line; with a name and a password asks the passport
// server (name, password and "im" 1 posted as a form, no redirect
// followed) and, unless the reply begins with "-1", takes the cookies
// "LoginStateCookie" and "SnapCookie" of the reply into the line.
void StartPassportLogin(const std::wstring& user, const std::wstring& password, PassportLoginResult done);
