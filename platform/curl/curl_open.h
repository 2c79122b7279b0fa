#pragma once
// Opening libcurl ahead of a program's first web request, on a thread of
// the caller's choice: a program whose start waits for a request (the
// launcher's update check) has libcurl and its libraries mapped and bound
// meanwhile. The first call waits for an opening under way.

extern "C" void talvor_curl_open(void);
