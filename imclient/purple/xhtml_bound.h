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
void AttachRichTextBound();
void DetachRichTextBound();
