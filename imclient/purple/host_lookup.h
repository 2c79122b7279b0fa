#pragma once
// Host name lookups of the chat library, done on glib's resolver threads.
//
// Left to itself the library forks a resolver process per lookup and never
// waits for the ones it ends or that end by themselves, so every sign-on
// (and every retry while signing on fails) left a zombie child behind.
// With these operations no process is started: the lookup runs on a
// thread of glib's resolver and its answer comes back on glib's default
// context (the UI thread).

// Gives the chat library these lookups; before the core starts.
void InstallHostLookup();
