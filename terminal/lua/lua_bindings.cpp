// The classes and globals the program shows to its scripts.
#include <cstring>

#include <lua.hpp>

#include "content_factory.h"
#include "lua_engine.h"
#include "quotation.h"
#include "qvcontent.h"
#include "qvnodepanel.h"
#include "terminal/lua/lua_class.h"
#include "terminal/lua/lua_scripts.h"

namespace {

using namespace lua_bind;

// The void pointer carries no type, so T must be exactly the type that was given to pushObject.
template <class T>
void destroy(void* object) {
    delete static_cast<T*>(object);
}

// Content objects are kept as QvContent pointers and deleted through the
// virtual destructor.
void destroyContent(void* object) { delete static_cast<QvContent*>(object); }

// ---- LINK_MESSAGE_INFO ------------------------------------------------------

int newLinkInfo(lua_State* L) {
    pushObject(L, new link_message_info{}, "LINK_MESSAGE_INFO", true);
    return 1;
}

int getCommodity(lua_State* L, void* o) {
    lua_pushnumber(L, static_cast<link_message_info*>(o)->goods_id);
    return 1;
}
int setCommodity(lua_State* L, void* o) {
    // __newindex passes object, key and value, so the new value is at index 3. toUnsigned cuts
    // fractions and keeps the low 32 bits: -1 becomes 4294967295.
    static_cast<link_message_info*>(o)->goods_id = toUnsigned(L, 3);
    return 0;
}
int getBlock(lua_State* L, void* o) {
    lua_pushnumber(L, static_cast<link_message_info*>(o)->block_id);
    return 1;
}
int setBlock(lua_State* L, void* o) {
    static_cast<link_message_info*>(o)->block_id = toUnsigned(L, 3);
    return 0;
}

// ---- QvContent --------------------------------------------------------------

int newContent(lua_State* L) {
    pushObject(L, new QvContent, "QvContent", true);
    return 1;
}

// A second argument that is not a wrapped object makes the call do nothing. An error is raised
// only when the first argument is not a userdata, inside self.
int recvLinkInfo(lua_State* L) {
    auto* content = static_cast<QvContent*>(self(L));
    auto* info = static_cast<link_message_info*>(toObject(L, 2));
    if (content != nullptr && info != nullptr) content->RecvLinkInfo(*info);
    return 0;
}

int contentType(lua_State* L) {
    auto* content = static_cast<QvContent*>(self(L));
    // No object also gives 0, the same number as kQuoteListType, so 0 alone does not prove that
    // the content is a quotation list.
    lua_pushnumber(L, content != nullptr ? content->get_ContentType() : 0);
    return 1;
}

// ---- QvNodePanel ------------------------------------------------------------

int newPage(lua_State* L) {
    // Argument 1 is the class table (__call); then the parent window's object
    // and the flag.
    auto* parent = static_cast<plat::Window*>(toObject(L, 2));
    pushObject(L, new QvNodePanel(parent, toFlag(L, 3)), "QvNodePanel", true);
    return 1;
}

int contentByIndex(lua_State* L) {
    auto* page = static_cast<QvNodePanel*>(self(L));
    // Borrowed: collecting the script's handle does not delete the content. A missing page or a
    // null content reaches the script as nil.
    pushObject(L, page != nullptr ? page->GetContentByIndex(toInt(L, 2)) : nullptr, "QvContent", false);
    return 1;
}

int nodeByIndex(lua_State* L) {
    auto* page = static_cast<QvNodePanel*>(self(L));
    QvNode* node = page != nullptr ? page->GetNodeByIndex(toInt(L, 2)) : nullptr;
    // A node has no class: the script can only hand it back to ExpandToTop.
    if (node != nullptr) lua_pushlightuserdata(L, node);
    else lua_pushnil(L);
    return 1;
}

int expandToTop(lua_State* L) {
    auto* page = static_cast<QvNodePanel*>(self(L));
    // A full userdata is refused because lua_touserdata would give the address of its Box, not a
    // node.
    auto* node = lua_islightuserdata(L, 2) ? static_cast<QvNode*>(lua_touserdata(L, 2)) : nullptr;
    if (page != nullptr && node != nullptr) page->ExpandToTop(node, toFlag(L, 3));
    return 0;
}

// ---- CQuotation --------------------------------------------------------------

constexpr int kQuoteListType = 0;

int newQuotation(lua_State* L) {
    // The cast must come before the pointer turns into void*: self and destroyContent read it back
    // as QvContent*, and that base may lie at another address than the CQuotation itself.
    pushObject(L, static_cast<QvContent*>(new CQuotation), "CQuotation", true);
    return 1;
}

// The objects of every content class wrap the QvContent pointer, so a
// content handed over as QvContent converts without adjustment.
CQuotation* quotationOf(lua_State* L) {
    auto* content = static_cast<QvContent*>(self(L));
    // Null for other contents lets the methods below give 0 or do nothing.
    return content != nullptr && content->get_ContentType() == kQuoteListType ? dynamic_cast<CQuotation*>(content)
                                                                              : nullptr;
}

int quotationDel(lua_State* L) {
    CQuotation* list = quotationOf(L);
    lua_pushnumber(L, list != nullptr ? list->DelFromSelfblock() : 0);
    return 1;
}

int quotationAdd(lua_State* L) {
    CQuotation* list = quotationOf(L);
    lua_pushnumber(L, list != nullptr ? list->AddToSelfblock(toUnsigned(L, 2)) : 0);
    return 1;
}

int quotationReload(lua_State* L) {
    if (CQuotation* list = quotationOf(L)) list->ReloadSelfBlock(toUnsigned(L, 2));
    return 0;
}

// Called as a plain function, so the content is at index 1; toObject in place of self turns a
// wrong argument into nil, not an error. A match pushes a second, borrowed handle to the same
// object, and ownership stays where it was.
int converToQuotation(lua_State* L) {
    auto* content = static_cast<QvContent*>(toObject(L, 1));
    // A content that only claims the type (a plain base content) is not a list.
    const bool match = content != nullptr && content->get_ContentType() == kQuoteListType &&
                       dynamic_cast<CQuotation*>(content) != nullptr;
    pushObject(L, match ? content : nullptr, "CQuotation", false);
    return 1;
}

// ---- CQvMultStock_Content ----------------------------------------------------

constexpr int kMultStockType = 13;
constexpr const char kMultStockClass[] = "CQvMultStock_Content";

// Built at first use. Both functions are empty until SetMultStockCalls fills them, so the methods
// test them first.
MultStockCalls& multStockCalls() {
    static MultStockCalls calls;
    return calls;
}

// Only the real class: a content that merely reports the type is not one.
bool isMultStock(QvContent* content) {
    return content != nullptr && content->get_ContentType() == kMultStockType &&
           std::strcmp(content->GetRuntimeClassName(), kMultStockClass) == 0;
}

int newMultStock(lua_State* L) {
    // Made by class name: the charts' library may not be loaded (nil then).
    QvContent* content = qvpanel::createContent(kMultStockClass);
    if (content != nullptr && std::strcmp(content->GetRuntimeClassName(), kMultStockClass) != 0) {
        // No Box owns the object yet, so it has to be deleted here; pushObject then turns the null
        // into nil.
        delete content;
        content = nullptr;
    }
    pushObject(L, content, kMultStockClass, true);
    return 1;
}

int multStockDel(lua_State* L) {
    auto* content = static_cast<QvContent*>(self(L));
    const MultStockCalls& calls = multStockCalls();
    // Calling an empty std::function would throw, hence the test; the script gets 0 instead.
    lua_pushnumber(L, isMultStock(content) && calls.delFromSelfblock ? calls.delFromSelfblock(content) : 0);
    return 1;
}

int multStockAdd(lua_State* L) {
    auto* content = static_cast<QvContent*>(self(L));
    const MultStockCalls& calls = multStockCalls();
    if (isMultStock(content) && calls.addToSelfblock) calls.addToSelfblock(content, toUnsigned(L, 2));
    return 0;
}

int converToMultStock(lua_State* L) {
    auto* content = static_cast<QvContent*>(toObject(L, 1));
    pushObject(L, isMultStock(content) ? content : nullptr, kMultStockClass, false);
    return 1;
}

int alertGlobal(lua_State* L) {
    show_error(toText(L, 1).c_str());
    return 0;
}

}  // namespace

