#pragma once
// The host's pipe: a Pipelink server whose clients are served by a Host.

#include <memory>
#include <string>

#include "data_service.h"
#include "host.h"

namespace feedhost {

// The name of the data pipe, as the client names it.
extern const wchar_t* const kPipeName;

class PipeHost {
public:
    explicit PipeHost(DataService& service, HostOptions options = {});
    ~PipeHost();

    // False when the pipe cannot be served, for instance because another
    // host of this user serves it already.
    bool start(const std::wstring& pipeName);
    // Stops serving: every client is disconnected, its registrations ended
    // and its references given back. Nothing reaches the data service
    // afterwards.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace feedhost
