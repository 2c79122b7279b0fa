// Feeds any bytes, as another program could send them by WM_COPYDATA, to the
// decoder of typed texts.
#include <cstddef>
#include <cstdint>

#include "process_msg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    plat::CopyDataStruct cds{0, static_cast<std::uint32_t>(size), data};
    CRecvProcessMsg recv(&cds);
    recv.justdoit();
    return 0;
}
