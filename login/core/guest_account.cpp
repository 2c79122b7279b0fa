/*
 * Builds a signed address from the current time, fetches it and reads an account and password out
 * of the XML reply. requestGuestAccount runs the steps in order, with guestServiceAllowed first so
 * that nothing is sent to a refused address. No state is kept between calls.
 */
#include "guest_account.h"

#include <cstdio>
#include <sstream>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "http_client.h"
#include "text/digest.h"
#include "text/property_tree_xml.h"

namespace login {

std::int64_t guestTicks(std::time_t now) {
    // For now = 1 the result is 621355968100000000. The cast comes before the multiplication so
    // that it is done in 64 bits.
    return static_cast<std::int64_t>(now) * 100000000LL + 621355968000000000LL;
}

std::string guestSignature(std::int64_t ticks, const std::string& constant) {
    return plat::text::md5Hex(std::to_string(ticks) + constant);
}

std::string guestAccountUrl(const GuestSettings& settings, std::time_t now) {
    // Taken once, because the address and the signature must carry the same ticks.
    const std::int64_t ticks = guestTicks(now);
    return settings.service + "/rest/kmr/registerinterface.aspx?ticks=" + std::to_string(ticks) +
           "&code=" + guestSignature(ticks, settings.signingConstant);
}

bool parseGuestReply(const std::string& body, std::string& user, std::string& password) {
    try {
        boost::property_tree::ptree tree;
        plat::xml::readPropertyTree(body, tree, "guest registration answer");
        const auto error = tree.get_optional<std::int64_t>("result.error");
        // A missing or non-numeric error field counts as a failure; only an explicit 0 goes on.
        if (!error || *error != 0) return false;
        user = tree.get<std::string>("result.username");
        password = tree.get<std::string>("result.password");
        return true;
    } catch (const std::exception&) {
        // A missing name or password throws and ends here, so the outputs mean something only on
        // true.
        return false;
    }
}


bool guestServiceAllowed(const GuestSettings& settings, bool allowPlainHttp) {
    return settings.service.rfind("https://", 0) == 0 ||
           (allowPlainHttp && settings.service.rfind("http://", 0) == 0);
}

bool requestGuestAccount(const GuestSettings& settings, std::time_t now, std::string& user,
                         std::string& password, bool allowPlainHttp, const std::atomic<bool>* cancel) {
    if (!guestServiceAllowed(settings, allowPlainHttp)) return false;
    const std::string url = guestAccountUrl(settings, now);
    std::string body;
    HttpDirectGet(url, body, cancel);  // the reply alone decides
    return parseGuestReply(body, user, password);
}

}  // namespace login
