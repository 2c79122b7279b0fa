#pragma once
// A COM-style class registry by program id, in place of the system
// registry's CLSID and ProgID keys: installing a control (what regsvr32
// does) records its program id, class id, library and runtime class name in
// a per-user file; a host then creates the control by program id, which
// loads the library (kept loaded for the rest of the process) and creates
// the runtime class (see runtime_class.h).
//
// The file lives in the user's configuration folder
// ($XDG_CONFIG_HOME/talvor/com-classes.txt) and is replaced whole on every
// change.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime_class.h"

namespace plat::com {

struct Registration {
    std::string progId;     // "QvDynamicGifCtrl.GifCtrl.1"
    std::string clsid;      // "{...}"
    std::filesystem::path library;
    std::string className;  // the runtime class to create
};

std::filesystem::path registryFile();
bool registerServer(const Registration& r);  // replaces one with the same program id
bool unregisterServer(const std::string& progId);
std::optional<Registration> lookup(const std::string& progIdOrClsid);
std::vector<Registration> all();

// Loads the registered library and creates its class when it derives from T.
template <class T>
std::unique_ptr<T> createInstance(const std::string& progIdOrClsid);

// Non-template part of createInstance: the class record, or null when the
// id is unknown or the library cannot be loaded.
const RuntimeClass* loadClass(const std::string& progIdOrClsid);

template <class T>
std::unique_ptr<T> createInstance(const std::string& id) {
    const RuntimeClass* rc = loadClass(id);
    if (!rc) return nullptr;
    return createByName<T>(rc->name());
}

}  // namespace plat::com
