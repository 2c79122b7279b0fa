/*
 * Defines the class record that names the abstract Shape and links it to Object.
 */
#include "shape.h"

namespace plat::test {
const RuntimeClass Shape::classInfo{"Shape", &Object::classInfo, nullptr};
}
