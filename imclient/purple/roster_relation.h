#pragma once
// The relation flags of buddies (kBuddyRelationSetting), from the roster the
// server sends: 4 when the user and the buddy are subscribed to each other
// ("both"), 2 while a subscription request of the user is outstanding. With
// 4 and without 2 a buddy counts as confirmed even while it is offline.
//
// Threads: the UI thread (libpurple's main loop), as all of libpurple.

void AttachRosterRelations();
void DetachRosterRelations();
