#pragma once
// The circle chat windows of the program, one per circle conversation:
// opened by the user from the circle tree, or minimised and flashing for a
// message (unless the circle is quiet); messages of the circle's chat are
// written into them; the end of the conversation closes them.
//
// Threads: UI thread only.
#include "purple/purple_types.h"

struct PurpleCircle;

class CCircleChatDlg;

CCircleChatDlg* FindCircleChatWindow(PurpleConversation* conversation);
// A message for the circle's chat: its window (made minimised when there
// is none) shows and flashes unless the user is typing in it. Nothing for
// a chat that is no circle's, or a quiet circle ("接收不提示信息").
CCircleChatDlg* PresentCircleChatWindow(PurpleConversation* conversation);
// The user opens the circle's chat: its window is raised, or made and
// shown with the focus in its input box.
CCircleChatDlg* OpenCircleChatWindow(PurpleConversation* conversation);
// The circle tree's circle: its chat's window as above. When the user is
// not in the circle's room yet, the room is joined and the window opens
// once it is (null meanwhile).
CCircleChatDlg* OpenCircleTreeChat(PurpleCircle* circle);
// The conversation wrote a message (its UI data holds it): a received one
// presents the window first; both are written into the window, delayed
// ones (the room's history) not.
void OnCircleChatWritten(PurpleConversation* conversation);
// The conversation ends: its window goes.
void CloseCircleChatWindow(PurpleConversation* conversation);
// Every window goes (the program's end, tests).
void CloseAllCircleChatWindows();

// Fills the main window's circle-chat hooks (after the other circle
// windows': it adds to their sign-off closing).
void InstallCircleChatWindows();
