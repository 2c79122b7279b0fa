#pragma once
// The guest account of the login dialog: a signed request to the
// membership service, whose reply names a fresh account and password.

#include <cstdint>
#include <ctime>
#include <string>

namespace login {

// Deployment values of the membership service; hosts and tests set them.
struct GuestSettings {
    std::string service;                         // address, no closing "/"
    std::string signingConstant = "Qv@Kmr#2011!";  // 12 printable characters
};

// The request time stamp: seconds since 1970 times 100000000 plus the
// offset the service expects.
std::int64_t guestTicks(std::time_t now);
// MD5 of the decimal ticks followed by the constant, lower-case hex.
std::string guestSignature(std::int64_t ticks, const std::string& constant);
std::string guestAccountUrl(const GuestSettings& settings, std::time_t now);

// Reads "result.error" 0, "result.username" and "result.password" (GBK);
// false for any other reply.
bool parseGuestReply(const std::string& body, std::string& user, std::string& password);

// Fetches and reads a guest account; false when none was given.
bool requestGuestAccount(const GuestSettings& settings, std::time_t now, std::string& user,
                         std::string& password);

}  // namespace login
