/*
 * Builds the column groups in two passes over XML files: the first maps symbolic names to title
 * ids, the second resolves each group's columns through that map and fetches their records. A
 * group may start from another group's columns and then replace or append its own. Fetched records
 * are shared until an entry restyles one, which then gets a private copy. Missing or malformed
 * input is logged and leaves the maps as they were, so lookups still work on whatever was loaded.
 */
#include "title_group_mgr.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include <tinyxml.h>

#include "data_api.h"
#include "qvutility.h"
#include "text/text.h"
#include "text/xml_text.h"

namespace {

// A local static is constructed on first call, so the slot is ready even if used during another
// object's static initialisation.
std::unique_ptr<CTitleGroupMgr>& instanceSlot() {
    static std::unique_ptr<CTitleGroupMgr> mgr;
    return mgr;
}

// The element's text as a whole decimal integer; nothing when absent or not
// a number.
std::optional<int> intText(const TiXmlElement* e) {
    if (!e || !e->GetText()) return std::nullopt;
    const char* text = e->GetText();
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    while (end && (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n')) ++end;
    // Trailing blanks are accepted but other trailing text is not: "12 " gives 12 and "12a" gives
    // nothing. Both range checks matter, since long may be wider than int or the same size, where
    // only errno reveals overflow.
    if (end == text || !end || *end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) return std::nullopt;
    return static_cast<int>(v);
}

std::string narrowText(const TiXmlElement* e) { return e && e->GetText() ? std::string(e->GetText()) : std::string(); }

// Reads and parses the file as GBK bytes; false (logged) when it is missing
// or malformed.
bool loadDocument(const std::string& path, TiXmlDocument& doc) {
    // Binary mode keeps the bytes untranslated, so the parser sees the file exactly as stored.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        g_write_log(true, ".di.err", "CTitleGroupMgr: " + path + " is missing; its column sets stay empty\r\n");
        return false;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!plat::xml::parse(doc, bytes.str(), path, TIXML_ENCODING_LEGACY)) {
        g_write_log(true, ".di.err",
                    "CTitleGroupMgr: " + plat::xml::errorText(doc) + "; its column sets stay empty\r\n");
        return false;
    }
    return true;
}

}  // namespace

// Replacing in place keeps the column order: adding a restyled 7 to 5, 7, 9 leaves 7 in the
// middle. Only this group's pointer changes, so a base group sharing the old record is unaffected.
// A null title is ignored.
void CTitleGroup::AddTitle(const std::shared_ptr<stTitle>& title) {
    if (!title) return;
    for (auto& t : m_vecTitles)
        if (t && t->id == title->id) {
            t = title;
            return;
        }
    m_vecTitles.push_back(title);
}

CTitleGroupMgr::CTitleGroupMgr(const std::string& folder, TitleFetcher fetch)
    : m_strGrpPath(folder + "/TitleGrp.xml"), m_strDefPath(folder + "/TitleDef.xml"), m_fetch(std::move(fetch)) {
    // Must run before LoadGroups, which turns column names into ids through the map filled here.
    LoadDefinitions();
    LoadGroups();
}

CTitleGroupMgr* CTitleGroupMgr::Instance() {
    auto& slot = instanceSlot();
    if (!slot) {
        slot = std::make_unique<CTitleGroupMgr>(CQvPathMgr::Instance().GetSysDataPath(), [](int id) {
            const auto& fetch = qvquote::dataApi().fetchTitle;
            return fetch ? fetch(static_cast<eTitleID_T>(id)) : std::make_shared<stTitle>();
        });
    }
    return slot.get();
}

// Pointers obtained from Instance or GetGroup dangle after this.
void CTitleGroupMgr::ReleaseInstance() { instanceSlot().reset(); }

// Map nodes don't move, so the returned pointer stays valid while other groups are inserted, for
// as long as the manager lives.
CTitleGroup* CTitleGroupMgr::GetGroup(int id) { return &m_mapGroups.try_emplace(id, id).first->second; }

int CTitleGroupMgr::FindTitleIndex(int titleId, const std::vector<std::shared_ptr<stTitle>>& titles) {
    for (std::size_t i = 0; i < titles.size(); ++i)
        if (titles[i] && titles[i]->id == titleId) return static_cast<int>(i);
    return -1;
}

void CTitleGroupMgr::LoadDefinitions() {
    TiXmlDocument doc;
    if (!loadDocument(m_strDefPath, doc)) return;
    const TiXmlElement* root = doc.RootElement();
    if (!root || std::string(root->Value()) != "Titles") {
        g_write_log(true, ".di.err", "CTitleGroupMgr: " + m_strDefPath + " has no Titles\r\n");
        return;
    }
    for (const TiXmlElement* def = root->FirstChildElement(); def; def = def->NextSiblingElement()) {
        const int id = intText(def->FirstChildElement("ID")).value_or(0);
        const std::string name = narrowText(def->FirstChildElement("Name"));
        // The first entry wins in both maps. If id 5 is defined as "A" and then "B", both names
        // lead to 5 but 5 leads back to "A". A missing or unreadable ID counts as 0.
        m_mapNames.emplace(id, name);
        m_mapIds.emplace(name, id);
    }
}

void CTitleGroupMgr::LoadGroups() {
    TiXmlDocument doc;
    if (!loadDocument(m_strGrpPath, doc)) return;
    // The groups live under "Groups", beside an optional "Count"; both may
    // sit under a root element of the file or be the file's top elements.
    const TiXmlNode* top = &doc;
    const TiXmlElement* groups = doc.FirstChildElement("Groups");
    // Tried only when no top-level Groups exists, so a file whose root is Groups itself is handled
    // by the first lookup.
    if (!groups && doc.RootElement()) {
        top = doc.RootElement();
        groups = top->FirstChildElement("Groups");
    }
    if (!groups) {
        g_write_log(true, ".di.err", "CTitleGroupMgr: " + m_strGrpPath + " has no Groups\r\n");
        return;
    }
    (void)intText(top->FirstChildElement("Count"));  // read, not needed
    for (const TiXmlElement* g = groups->FirstChildElement(); g; g = g->NextSiblingElement()) {
        CTitleGroup group(intText(g->FirstChildElement("ID")).value_or(-1));
        const int base = intText(g->FirstChildElement("BaseGroup")).value_or(-1);
        // Copies the pointers, not the records. A base has to appear earlier in the file to
        // contribute columns, because GetGroup creates an empty group for an id not loaded yet.
        if (base != -1) group.GetTitles() = GetGroup(base)->GetTitles();
        const TiXmlElement* titles = g->FirstChildElement("Titles");
        if (!titles) {
            g_write_log(true, ".di.err",
                        "CTitleGroupMgr: group " + std::to_string(group.GetID()) + " has no Titles; left empty\r\n");
        }
        // Without Titles the loop body never runs, and the group is still stored with any columns
        // taken from its base.
        for (const TiXmlElement* entry = titles ? titles->FirstChildElement() : nullptr; entry;
             entry = entry->NextSiblingElement()) {
            std::shared_ptr<stTitle> own;
            std::shared_ptr<stTitle> copy;
            bool changed = false;
            for (const TiXmlElement* c = entry->FirstChildElement(); c; c = c->NextSiblingElement()) {
                const std::string tag = c->Value();
                if (!own) {
                    if (tag != "ID") continue;  // children before the ID are ignored
                    // An undefined name is entered in the map with id 0, and the record for 0 is
                    // then requested.
                    const int id = m_mapIds.try_emplace(narrowText(c), 0).first->second;
                    own = m_fetch ? m_fetch(id) : nullptr;
                    if (!own) own = std::make_shared<stTitle>();
                    // Copied before any override is read, so restyling never alters the record the
                    // fetcher handed out.
                    copy = std::make_shared<stTitle>(*own);
                    continue;
                }
                if (tag == "name") {
                    std::wstring name = plat::text::fromGbk(narrowText(c));
                    // Keeps at most 31 wchar_t units, so a name of 40 loses its last 9.
                    if (name.size() > 31) name.resize(31);
                    plat::text::writeField(copy->name, name);
                    changed = true;
                } else if (tag == "dispLength" || tag == "riseColor" || tag == "fallColor" || tag == "equalColor") {
                    const auto v = intText(c);
                    // An unreadable number keeps the fetched value and doesn't by itself cause the
                    // private copy to be used.
                    if (!v) continue;
                    if (tag == "dispLength") copy->attribute = *v;
                    else if (tag == "riseColor") copy->up_colour = *v;
                    else if (tag == "fallColor") copy->down_colour = *v;
                    else copy->equal_colour = *v;
                    changed = true;
                }
            }
            // An entry that never had an ID child adds no column.
            if (own) group.AddTitle(changed ? copy : own);
        }
        // Does not overwrite: if the id is already in the map, the existing group stays and this
        // one is dropped.
        m_mapGroups.emplace(group.GetID(), std::move(group));
    }
}
