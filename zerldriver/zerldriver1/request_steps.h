#pragma once
// The request side: node paths of each request kind, the node request step
// and the withdraw step. Called under the request-handler lock.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "node_header.h"

struct REQ_PARM;

// How the steps send (QvZerldriver_Send by default).
using SendFunction = std::function<int(const std::string& service, const std::vector<std::uint16_t>& path, int type,
                                       int extra, std::uint32_t word, std::int64_t wide)>;
void SetRequestSender(SendFunction send);
// "Now" for the history look-back, in driver microseconds (UTC + 8 h);
// null restores the system clock.
void SetRequestClock(std::function<std::int64_t()> clock);
std::int64_t RequestNow();

// Code elements of a code: two bytes each, the first in the low half.
std::vector<std::uint16_t> CodeElements(const std::string& code);
// The text of a NUL-terminated field of at most `size` bytes.
std::string FieldText(const char* field, std::size_t size);

// Runs the snapshot step of a CSnapshot node: a fresh request (mode 2, type
// 102) for its full-image path.
void RunSnapshotStep(const NodePath& fullPath, const std::string& market, const std::string& code);

int ReqReport(const REQ_PARM& parm, bool refOnly, bool withdraw);
int ReqQuote(const REQ_PARM& parm, bool withdraw);
int ReqTick(const REQ_PARM& parm, bool withdraw);
int ReqTrend(const REQ_PARM& parm, bool withdraw);
int ReqHistory(const REQ_PARM& parm, bool withdraw);
