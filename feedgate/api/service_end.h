#pragma once
// The host program's end of the data service: ends the network IO with its
// channel threads and background jobs, and the history saver's thread, so
// that no worker of the data service runs once the host returns from main
// (the process's statics, the proxy reader among them, go after that).
// The managers keep their buffers; call it after SaveHistoryData. Does
// nothing when no call ever started the data service.
//
// Threads: the host's main thread, once no client is served.

__attribute__((visibility("default"))) void StopDataService();
