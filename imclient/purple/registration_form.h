#pragma once
// The request UI operation's part of a registration (account_registration.h),
// apart because the form's type comes only with the chat library's header.
#include <purple.h>

// Fills the registration form the server sent for a registering account
// with the account's user name and password. False (form untouched) for
// any other request.
bool FillRegistrationForm(PurpleAccount* account, PurpleRequestFields* fields);
