#pragma once
// Each client of the host holds a descriptor: the host takes every one the
// system allows, so that the open-file limit is reached as late as it can be.

namespace feedhost {

// Raises the soft open-file limit to the hard limit; logs when it cannot.
void raiseOpenFileLimit();

}  // namespace feedhost
