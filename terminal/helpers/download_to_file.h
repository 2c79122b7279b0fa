#pragma once
// One blocking HTTP download into a local file, which then carries the
// server's modification time. The auto share fetches its lists with it on
// its timer thread.
//
// Results: 0 status 200; 1 the transfer failed (or a name was refused);
// 6 status 304; 7 any other status.
//
// Threads: any; nothing is shared between calls.

#include <string>

// The transfer goes through the HTTP helpers of the data service, so the
// proxy and name servers in force are the system's own: the proxy fields and
// `nameServers` are accepted for callers' sake and not used. URLs longer than
// 511 bytes and file names longer than 255 are refused (1) before anything
// is touched. The whole transfer is limited to two minutes.
__attribute__((visibility("default"))) int DownloadToFile(const std::string& url, const std::string& proxyHost, const std::string& proxyUser,
                   const std::string& proxyPassword, const std::string& localFile, const std::string& nameServers);
