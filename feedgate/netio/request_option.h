#pragma once
// The process-wide request option of the data service: while it is off no
// data manager sends a request to the market-data servers (fetches answer
// from what is held). On at start. Any thread may read or set it.

bool RequestNetworkIOOption();
void SetRequestNetworkIOOption(bool on);
