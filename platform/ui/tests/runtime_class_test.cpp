/*
 * Loads test libraries and checks that objects can be made from names alone, first through the
 * runtime-class registry, then through program ids kept by the COM registry. Both routes hand back
 * a Shape, so the tests call the library's code only through that base class. A library has to
 * stay loaded while objects made from it are alive, and the COM entries go to a config folder of
 * the test's own.
 */
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include <gtest/gtest.h>

#include "shape.h"
#include "system/system.h"
#include "ui/com_registry.h"

namespace plat {
namespace {

namespace fs = std::filesystem;
using test::Shape;

fs::path binFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

TEST(RuntimeClassTest, ClassesOfTwoLibrariesAreCreatedByNameOnlyUnderTheirBase) {
    sys::Library a(binFolder() / "libplat_ui_test_shapes_a.so");
    sys::Library b(binFolder() / "libplat_ui_test_shapes_b.so");
    ASSERT_TRUE(a.loaded()) << a.error();
    ASSERT_TRUE(b.loaded()) << b.error();

    // Declared after the libraries, so these objects are destroyed before them.
    auto circle = createByName<Shape>("Circle");
    auto square = createByName<Shape>("Square");
    ASSERT_TRUE(circle);
    ASSERT_TRUE(square);
    EXPECT_EQ(circle->describe(), "circle from a");
    EXPECT_EQ(square->describe(), "square from b");
    EXPECT_STREQ(square->runtimeClass().name(), "Square");
    EXPECT_TRUE(square->isKindOf(Shape::classInfo));

    // Each name is asked for under two bases: Teapot gives null as a Shape but an object as an
    // Object.
    struct Case {
        const char* name;
        bool asShape;
        bool asObject;
    };
    const Case cases[] = {
        {"Teapot", false, true},   // registered, but not a Shape
        {"Shape", false, false},   // abstract
        {"Hexagon", false, false}, // unknown
        {"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(createByName<Shape>(c.name) != nullptr, c.asShape);
        EXPECT_EQ(createByName<Object>(c.name) != nullptr, c.asObject);
    }

    // The square's code lives in b, so the object has to go before b is unloaded.
    square.reset();
    b.unload();
    EXPECT_EQ(RuntimeClass::find("Square"), nullptr) << "an unloaded library's classes leave the registry";
    EXPECT_NE(RuntimeClass::find("Circle"), nullptr);
}

TEST(ComRegistryTest, CreatesByProgramIdAfterRegistration) {
    // The process id keeps runs side by side apart; the count of one entry below relies on this
    // folder starting without any.
    const fs::path config = fs::temp_directory_path() / ("plat_ui_com_" + std::to_string(::getpid()));
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const com::Registration reg{"Plat.TestCircle.1", "{0F00D000-0000-0000-0000-000000000001}",
                                binFolder() / "libplat_ui_test_shapes_a.so", "Circle"};
    ASSERT_TRUE(com::registerServer(reg));
    EXPECT_TRUE(com::registerServer(reg)) << "registering again replaces";
    EXPECT_EQ(com::all().size(), 1u);

    auto byProgId = com::createInstance<Shape>("Plat.TestCircle.1");
    ASSERT_TRUE(byProgId);
    EXPECT_EQ(byProgId->describe(), "circle from a");
    // The class id finds the same entry as the program id.
    EXPECT_TRUE(com::createInstance<Shape>(reg.clsid));
    EXPECT_FALSE(com::createInstance<Shape>("Plat.Unknown"));
    EXPECT_FALSE(com::registerServer({"bad\tid", "", "x.so", "X"}));

    EXPECT_TRUE(com::unregisterServer("Plat.TestCircle.1"));
    EXPECT_FALSE(com::lookup("Plat.TestCircle.1"));
    ::unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(config);
}

}  // namespace
}  // namespace plat
