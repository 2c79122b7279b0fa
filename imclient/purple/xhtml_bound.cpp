#include "purple/xhtml_bound.h"

#include <cstddef>
#include <cstring>

#include <purple.h>

#include "core/markup.h"

namespace {

constexpr const char* kXhtmlImNamespace = "http://jabber.org/protocol/xhtml-im";

int g_richTextBoundHandle;

// True when an element under `root` (itself at depth one) lies deeper than
// `maxDepth`. Walks without recursion, as deep as the peer nests, and stops
// at the first element past the bound.
bool nestsDeeperThan(xmlnode* root, std::size_t maxDepth) {
    std::size_t depth = 1;
    xmlnode* node = root;
    for (;;) {
        xmlnode* child = node->child;
        while (child != nullptr && child->type != XMLNODE_TYPE_TAG) child = child->next;
        if (child != nullptr) {
            if (++depth > maxDepth) return true;
            node = child;
            continue;
        }
        // No element below: on to the next element at this level or above.
        for (;;) {
            if (node == root) return false;
            xmlnode* next = node->next;
            while (next != nullptr && next->type != XMLNODE_TYPE_TAG) next = next->next;
            if (next != nullptr) {
                node = next;
                break;
            }
            node = node->parent;
            --depth;
        }
    }
}

// Removes the rich text of `stanza` when it is a message whose rich text
// nests more than `maxDepth` elements deep (its <html> element counts as
// one).
void DropDeepRichText(xmlnode* stanza, std::size_t maxDepth) {
    if (stanza == nullptr || stanza->name == nullptr || std::strcmp(stanza->name, "message") != 0) return;
    xmlnode* child = stanza->child;
    while (child != nullptr) {
        xmlnode* next = child->next;
        const char* xmlns = child->type == XMLNODE_TYPE_TAG ? xmlnode_get_namespace(child) : nullptr;
        if (xmlns != nullptr && std::strcmp(child->name, "html") == 0 && std::strcmp(xmlns, kXhtmlImNamespace) == 0 &&
            nestsDeeperThan(child, maxDepth)) {
            xmlnode_free(child);  // unlinks itself from the stanza
        }
        child = next;
    }
}

void onReceivingXmlnode(PurpleConnection*, xmlnode** packet, gpointer) {
    if (packet != nullptr) DropDeepRichText(*packet, ui::kMaxMarkupDepth);
}

}  // namespace

void AttachRichTextBound() {
    if (PurplePlugin* jabber = purple_find_prpl("prpl-jabber"))
        purple_signal_connect(jabber, "jabber-receiving-xmlnode", &g_richTextBoundHandle,
                              PURPLE_CALLBACK(onReceivingXmlnode), nullptr);
}

void DetachRichTextBound() { purple_signals_disconnect_by_handle(&g_richTextBoundHandle); }
