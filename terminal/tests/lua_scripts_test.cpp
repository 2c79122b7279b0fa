// The script runner, its error reports and the bound classes.
#include "terminal/lua/lua_scripts.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "content_factory.h"
#include "lua_engine.h"
#include "qvcontent.h"
#include "qvnodepanel.h"
#include "terminal/shell/talvor_app.h"
#include "testkit/support/test_environment.h"

namespace {

namespace fs = std::filesystem;

// The charts' multi-stock content as the scripts see it: its class name and
// content type 13.
class MultStockScriptStandin : public QvContent {
public:
    static const plat::RuntimeClass classInfo;
    const plat::RuntimeClass& runtimeClass() const override { return classInfo; }
    MultStockScriptStandin() { contentType = 13; }
};
// Defined after the class because the factory is instantiated for the finished type. The record
// carries the name "CQvMultStock_Content" and links to QvContent's own record as its base.
const plat::RuntimeClass MultStockScriptStandin::classInfo{"CQvMultStock_Content", &QvContent::classInfo,
                                                          plat::RuntimeClass::factory<MultStockScriptStandin>};

// Gives each test an open state with the bindings, an empty script folder and a Lua table
// `reports` that the replaced `_ALERT` fills. Tests write a script, call it through LuaScripts and
// then read what was reported.
class LuaScriptsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: bindings and the `reports` table live inside the state, so it has to
        // be open first, and a test that reopens the state loses both until it sets them again. A
        // failed assertion here keeps the test body from running.
        ASSERT_TRUE(OpenLuaState());
        RegisterLuaBindings();
        folder_ = testkit::testFolders().temp / "scripts";
        // Scripts of an earlier test must not be found by this one. Removing a folder that does
        // not exist is no error, so the first run passes here too.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        LuaScripts::Instance().SetFolder(folder_);
        // Reports are collected instead of logged.
        ASSERT_TRUE(CLuaEngine::instance().do_string("reports = {} _ALERT = function(s) table.insert(reports, s) end"));
    }
    void TearDown() override {
        // Other tests of the binary find the state as start-up leaves it.
        OpenLuaState();
        RegisterLuaBindings();
        fs::remove_all(folder_);
    }
    // Replaces the whole file. The stream closes on return, so the text is on disk before the next
    // call runs the script.
    void write(const std::string& name, const std::string& text) {
        std::ofstream out(folder_ / name);
        out << text;
    }
    // Copies the Lua table `reports` into a vector and leaves the Lua stack as it found it, so it
    // can be used between two stackTop() checks. It needs an open state and entries that are
    // strings, since lua_tostring gives null for a table or a boolean.
    static std::vector<std::string> reports() {
        lua_State* L = CLuaEngine::instance().get_state();
        std::vector<std::string> out;
        lua_getglobal(L, "reports");
        // Lua arrays start at 1 and the first nil marks the end. Each turn pushes one value above
        // the table and pops it again, which keeps the table at -1 for the next lua_rawgeti.
        for (int i = 1;; ++i) {
            lua_rawgeti(L, -1, i);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            out.emplace_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        // Takes the table itself off the stack.
        lua_pop(L, 1);
        return out;
    }
    static int stackTop() { return lua_gettop(CLuaEngine::instance().get_state()); }

    fs::path folder_;
};

