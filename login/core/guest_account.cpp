#include "guest_account.h"

#include <cstdio>
#include <sstream>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <openssl/evp.h>

#include "http_client.h"

namespace login {

std::int64_t guestTicks(std::time_t now) {
    return static_cast<std::int64_t>(now) * 100000000LL + 621355968000000000LL;
}

std::string guestSignature(std::int64_t ticks, const std::string& constant) {
    const std::string text = std::to_string(ticks) + constant;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1) return {};
    std::string hex;
    char two[3];
    for (unsigned i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

std::string guestAccountUrl(const GuestSettings& settings, std::time_t now) {
    const std::int64_t ticks = guestTicks(now);
    return settings.service + "/rest/kmr/registerinterface.aspx?ticks=" + std::to_string(ticks) +
           "&code=" + guestSignature(ticks, settings.signingConstant);
}

bool parseGuestReply(const std::string& body, std::string& user, std::string& password) {
    try {
        std::istringstream in(body);
        boost::property_tree::ptree tree;
        boost::property_tree::read_xml(in, tree);
        const auto error = tree.get_optional<std::int64_t>("result.error");
        if (!error || *error != 0) return false;
        user = tree.get<std::string>("result.username");
        password = tree.get<std::string>("result.password");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}


bool requestGuestAccount(const GuestSettings& settings, std::time_t now, std::string& user,
                         std::string& password) {
    const std::string url = guestAccountUrl(settings, now);
    std::string body;
    HttpDirectGet(url, body);  // the reply alone decides
    return parseGuestReply(body, user, password);
}

}  // namespace login
