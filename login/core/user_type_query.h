#pragma once
// The user-type query after an own-account login: the indicator web
// service's answer for the account becomes `from.txt`, whatever its HTTP
// status; a failed transfer leaves the old file.

#include <string>

#include "token_files.h"

// `service` is the indicator web service's address (a setting of the
// launcher); `escapedAccount` the account as the login request escaped it.
// True when from.txt was replaced.
bool QueryUserType(const std::string& service, const std::string& escapedAccount,
                   login::TokenFiles& files);
