// Loaded by the runtime-class tests: another subclass of Shape.
#include "shape.h"

namespace plat::test {

class Square : public Shape {
public:
    static const RuntimeClass classInfo;
    const RuntimeClass& runtimeClass() const override { return classInfo; }
    std::string describe() const override { return "square from b"; }
};
const RuntimeClass Square::classInfo{"Square", &Shape::classInfo, RuntimeClass::factory<Square>};

}  // namespace plat::test
