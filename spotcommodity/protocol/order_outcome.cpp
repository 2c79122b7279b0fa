/*
 * Stores a locally made order or cancel result, then raises its kind; storing comes first so that
 * whoever reads on the raise finds this result.
 */
#include "protocol/order_outcome.h"

#include "protocol/operation_table.h"
#include "store/query_result.h"

namespace spot {

bool reportOrderOutcome(std::string_view operation, const ResultHeader& result) {
    QueryResult* store = QueryResult::instance();
    if (operation == "ordersubmit") {
        store->set_order(result);
        store->raise(kOrderSubmit);
    } else if (operation == "ordercancel") {
        store->set_cancel(result);
        store->raise(kOrderCancel);
    } else {
        return false;
    }
    return true;
}

}  // namespace spot
