#pragma once
// The head of every reader: RETCODE := -1, then the strict RETCODE and the
// MESSAGE text of MEBS_MOBILE.REP.RESULT.

#include "protocol/reply_tree.h"

namespace spot {

template <class Record>
void readHeader(const FieldReader& result, Record& out) {
    out.RETCODE = -1;
    out.RETCODE = result.strict64("RETCODE");
    out.MESSAGE = result.text("MESSAGE");
}

}  // namespace spot
