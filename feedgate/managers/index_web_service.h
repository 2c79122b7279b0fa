#pragma once
// Where the indicator manager finds its web service and its user.

#include <string>

namespace fgindex {

// The first string-table value of "IndexWebServiceURL" without a closing
// "/"; empty when the table has none.
std::string IndexServiceUrl();

// The static data manager's user name percent-encoded for a query; empty
// when no user is signed in or the user is "default" (no request is made).
std::string EncodedServiceUser();

}  // namespace fgindex
