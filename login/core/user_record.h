#pragma once
// The data service's user record made from the token file: the signed-in
// user (GBK) and the two login cookies. Fields too long for the record are
// cut at a character boundary.

#include <filesystem>

#include "feedgate/api/session_records.h"

// Starts from the user "default"; a token file without a user keeps it.
stUserInfo MakeUserInfo(const std::filesystem::path& tokenFile);
