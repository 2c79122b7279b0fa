#include "runtime_class.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "soft_check.h"

namespace plat {
namespace {

// In registration order, so the first of two equal names wins.
struct Registry {
    std::mutex lock;
    std::vector<const RuntimeClass*> classes;
};

Registry& registry() {
    // Never destroyed: libraries unload (and unregister) during exit.
    static Registry* r = new Registry;
    return *r;
}

}  // namespace

const RuntimeClass Object::classInfo{"Object", nullptr, nullptr};

const RuntimeClass& Object::runtimeClass() const { return classInfo; }

bool Object::isKindOf(const RuntimeClass& c) const { return runtimeClass().isDerivedFrom(c); }

RuntimeClass::RuntimeClass(const char* name, const RuntimeClass* base, Factory create)
    : name_(name ? name : ""), base_(base), create_(create) {
    Registry& r = registry();
    std::lock_guard g(r.lock);
    if (std::any_of(r.classes.begin(), r.classes.end(), [&](const RuntimeClass* c) { return std::string_view(c->name_) == name_; })) {
        softFailure("runtime class", "class \"" + std::string(name_) + "\" is registered twice; the first one is created");
    }
    r.classes.push_back(this);
}

RuntimeClass::~RuntimeClass() {
    Registry& r = registry();
    std::lock_guard g(r.lock);
    r.classes.erase(std::remove(r.classes.begin(), r.classes.end(), this), r.classes.end());
}

bool RuntimeClass::isDerivedFrom(const RuntimeClass& other) const {
    // Walks the base chain; classes of different libraries compare by
    // identity of their records, so a base is shared by pointer.
    for (const RuntimeClass* c = this; c; c = c->base_) {
        if (c == &other) return true;
    }
    return false;
}

const RuntimeClass* RuntimeClass::find(std::string_view name) {
    Registry& r = registry();
    std::lock_guard g(r.lock);
    for (const RuntimeClass* c : r.classes)
        if (name == c->name_) return c;
    return nullptr;
}

std::vector<std::string> RuntimeClass::registeredNames() {
    Registry& r = registry();
    std::lock_guard g(r.lock);
    std::vector<std::string> out;
    for (const RuntimeClass* c : r.classes) out.emplace_back(c->name_);
    return out;
}

}  // namespace plat
