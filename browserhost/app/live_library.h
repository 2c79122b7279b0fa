#pragma once
// The live-room resource library (libQvIMLive.so beside the program): loaded
// at start-up, released when the main window closes; serves the room pages
// to every browser of the process in place of the network.
//
// Threads: load and free on the UI thread; lookups from engine threads,
// under the holder's lock.

#include <filesystem>
#include <mutex>
#include <string>

#include "system/system.h"

namespace browserhost {

class LiveLibrary {
public:
    ~LiveLibrary();
    // 0 when loaded from `folder`, -1 otherwise.
    int LoadLiveLibrary(const std::filesystem::path& folder);
    void FreeLiveLibrary();
    // The bytes of an "IMLIVE" resource; false without the library or such
    // a non-empty resource.
    bool FindLiveResource(int id, std::string& bytes);
    // Whether the loaded library exports its resource lookup.
    bool HasLookup();
    // Serves room pages to the browsers of this process.
    void serveRoomPages();

private:
    std::mutex lock_;
    plat::sys::Library library_;
};

}  // namespace browserhost
