#pragma once
// The guest account of the login dialog: a signed request to the
// membership service, whose reply names a fresh account and password.

#include <atomic>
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

// Whether the service may be asked: the reply carries a password, so only
// over https, or plain http when the deployment allows it (the local demo's
// AllowPlainHttpLogin).
bool guestServiceAllowed(const GuestSettings& settings, bool allowPlainHttp);

// Fetches and reads a guest account; false when none was given or the
// service may not be asked. Raising `*cancel` ends the request soon.
bool requestGuestAccount(const GuestSettings& settings, std::time_t now, std::string& user,
                         std::string& password, bool allowPlainHttp,
                         const std::atomic<bool>* cancel = nullptr);

inline constexpr const wchar_t kGuestPlainHttpText[] = L"游客账号地址不是安全连接(https), 未获取游客账号";
inline constexpr const wchar_t kGuestFailedText[] = L"获取游客账号失败, 请稍后再试";

}  // namespace login
