// Notify UI operations: rows of a user-directory search go to the
// find-contact dialog.
#include <string>
#include <vector>

#include <purple.h>

#include "purple/main_window_services.h"
#include "purple/ui_ops.h"
#include "text/text.h"

namespace {

// Each row of the results is itself a list of cells. Only a row's first cell is passed on, so a
// row of id, name and mail yields just the id; without a window the rows are dropped.
void newRows(PurpleConnection*, PurpleNotifySearchResults* results, void*) {
    auto* window = MainWindowServices();
    if (window == nullptr || results == nullptr) return;
    std::vector<std::wstring> rows;
    for (GList* row = results->rows; row != nullptr; row = row->next) {
        auto* cells = static_cast<GList*>(row->data);
        // A row without a first cell becomes an empty string, so positions still match the
        // library's.
        rows.push_back(cells && cells->data ? plat::text::fromUtf8(static_cast<const char*>(cells->data)) : L"");
    }
    window->ShowSearchRows(rows);
}

void* searchResults(PurpleConnection* connection, const char*, const char*, const char*,
                    PurpleNotifySearchResults* results, gpointer data) {
    newRows(connection, results, data);
    // Null because no dialog is kept that the library could later close.
    return nullptr;
}

PurpleNotifyUiOps ops = {nullptr, nullptr, nullptr, nullptr, searchResults, newRows, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr,       nullptr};

}  // namespace

void InstallNotifyUiOps() { purple_notify_set_ui_ops(&ops); }
