// Shared libraries loaded at run time.

#include <dlfcn.h>

#include "system/system.h"

namespace plat::sys {

Library::~Library() {
    unload();
}

// The source's handle is cleared so that its destructor does not close the library now owned here.
Library::Library(Library&& other) noexcept : handle_(other.handle_), error_(std::move(other.error_)) {
    other.handle_ = nullptr;
}

Library& Library::operator=(Library&& other) noexcept {
    if (this != &other) {
        unload();
        handle_ = other.handle_;
        error_ = std::move(other.error_);
        other.handle_ = nullptr;
    }
    return *this;
}

// The old library is let go first, so a failed load leaves none loaded and the reason in `error_`.
// With `atLoad`, unresolved functions make the load itself fail; otherwise they are looked up at
// their first call.
bool Library::load(const std::filesystem::path& file, Binding binding) {
    unload();
    error_.clear();
    handle_ = ::dlopen(file.c_str(), (binding == Binding::atLoad ? RTLD_NOW : RTLD_LAZY) | RTLD_LOCAL);
    if (handle_ == nullptr) {
        // Read once into a variable, since dlerror clears the message it returns.
        const char* why = ::dlerror();
        error_ = why != nullptr ? why : "cannot load " + file.string();
    }
    return handle_ != nullptr;
}

void Library::unload() {
    if (handle_ != nullptr) ::dlclose(handle_);
    handle_ = nullptr;
}

void* Library::symbol(const char* name) const {
    if (handle_ == nullptr || name == nullptr) return nullptr;
    return ::dlsym(handle_, name);
}

}  // namespace plat::sys
