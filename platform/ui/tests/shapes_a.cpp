// Loaded by the runtime-class tests: one subclass of Shape and one class
// that is not a Shape.
#include "shape.h"

namespace plat::test {

class Circle : public Shape {
public:
    static const RuntimeClass classInfo;
    const RuntimeClass& runtimeClass() const override { return classInfo; }
    std::string describe() const override { return "circle from a"; }
};
const RuntimeClass Circle::classInfo{"Circle", &Shape::classInfo, RuntimeClass::factory<Circle>};

class Teapot : public Object {
public:
    static const RuntimeClass classInfo;
    const RuntimeClass& runtimeClass() const override { return classInfo; }
};
const RuntimeClass Teapot::classInfo{"Teapot", &Object::classInfo, RuntimeClass::factory<Teapot>};

}  // namespace plat::test
