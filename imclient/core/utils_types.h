#pragma once
// The IM windows' names for the standard value holders: a counted pointer
// (std::shared_ptr counts atomically and deletes through the deleter of
// the type it was made with), a type-erased value that copies its value
// and tells its type, and a lazily made process-wide instance.
#include <any>
#include <memory>

namespace utils {

template <class T>
using shared_ptr = std::shared_ptr<T>;

using CAny = std::any;

// T's one instance, made at the first call (thread-safe), gone at exit.
template <class T>
class CSingletonCreateT {
public:
    static T& Instance() {
        static T instance;
        return instance;
    }
};

}  // namespace utils
