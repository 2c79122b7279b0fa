#pragma once
// Registering a new chat account on its server (XMPP in-band
// registration). The chat library opens a connection of its own for it:
// that connection reports itself connected as soon as the server's
// registration form arrives, asks this client to fill the form, and closes
// once the server has answered. While it lasts the account is "registering":
// its connection is no sign-on of the client's account and its end no
// sign-off.
//
// Threads: UI thread only.
#include <functional>

#include "purple/purple_types.h"

// The server's answer: true when it made the account, false when it
// refused (a name already taken, registration switched off) or could not be
// reached.
using RegistrationOutcome = std::function<void(PurpleAccount* account, bool registered)>;

// Asks the chat library to register `account` with its server under the
// account's user name and password; `outcome` (may be empty) is called once.
void RegisterAccountOnServer(PurpleAccount* account, RegistrationOutcome outcome = {});
bool IsAccountRegistering(const PurpleAccount* account);

// Called by the core's start and end.
void AttachAccountRegistration();
void DetachAccountRegistration();
