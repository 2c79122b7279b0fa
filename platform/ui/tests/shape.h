#pragma once
// The base class shared by the test libraries of the runtime-class tests.
#include <string>

#include "ui/runtime_class.h"

namespace plat::test {

class Shape : public Object {
public:
    static const RuntimeClass classInfo;
    const RuntimeClass& runtimeClass() const override { return classInfo; }
    virtual std::string describe() const = 0;
};

}  // namespace plat::test
