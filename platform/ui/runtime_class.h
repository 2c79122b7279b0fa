#pragma once
// Classes created by name, across shared libraries: a saved layout names
// the class of each pane content, and the class is created from that name.
//
// A class that can be created by name derives from plat::Object and
// declares its class record:
//
//   class KContent : public QvContent {
//   public:
//       static const plat::RuntimeClass classInfo;
//       const plat::RuntimeClass& runtimeClass() const override { return classInfo; }
//   };
//   const plat::RuntimeClass KContent::classInfo{"KContent", &QvContent::classInfo,
//                                                plat::RuntimeClass::factory<KContent>};
//
// The record registers itself when its library is loaded (static
// initialisation) and leaves the registry when the library is unloaded.
// `createByName<Base>(name)` creates only classes that derive from Base.
//
// Threads: registration happens while libraries load; lookups may come
// from any thread (the registry is locked).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class RuntimeClass;

class Object {
public:
    virtual ~Object() = default;
    static const RuntimeClass classInfo;
    virtual const RuntimeClass& runtimeClass() const;
    bool isKindOf(const RuntimeClass& c) const;
};

class RuntimeClass {
public:
    using Factory = Object* (*)();
    template <class T>
    static Object* factory() {
        return new T;
    }

    // `base` is null only for plat::Object; `create` is null for an
    // abstract class.
    RuntimeClass(const char* name, const RuntimeClass* base, Factory create);
    ~RuntimeClass();
    RuntimeClass(const RuntimeClass&) = delete;
    RuntimeClass& operator=(const RuntimeClass&) = delete;

    const char* name() const { return name_; }
    const RuntimeClass* base() const { return base_; }
    bool isDerivedFrom(const RuntimeClass& other) const;  // true for itself
    // A new object, or null for an abstract class. The caller owns it.
    Object* createObject() const { return create_ ? create_() : nullptr; }

    // The class registered under `name` (the first one when two libraries
    // register the same name); null when none.
    static const RuntimeClass* find(std::string_view name);
    static std::vector<std::string> registeredNames();

private:
    const char* name_;
    const RuntimeClass* base_;
    Factory create_;
};

// A new object of the class named `name` when that class is registered,
// is not abstract and derives from T; null otherwise.
template <class T>
std::unique_ptr<T> createByName(std::string_view name) {
    const RuntimeClass* rc = RuntimeClass::find(name);
    if (!rc || !rc->isDerivedFrom(T::classInfo)) return nullptr;
    std::unique_ptr<Object> obj(rc->createObject());
    T* typed = dynamic_cast<T*>(obj.get());
    if (!typed) return nullptr;
    obj.release();
    return std::unique_ptr<T>(typed);
}

}  // namespace plat
