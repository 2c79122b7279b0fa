#pragma once
// What an IM client plug-in exports: a shared object in the installation's
// "platformapps" folder with one C function, talvor_im_plugin, that gives
// this table. Plain C so that a plug-in needs none of the client's headers.
#ifdef __cplusplus
extern "C" {
#endif

#define TALVOR_IM_PLUGIN_ABI 1

struct TalvorImPlugin {
    unsigned abi;                 // TALVOR_IM_PLUGIN_ABI
    const char* buddyMenuEntry;   // UTF-8 name of its buddy-menu entry; NULL for none
    // The plug-in's first operation: the conversation (the chat library's
    // PurpleConversation*) opened with the buddy its menu entry was chosen for.
    void (*openConversation)(void* conversation);
    void (*onSignedOn)(void);     // may be NULL
    void (*onSignedOff)(void);    // may be NULL
};

typedef const struct TalvorImPlugin* (*TalvorImPluginEntry)(void);
#define TALVOR_IM_PLUGIN_SYMBOL "talvor_im_plugin"

#ifdef __cplusplus
}
#endif
