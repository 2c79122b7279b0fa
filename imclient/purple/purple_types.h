#pragma once
// The chat library's handle types, declared without its headers (which pull
// in glib) so that window code can name them.
typedef struct _PurpleAccount PurpleAccount;
typedef struct _PurpleConnection PurpleConnection;
typedef struct _PurpleConversation PurpleConversation;
typedef struct _PurpleBlistNode PurpleBlistNode;
typedef struct _PurpleBuddy PurpleBuddy;
typedef struct _PurpleGroup PurpleGroup;
typedef struct _PurpleRoomlist PurpleRoomlist;
typedef struct _PurpleRoomlistRoom PurpleRoomlistRoom;