TEST_F(LuaScriptsTest, CallsGlobalsWithIntegers) {
    // `runs` is raised by the file's top-level code, not by a function, so it counts how often the
    // file itself was run.
    write("calls.lua",
          "runs = (runs or 0) + 1\n"
          "function Sum(a, b, c, d, e, f) return (a or 0) + (b or 0) + (c or 0) + (d or 0) + (e or 0) + (f or 0) end\n"
          "function Half(a) return a / 2 end\n"
          "function Runs() return runs end\n"
          "function Name(a) if a == 1 then return 'page' .. a elseif a == 2 then return 2.5 else return nil end end\n"
          "function Table() return {} end\n");
    // Taken before the first call, to show at the end that no call left a value on the stack.
    const int top = stackTop();
    struct Case {
        const char* global;
        std::vector<int> args;
        int result;
    };
    // Results are cut toward zero, so Half(-7) = -3.5 gives -3, and a table counts as 0. For large
    // sums, -3 + 2 * 2147483647 = 4294967291 is 2^32 - 5 and comes back as -5, while 3 *
    // 2147483647 = 6442450941 no longer fits 32 bits and gives 0.
    const Case cases[] = {
        {"Sum", {}, 0}, {"Sum", {1}, 1}, {"Sum", {1, 2, 3}, 6}, {"Sum", {1, 2, 3, 4}, 10},
        {"Sum", {1, 2, 3, 4, 5, 6}, 21}, {"Half", {-7}, -3}, {"Table", {}, 0},
        // A custom-stock block id above 2^31 keeps its 32 bits; beyond 2^32 - 1 is 0.
        {"Sum", {2147483647, 2147483647, 2147483647}, 0}, {"Sum", {-3, 2147483647, 2147483647}, -5},
        {"Sum", {2147483647, 2147483647, 1}, -1}, {"Sum", {2147483647, 1}, INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(LuaScripts::Instance().Call("calls.lua", c.global, c.args), c.result) << c.global;
    // The file runs again before every call.
    const int before = LuaScripts::Instance().Call("calls.lua", "Runs");
    // The cases above have already raised `runs`, so only the step of one between two calls is
    // checked, not a fixed count.
    EXPECT_EQ(LuaScripts::Instance().Call("calls.lua", "Runs"), before + 1);

    // CallText keeps apart what Call would merge into 0: a number arrives as its text, and nil
    // arrives as no value at all.
    EXPECT_EQ(LuaScripts::Instance().CallText("calls.lua", "Name", {1}), std::optional<std::string>("page1"));
    EXPECT_EQ(LuaScripts::Instance().CallText("calls.lua", "Name", {2}), std::optional<std::string>("2.5"));
    EXPECT_EQ(LuaScripts::Instance().CallText("calls.lua", "Name", {3}), std::nullopt);
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(stackTop(), top);

    // Globals are shared: a function of one file is found from another once it ran.
    write("other.lua", "-- nothing of its own\n");
    // Sum was defined when calls.lua ran. other.lua runs first here and defines nothing, then the
    // lookup finds Sum among the globals: 4 + 5 = 9.
    EXPECT_EQ(LuaScripts::Instance().Call("other.lua", "Sum", {4, 5}), 9);
}

// A script edited while the program runs is the one that runs next, however
// soon after the last call and at the same length; so is one written anew
// after the state was closed and opened again.
TEST_F(LuaScriptsTest, EditedScriptsRunTheirNewText) {
    // The first three texts have the same length and are written in quick succession, so neither
    // file size nor a coarse time stamp would tell them apart.
    const char* versions[] = {"function V() return 1 end\n", "function V() return 2 end\n",
                              "function V() return 3 end\n", "function V() retur 4 end\n"};
    const int expected[] = {1, 2, 3, 3};  // a text that does not compile leaves the last V
    for (std::size_t i = 0; i < std::size(versions); ++i) {
        write("edit.lua", versions[i]);
        EXPECT_EQ(LuaScripts::Instance().Call("edit.lua", "V"), expected[i]) << versions[i];
        // The file is unchanged since the call before, and the answer must be the same.
        EXPECT_EQ(LuaScripts::Instance().Call("edit.lua", "V"), expected[i]) << "again: " << versions[i];
    }
    fs::remove(folder_ / "edit.lua");
    EXPECT_EQ(LuaScripts::Instance().Call("edit.lua", "V"), 3) << "a removed file leaves its globals";
    write("edit.lua", versions[0]);
    // The file now holds the first text while the old state still has the V that returns 3. The
    // new state starts without any V, so the 1 below can only come from running the file in it. V
    // uses no bound class, so the bindings are not registered again.
    CloseLuaState();
    ASSERT_TRUE(OpenLuaState());
    EXPECT_EQ(LuaScripts::Instance().Call("edit.lua", "V"), 1);
    write("edit.lua", versions[1]);
    EXPECT_EQ(LuaScripts::Instance().Call("edit.lua", "V"), 2);
}

TEST_F(LuaScriptsTest, ErrorsAreReportedWithTheStack) {
    write("bad.lua",
          "function Inner() error('broken here') end\n"
          "function Outer(a) Inner() return 1 end\n");
    write("syntax.lua", "function (\n");
    const int top = stackTop();
    // The error ends Outer before its `return 1`, so the call gives 0.
    EXPECT_EQ(LuaScripts::Instance().Call("bad.lua", "Outer", {1}), 0);
    std::vector<std::string> r = reports();
    // Stops the test before the fixed indexes below could reach past the end.
    ASSERT_GE(r.size(), 4u);
    EXPECT_NE(r[0].find("broken here"), std::string::npos);
    EXPECT_EQ(r[1], "\t<call stack>");
    // rfind from position 0 can match only at the start, which makes this a test for a prefix.
    EXPECT_EQ(r[2].rfind("->\t", 0), 0u) << r[2];
    bool inner = false, outer = false;
    for (const auto& line : r) {
        inner = inner || line.find("\tInner() : line 1 [@") != std::string::npos;
        // Called from the program, the outer function has no name.
        outer = outer || line.find("\tunknown : line 2 [@") != std::string::npos;
    }
    EXPECT_TRUE(inner);
    EXPECT_TRUE(outer);

    // Empties the list so that the indexes below count from the next three calls.
    ASSERT_TRUE(CLuaEngine::instance().do_string("reports = {}"));
    EXPECT_EQ(LuaScripts::Instance().Call("bad.lua", "Missing"), 0);
    EXPECT_EQ(LuaScripts::Instance().CallText("missing.lua", "Missing"), std::nullopt);
    EXPECT_EQ(LuaScripts::Instance().Call("syntax.lua", "Outer", {1}), 0);  // the old Outer still runs
    r = reports();
    // The calls report in order: one line for the global missing in bad.lua, two for missing.lua
    // (the file, then the global), then the compile error of syntax.lua. The old Outer then runs
    // and fails in Inner again, which adds its own lines, so the total is a lower bound.
    ASSERT_GE(r.size(), 4u);
    EXPECT_EQ(r[0], "lua_tinker::call() attempt to call global `Missing' (not a function)");
    EXPECT_NE(r[1].find("missing.lua"), std::string::npos);
    EXPECT_EQ(r[2], "lua_tinker::call() attempt to call global `Missing' (not a function)");
    EXPECT_NE(r[3].find("syntax.lua"), std::string::npos);
    EXPECT_EQ(stackTop(), top);
}

TEST_F(LuaScriptsTest, BoundClasses) {
    // Wrap and Cut show that the fields hold unsigned 32-bit values: 4294705152 survives
    // unchanged, and -1.7 is cut to -1 and wraps to 4294967295. In Shared, a field the class does
    // not have is written through one object and read through another.
    write("classes.lua",
          "function NewInfo() local i = LINK_MESSAGE_INFO() return i.commodityid + i.blockid end\n"
          "function Wrap() local i = LINK_MESSAGE_INFO() i.commodityid = 4294705152 return i.commodityid end\n"
          "function Cut() local i = LINK_MESSAGE_INFO() i.blockid = -1.7 return i.blockid end\n"
          "function Type() local c = QvContent() c:RecvLinkInfo(LINK_MESSAGE_INFO()) return c:get_ContentType() end\n"
          "function Unknown() local i = LINK_MESSAGE_INFO() return i.nothing end\n"
          "function Dot() local c = QvContent() return c.get_ContentType() end\n"
          "function Shared() local a = QvContent() a.tag = 12 local b = QvContent() return b.tag end\n"
          "function Collect() for i = 1, 100 do local c = QvContent() end collectgarbage() return 1 end\n"
          "function Page() if QvNodePanel == nil then return 1 end return 0 end\n"
          "function NotList() if ConverToCQuotation(nil) == nil and ConverToCQuotation(1) == nil and\n"
          "  ConverToCQuotation(QvContent()) == nil then return 1 end return 0 end\n");
    // The results are doubles compared by way of CallText, because values such as 4294705152 do
    // not fit the int that Call returns.
    struct Case {
        const char* global;
        double result;
    };
    const Case cases[] = {
        {"NewInfo", 0}, {"Wrap", 4294705152.0}, {"Cut", 4294967295.0}, {"Type", 0},
        {"Shared", 12}, {"Collect", 1}, {"NotList", 1},
    };
    for (const Case& c : cases) {
        auto text = LuaScripts::Instance().CallText("classes.lua", c.global);
        ASSERT_TRUE(text.has_value()) << c.global;
        EXPECT_EQ(std::stod(*text), c.result) << c.global;
    }
    EXPECT_TRUE(reports().empty());

    // Both scripts fail and give 0: one reads a field that is not bound, the other calls a method
    // with a dot and so passes no object. The list was empty until here, so each message must turn
    // up exactly once.
    EXPECT_EQ(LuaScripts::Instance().Call("classes.lua", "Unknown"), 0);
    EXPECT_EQ(LuaScripts::Instance().Call("classes.lua", "Dot"), 0);
    const auto r = reports();
    int unknown = 0, dot = 0;
    for (const auto& line : r) {
        unknown += line.find("can't find 'nothing' class variable. (forgot registering class variable ?)") !=
                   std::string::npos;
        dot += line.find("no class at first argument. (forgot ':' expression ?)") != std::string::npos;
    }
    EXPECT_EQ(unknown, 1);
    EXPECT_EQ(dot, 1);

    // Without a page panel, scripts see the global QvNodePanel as nil, for which Page returns 1.
    SetLuaPagePanel(nullptr);
    EXPECT_EQ(LuaScripts::Instance().Call("classes.lua", "Page"), 1);
}

TEST_F(LuaScriptsTest, MultiStockContentsReachTheChartsCallsOnlyForTheRealClass) {
    std::vector<std::pair<const QvContent*, unsigned>> added;
    MultStockCalls calls;
    calls.addToSelfblock = [&](QvContent* c, unsigned goods) { added.emplace_back(c, goods); };
    // 0xFFFD0002 is 4294770690, the value Del and Convert are expected to return. It is above the
    // int range, so the script's number has to keep all 32 bits.
    calls.delFromSelfblock = [](QvContent*) { return 0xFFFD0002u; };
    SetMultStockCalls(calls);
    // Clears the calls on every way out, also when an ASSERT returns early. It is declared after
    // `added`, which the calls hold by reference, so they are gone before the vector is.
    struct CallsBack {
        ~CallsBack() { SetMultStockCalls({}); }
    } back;
    write("mult.lua",
          "function Made() local m = CQvMultStock_Content() m:AddToSelfblock(600000) return m:get_ContentType() end\n"
          "function Del() return CQvMultStock_Content():DelFromSelfblock() end\n"
          "function Convert() local m = ConverToCQvMultStock_Content(CQvMultStock_Content())\n"
          "  if m == nil then return 0 end return m:DelFromSelfblock() end\n"
          "function NotMult() local q = QvContent() if ConverToCQvMultStock_Content(q) == nil and\n"
          "  ConverToCQvMultStock_Content(nil) == nil then return 1 end return 0 end\n");
    struct Case {
        const char* global;
        double result;
    };
    const Case cases[] = {{"Made", 13}, {"Del", 4294770690.0}, {"Convert", 4294770690.0}, {"NotMult", 1}};
    for (const Case& c : cases) {
        auto text = LuaScripts::Instance().CallText("mult.lua", c.global);
        ASSERT_TRUE(text.has_value()) << c.global;
        EXPECT_EQ(std::stod(*text), c.result) << c.global;
    }
    // Only Made adds a stock. Del and Convert must not reach addToSelfblock.
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].second, 600000u);
    EXPECT_TRUE(reports().empty());
}

