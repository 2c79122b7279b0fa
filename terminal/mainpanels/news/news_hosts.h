#pragma once
// Where the status-bar panels find their web services: the news server
// (headlines, the video page) and the report server (the tool box's
// application list). Both are settings of sys/talvor.ini, read on each
// call so that an installation or a test points them at its own hosts:
//   [Terminal] news_host (the frame's news host too)
//   [FinanceServices] report_url (the report server of the panels)

#include <string>

namespace newsbox {

std::wstring newsHost();
std::wstring reportHost();

// The headline fragment, the video page and the application list.
std::wstring newsFragmentAddress();
std::wstring newsVideoAddress();
std::wstring toolboxAppsAddress();

}  // namespace newsbox
