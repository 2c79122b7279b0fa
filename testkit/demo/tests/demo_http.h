#pragma once
// A plain GET against the demo world's web host, for its tests.

#include <string>

#include "testkit/support/http_fetch.h"

using DemoReply = testkit::HttpFetched;

inline DemoReply demoGet(const std::string& url) { return testkit::httpFetch(url); }
