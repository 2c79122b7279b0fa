#pragma once
// Downloading a document into a cache file without ever leaving a broken
// file under the cache name: the body goes into a temporary file beside it,
// which replaces the cache file only when the whole transfer succeeded with
// status 200. The transfer is the data service's GET (proxy from the proxy
// reader, TLS peers verified, not verbose).
//
// Threads: any; two downloads of the same file at once are not coordinated
// (the last rename wins, each with a whole document).

#include <string>

// 0 success, 1 a status other than 200, 2 the transfer failed or the file
// could not be written. On failure the cache file, if any, is unchanged.
int download_CacheFile(const std::string& url, const std::string& file, int timeout_ms);

// Whether `name` can stand as one plain file name in a cache folder: not
// empty, not "." or "..", no path separator, no control character.
bool is_PlainFileName(const std::string& name);
