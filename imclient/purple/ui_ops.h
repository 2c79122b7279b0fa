#pragma once
// The tables of UI operations through which the chat library reaches this
// client, one file each; InitLibpurple installs them when the core starts.
void InstallConnectionUiOps();
void InstallAccountUiOps();
void InstallBlistUiOps();
void InstallConversationUiOps();
void InstallNotifyUiOps();
void InstallRequestUiOps();
void InstallRoomlistUiOps();
// Resets what the tables remember of the core that ended.
void ForgetBlistNodes();
