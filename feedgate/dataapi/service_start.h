#pragma once
// Start-up of the data service behind the exports. There is no
// initialisation export: the first export called on any thread builds the
// process's DataService (unless one is installed already) and starts it.
// Every export calls EnsureDataService first; once started it is two
// atomic loads.
//
// Nothing here runs at load time, so loading the library starts no thread.

namespace feedgate::dataapi {

void EnsureDataService();

}  // namespace feedgate::dataapi
