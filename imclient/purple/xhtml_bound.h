#pragma once
// The bound on the rich text (XHTML-IM) of a received message: a message
// whose rich text nests deeper than the chat markup ever does
// (ui::kMaxMarkupDepth) loses its rich text as soon as its stanza is read,
// before the chat library writes it out again, logs it or hands it to the
// windows; the message then shows its plain body. A peer's deep nesting
// would otherwise cost the UI thread a walk of every level at each step
// and leave nothing of the text within the length a window shows.
//
// Threads: the UI thread (libpurple's main loop), as all of libpurple.
#include <cstddef>

struct _xmlnode;

// Removes the rich text of `stanza` when it is a message whose rich text
// nests more than `maxDepth` elements deep (its <html> element counts as
// one); true when it did.
bool DropDeepRichText(_xmlnode* stanza, std::size_t maxDepth);

void AttachRichTextBound();
void DetachRichTextBound();
