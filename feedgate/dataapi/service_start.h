#pragma once
// Start-up of the data service behind the exports. There is no
// initialisation export: the first export called on any thread builds the
// network IO manager (which wires every data manager to the network) and
// installs the exports that the store calls back into. Every export calls
// EnsureDataService first; after the first call it is one atomic load.
//
// Nothing here runs at load time, so loading the library starts no thread.

namespace feedgate::dataapi {

void EnsureDataService();

}  // namespace feedgate::dataapi
