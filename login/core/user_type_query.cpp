/*
 * Builds the query address by plain concatenation, so the account must arrive escaped, and stores
 * the body after a successful transfer.
 */
#include "user_type_query.h"

#include "http_client.h"

bool QueryUserType(const std::string& service, const std::string& escapedAccount,
                   login::TokenFiles& files) {
    const std::string url =
        service + "/kmrinner/kmrif/Get_KMRUserTypeName?username=" + escapedAccount;
    std::string body;
    return HttpDirectGet(url, body) && files.WriteUserType(body);
}
