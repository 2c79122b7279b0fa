#pragma once
// Results of the data API are never empty pointers: a manager that answers
// with none (a failed allocation, an early exit) gives the caller a
// default record or an empty vector instead.

#include <memory>
#include <utility>

namespace feedgate::dataapi {

template <class T>
std::shared_ptr<T> NeverNull(std::shared_ptr<T> result) {
    return result ? std::move(result) : std::make_shared<T>();
}

}  // namespace feedgate::dataapi