TEST_F(LuaScriptsTest, ShippedCustomStockScriptActsOnThePagesMultiStockContent) {
    // The copy lands under sys/scripts beside the test's folder, so the next step brings the
    // script into the folder that SetFolder named.
    ASSERT_TRUE(testkit::copyFromTestBin("sys/scripts/self_commodity.lua", folder_.parent_path()));
    fs::copy_file(folder_.parent_path() / "sys" / "scripts" / "self_commodity.lua", folder_ / "self_commodity.lua",
                  fs::copy_options::overwrite_existing);
    std::vector<unsigned> added;
    MultStockCalls calls;
    calls.addToSelfblock = [&](QvContent*, unsigned goods) { added.push_back(goods); };
    calls.delFromSelfblock = [](QvContent*) { return 0xFFFD0003u; };
    SetMultStockCalls(calls);
    struct PageBack {
        ~PageBack() {
            SetLuaPagePanel(nullptr);
            SetMultStockCalls({});
        }
    } back;
    LuaScripts& scripts = LuaScripts::Instance();

    // No page, then a page of one plain pane: nothing changes.
    EXPECT_EQ(scripts.Call("self_commodity.lua", "DelFromSelfBlock"), 0);
    QvNodePanel page(nullptr, false);
    page.SetRect(plat::Rect{0, 0, 800, 600});
    page.SetContent(new QvContent);
    SetLuaPagePanel(&page);
    EXPECT_EQ(scripts.Call("self_commodity.lua", "AddToSelfBlock", {600000}), 0);
    EXPECT_EQ(scripts.Call("self_commodity.lua", "DelFromSelfBlock"), 0);

    page.SetContent(new MultStockScriptStandin);
    EXPECT_EQ(scripts.Call("self_commodity.lua", "AddToSelfBlock", {600000}), 0);
    // Exactly one entry also proves that the earlier AddToSelfBlock on the plain pane never
    // reached the call.
    EXPECT_EQ(added, std::vector<unsigned>{600000});
    // Call returns an int, so 0xFFFD0003 arrives as -196605, and the cast gives back the unsigned
    // value.
    EXPECT_EQ(static_cast<unsigned>(scripts.Call("self_commodity.lua", "DelFromSelfBlock")), 0xFFFD0003u);
    EXPECT_EQ(scripts.Call("self_commodity.lua", "ReloadSelfBlock", {7}), 0);
    EXPECT_TRUE(reports().empty()) << (reports().empty() ? "" : reports().front());
}

