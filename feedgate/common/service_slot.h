#pragma once
// Where the data service's objects are found. One DataService
// (feedgate/netio/data_service.h) owns the managers and their neighbour
// services for its lifetime and installs each here; a class's Instance()
// returns the installed object. Reaching for one while no data service
// owns it is a fault of the caller: it is reported and the process ends,
// rather than building a stray object that outlives its neighbours.
//
// Thread safety: install and get may run on any thread; the owner installs
// before any thread of the service runs and removes after all have ended.

#include <atomic>
#include <typeinfo>

namespace feedgate {

[[noreturn]] void MissingServiceObject(const char* type_name);

template <class T>
class ServiceSlot {
public:
    static T& Get() {
        T* object = slot().load(std::memory_order_acquire);
        if (!object) MissingServiceObject(typeid(T).name());
        return *object;
    }
    static T* Find() { return slot().load(std::memory_order_acquire); }
    static void Install(T* object) { slot().store(object, std::memory_order_release); }

private:
    static std::atomic<T*>& slot() {
        static std::atomic<T*> object{nullptr};
        return object;
    }
};

// An object owned by the data service and installed in its slot for its
// whole life: built and installed on construction; on destruction first
// destroyed, then removed, so that its own destructor may still reach it.
template <class T>
class OwnedServiceObject {
public:
    template <class... Args>
    explicit OwnedServiceObject(Args&&... args) : _object(new T(static_cast<Args&&>(args)...)) {
        ServiceSlot<T>::Install(_object);
    }
    ~OwnedServiceObject() {
        delete _object;
        ServiceSlot<T>::Install(nullptr);
    }
    OwnedServiceObject(const OwnedServiceObject&) = delete;
    OwnedServiceObject& operator=(const OwnedServiceObject&) = delete;
    T& operator*() const { return *_object; }
    T* operator->() const { return _object; }

private:
    T* _object;
};

}  // namespace feedgate
