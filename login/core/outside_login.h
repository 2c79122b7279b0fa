#pragma once
// The outside-account (QQ, Sina Weibo) login without its windows: the
// authorisation record the browser program sends back, the remembered
// account of each kind, and the request to the outside passport.

#include <string>

#include "login_exchange.h"
#include "login_list.h"

// The passport request for an outside account: token and origin in the
// posted form, escaped, so a token cannot add fields of its own.
LoginRequest BuildThirdPassportRequest(const std::string& thirdPassport, const std::string& token,
                                       const std::string& from);

// Reads "type=...;my=...;context=<token>;<kind>;<user>;<password>;reverse=...;"
// into an account; false when the record names no context.
bool ParseAuthorisationRecord(const std::string& record, stLoginUser& user);

// Keeps one remembered account per outside kind: updates the same account
// or replaces the others of its kind. Memory only; the caller saves.
void RememberOutsideUser(CLoginList& list, const stLoginUser& user);