// Each class must be defined before its members are added, and QvContent before the two classes
// that name it as parent, because those calls fetch the tables from the registry. Run this before
// SetLuaPagePanel: defineClass also sets the global QvNodePanel and would put the class table over
// the page. A new Lua state needs the whole registration again.
void RegisterLuaBindings() {
    lua_State* L = CLuaEngine::instance().get_state();
    if (L == nullptr) return;
    defineClass(L, "QvNodePanel", destroy<QvNodePanel>, newPage);
    addMethod(L, "QvNodePanel", "GetContentByIndex", contentByIndex);
    addMethod(L, "QvNodePanel", "GetNodeByIndex", nodeByIndex);
    addMethod(L, "QvNodePanel", "ExpandToTop", expandToTop);

    defineClass(L, "LINK_MESSAGE_INFO", destroy<link_message_info>, newLinkInfo);
    addVariable(L, "LINK_MESSAGE_INFO", "commodityid", getCommodity, setCommodity);
    addVariable(L, "LINK_MESSAGE_INFO", "blockid", getBlock, setBlock);

    defineClass(L, "QvContent", destroyContent, newContent);
    addMethod(L, "QvContent", "RecvLinkInfo", recvLinkInfo);
    addMethod(L, "QvContent", "get_ContentType", contentType);

    defineClass(L, "CQuotation", destroyContent, newQuotation);
    setParent(L, "CQuotation", "QvContent");
    addMethod(L, "CQuotation", "DelFromSelfblock", quotationDel);
    addMethod(L, "CQuotation", "AddToSelfblock", quotationAdd);
    addMethod(L, "CQuotation", "ReloadSelfBlock", quotationReload);

    defineClass(L, kMultStockClass, destroyContent, newMultStock);
    setParent(L, kMultStockClass, "QvContent");
    addMethod(L, kMultStockClass, "DelFromSelfblock", multStockDel);
    addMethod(L, kMultStockClass, "AddToSelfblock", multStockAdd);

    lua_register(L, "ConverToCQuotation", converToQuotation);
    lua_register(L, "ConverToCQvMultStock_Content", converToMultStock);
    lua_register(L, "_ALERT", alertGlobal);
}

// Replaces both functions at once; a default MultStockCalls removes them.
void SetMultStockCalls(MultStockCalls calls) { multStockCalls() = std::move(calls); }

// The page takes the place of the class table under the same global name, so scripts then reach
// the page and can no longer construct a panel by that name. Its methods still work because the
// class is also kept in the registry. Before RegisterLuaBindings the class is unknown and the
// global becomes nil.
void SetLuaPagePanel(QvNodePanel* page) {
    lua_State* L = CLuaEngine::instance().get_state();
    if (L == nullptr) return;
    pushObject(L, page, "QvNodePanel", false);
    lua_setglobal(L, "QvNodePanel");
}
