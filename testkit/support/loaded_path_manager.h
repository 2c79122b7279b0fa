// Points the installation root of Qvutility's path manager, where the
// process has loaded it, at a folder of the caller's.
//
// A shared library's initialisers run before those of the program that
// loads it, and one of them may already have asked the path manager for the
// root (QvChart reads its custom formula parameters as it loads). That root
// came from the environment before a test binary or fuzz replay set its own
// TALVOR_HOME: the build's bin folder, where logs and user files would then
// land. The manager is looked up by name, since most of these programs do
// not load Qvutility at all.
#pragma once

#include <dlfcn.h>
#include <filesystem>
#include <string>

// Declared, not defined: the instance function is called through a pointer
// of its own type (a call through another type is undefined, and the
// sanitizer build stops on it).
class CQvPathMgr;

namespace testkit {

inline void pointLoadedPathManagerAt(const std::filesystem::path& root) {
    using Instance = CQvPathMgr& (*)();
    using SetRootPath = void (*)(CQvPathMgr*, const std::string&);
    auto instance = reinterpret_cast<Instance>(::dlsym(RTLD_DEFAULT, "_ZN10CQvPathMgr8InstanceEv"));
    auto setRoot = reinterpret_cast<SetRootPath>(
        ::dlsym(RTLD_DEFAULT, "_ZN10CQvPathMgr11SetRootPathERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"));
    if (instance != nullptr && setRoot != nullptr) setRoot(&instance(), root.string());
}

}  // namespace testkit
