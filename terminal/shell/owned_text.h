#pragma once
// The shell hands texts and records with posted messages through the
// process's one registry (panelmanager/owned_messages.h).

#include "owned_messages.h"

namespace shell {

using qvpanel::MakeOwnedText;
using qvpanel::OwnedRecords;
using qvpanel::PostOwnedText;
using qvpanel::StockChangeRecord;
using qvpanel::TakeOwnedText;

}  // namespace shell
