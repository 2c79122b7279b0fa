#pragma once
// Every record and enumeration of the data API, shared by Feedgate and
// Feedport.

#include "feedgate/api/api_constants.h"
#include "feedgate/api/chart_records.h"
#include "feedgate/api/commodity_records.h"
#include "feedgate/api/enums.h"
#include "feedgate/api/exrights_records.h"
#include "feedgate/api/index_records.h"
#include "feedgate/api/quote_records.h"
#include "feedgate/api/session_records.h"
#include "feedgate/api/title_records.h"
