#pragma once
// The exports of Feedport beyond the data API (feedgate/api/feedgate_api.h),
// under plain names so that a program can look them up by name.

#include <string>

#include "feedgate/api/feedgate_api.h"

// Slots registered through this library (AttendDataPullRegister and the
// other registrations) run on the pipe's own thread while it holds
// g_criticalsection. A slot must only post: queue the work for the thread
// that owns it (a window's thread) and return. A slot that waits for another
// thread, which may itself be waiting for g_criticalsection, deadlocks both.

extern "C" {
// Connects to the host when it already serves the pipe (it is not started
// here; the first call that finds no pipe starts it). 1 when connected.
FEEDGATE_API int FeedportInit();
// Ends the connection; the next data-API call connects again.
FEEDGATE_API void FeedportFini();
// Starts the host when none serves the pipe or is getting ready, without
// waiting for it, for a program that will soon make its first call and has
// other work before it: the host's own start then runs beside that work.
// 0 when no host could be started (logged), 1 otherwise.
FEEDGATE_API int FeedportStartHost();
// Ends the host FeedportStartHost started when nothing of this process has
// used it since, and waits a while for its end: the launcher's sign-in did
// not succeed, and no host of the launcher may outlive it then.
FEEDGATE_API void FeedportEndUnusedHost();
// The launcher handed the run over to the main program: the host it started
// goes on after it. Until then a host FeedportStartHost (or a later call of
// this process) started ends with the launcher, however the launcher ends.
FEEDGATE_API void FeedportHandOverHost();
}

// UpdateStaticData and UpdateStaticDataEx are also exported under their
// plain names (exports_plain.cpp), with the signatures of the data API:
//   int UpdateStaticData(std::string path, bool reload);
//   int UpdateStaticDataEx(std::string path, bool reload, int form);
using UpdateStaticDataFn = int (*)(std::string, bool);
using UpdateStaticDataExFn = int (*)(std::string, bool, int);
