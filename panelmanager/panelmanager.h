#pragma once
// Everything a module needs to build pane contents and host pages: the
// content base and its records, the page and its nodes, the layout archive
// and the property records of the content kinds.

#include "chart_content_data.h"
#include "content_factory.h"
#include "panel_codes.h"
#include "panel_content_data.h"
#include "panel_resources.h"
#include "qvcontent.h"
#include "qvcontentdata.h"
#include "qvline.h"
#include "qvnode.h"
#include "qvnodepanel.h"
#include "qvserialize.h"
