/*
 * Copies the subscription state in received roster stanzas onto the matching buddies as an integer
 * setting. onRosterIq only collects flags in g_pending and schedules one idle callback;
 * applyPending runs from the main loop afterwards, when the buddies exist. Detaching drops both
 * the callback and the collected flags.
 */
#include "purple/roster_relation.h"

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include <purple.h>

#include "purple/buddy_services.h"

namespace {

constexpr const char* kRosterNamespace = "jabber:iq:roster";

// Only its address matters: it identifies this module's signal connections when they are
// disconnected.
int g_rosterRelationHandle;
// Flags read from the roster, applied once the chat library has made the
// buddies of the same answer (it makes them after this signal's slot ran).
std::map<std::pair<PurpleAccount*, std::string>, int> g_pending;
guint g_applySource = 0;

// The flags of one roster item (either attribute may be missing).
int relationOf(const char* subscription, const char* ask) {
    // The two bits are independent: "both" with "subscribe" gives 6, while "to" without an ask
    // gives 0.
    const std::string_view both = subscription ? subscription : "";
    const std::string_view asked = ask ? ask : "";
    return (both == "both" ? 4 : 0) | (asked == "subscribe" ? 2 : 0);
}

// Compares pointers without dereferencing them, since an account in g_pending may have been
// deleted before the idle callback ran.
bool accountExists(PurpleAccount* account) {
    for (GList* a = purple_accounts_get_all(); a; a = a->next)
        if (a->data == account) return true;
    return false;
}

void applyPending() {
    PurpleBlistUiOps* ops = purple_blist_get_ui_ops();
    for (const auto& [key, relation] : g_pending) {
        const auto& [account, jid] = key;
        if (!accountExists(account)) continue;
        GSList* buddies = purple_find_buddies(account, jid.c_str());
        // One address can be a buddy in several groups, so each entry gets the flags. The list
        // itself belongs to the caller and is freed below; the buddies do not.
        for (GSList* b = buddies; b; b = b->next) {
            auto* node = static_cast<PurpleBlistNode*>(b->data);
            // An unchanged value skips both the write and the redraw, which matters when the
            // server sends the whole roster again.
            if (purple_blist_node_get_int(node, kBuddyRelationSetting) == relation) continue;
            purple_blist_node_set_int(node, kBuddyRelationSetting, relation);
            // The contact's line shows whether chatting is allowed.
            if (ops && ops->update) ops->update(purple_get_blist(), node);
        }
        g_slist_free(buddies);
    }
    g_pending.clear();
}

gboolean onRosterIq(PurpleConnection* connection, const char* type, const char*, const char*, xmlnode* iq) {
    const std::string_view kind = type ? type : "";
    if (kind != "result" && kind != "set") return FALSE;
    xmlnode* query = xmlnode_get_child_with_namespace(iq, "query", kRosterNamespace);
    PurpleAccount* account = connection ? purple_connection_get_account(connection) : nullptr;
    if (query == nullptr || account == nullptr) return FALSE;
    for (xmlnode* item = xmlnode_get_child(query, "item"); item; item = xmlnode_get_next_twin(item)) {
        const char* jid = xmlnode_get_attrib(item, "jid");
        if (jid == nullptr || *jid == '\0') continue;
        // A later item for the same account and address overwrites the earlier one, so the newest
        // state is applied.
        g_pending[{account, jid}] = relationOf(xmlnode_get_attrib(item, "subscription"), xmlnode_get_attrib(item, "ask"));
    }
    if (!g_pending.empty() && g_applySource == 0)
        g_applySource = g_idle_add(
            [](gpointer) -> gboolean {
                // Cleared first because returning FALSE destroys this source: a later roster can
                // then schedule a new one, and detaching does not remove an id that is gone.
                g_applySource = 0;
                applyPending();
                return FALSE;
            },
            nullptr);
    // FALSE lets the chat library go on to process the stanza, which it must do to create the
    // buddies.
    return FALSE;
}

}  // namespace

void AttachRosterRelations() {
    if (PurplePlugin* jabber = purple_find_prpl("prpl-jabber"))
        purple_signal_connect(jabber, "jabber-receiving-iq", &g_rosterRelationHandle, PURPLE_CALLBACK(onRosterIq), nullptr);
}

void DetachRosterRelations() {
    purple_signals_disconnect_by_handle(&g_rosterRelationHandle);
    if (g_applySource != 0) g_source_remove(g_applySource);
    g_applySource = 0;
    g_pending.clear();
}