// The program's exit closes the script state, also after a start that ended
// early; the next start makes a fresh state whose scripts and bindings work.
TEST_F(LuaScriptsTest, ExitClosesTheStateAndTheNextStartOpensAFreshOne) {
    write("count.lua", "count = (count or 0) + 1\nfunction Count() return count end\n");
    // `left_behind` marks the old state, so that its absence later proves a new one. Clearing
    // `count` makes the next run of the file start at 1.
    ASSERT_TRUE(CLuaEngine::instance().do_string("left_behind = 5 count = nil"));
    EXPECT_EQ(LuaScripts::Instance().Call("count.lua", "Count"), 1);

    std::vector<std::vector<std::string>> started;
    shell::CTalvorApp::Services services;
    // Records the command line instead of starting a process.
    services.startProcess = [&](const std::vector<std::string>& argv) {
        started.push_back(argv);
        return true;
    };
    {
        shell::CTalvorApp app(services);
        EXPECT_FALSE(app.InitInstance({"Talvor"})) << "no launch marker: the launcher starts instead";
        EXPECT_EQ(started.size(), 1u);
        // InitInstance returned false, yet ExitInstance is still called and has to close the state
        // that SetUp opened.
        app.ExitInstance();
    }
    EXPECT_EQ(CLuaEngine::instance().get_state(), nullptr);
    EXPECT_FALSE(CLuaEngine::instance().do_string("x = 1"));
    // -1 sets a call without a state apart from a script that failed, which gives 0.
    EXPECT_EQ(LuaScripts::Instance().Call("count.lua", "Count"), -1) << "no script runs without a state";
    CloseLuaState();  // a second close does nothing
    EXPECT_EQ(CLuaEngine::instance().get_state(), nullptr);

    ASSERT_TRUE(OpenLuaState());
    RegisterLuaBindings();
    // The table and the `_ALERT` function went with the old state, and reports() below needs them.
    ASSERT_TRUE(CLuaEngine::instance().do_string("reports = {} _ALERT = function(s) table.insert(reports, s) end"));
    ASSERT_TRUE(CLuaEngine::instance().do_string("fresh = (left_behind == nil) and type(QvContent) == 'table'"));
    lua_State* L = CLuaEngine::instance().get_state();
    lua_getglobal(L, "fresh");
    EXPECT_TRUE(lua_toboolean(L, -1)) << "a new state with the bindings, nothing of the old one";
    lua_pop(L, 1);
    // `count` starts again at 1. Had the old globals survived, this run of the file would have
    // made it 2.
    EXPECT_EQ(LuaScripts::Instance().Call("count.lua", "Count"), 1);
    EXPECT_TRUE(reports().empty()) << (reports().empty() ? "" : reports().front());
}

}  // namespace
