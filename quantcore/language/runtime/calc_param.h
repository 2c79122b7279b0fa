#pragma once
// The calculation record shared by the built-ins and handed to functions of
// external formula libraries. External libraries are plug-ins of our own C
// interface (64-bit pointers, the C calling convention), loaded only from the
// installation's plug-in folder:
//
//   extern "C" int32_t NAME(tagCALCPARAM* param);
//
// The function reads the run's bars and up to four arguments and writes
// nBarCount values to pResult; it returns the first valid index of the
// result (a value outside 0..nBarCount-1 means no values). This header is
// the whole contract; it includes nothing but <stdint.h>.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct tagSTKDATA;

typedef struct tagCALCPARAM {
    int32_t nIndexLike;              // 1 for an index commodity, else 0
    int32_t nBarCount;               // number of bars and of result values
    const struct tagSTKDATA* pBars;  // the run's bars, oldest first (40-byte records)
    int32_t nBegin;                  // first valid index of argument 1 when a series, else -1
    int32_t nPeriod;                 // bar period (1 day; 1 when no history is bound)
    const float* pArg1;              // argument 1: its series' values, or its number
    const float* pArg2;              // numbers of arguments 2 to 4, or null
    const float* pArg3;
    const float* pArg4;
    float* pResult;                  // nBarCount values
    int32_t nScratch[6];             // scratch words of the built-ins; 0 at the start of a run
    void* pStock;                    // the bound commodity (opaque to libraries)
} tagCALCPARAM;

typedef int32_t (*CalcFunction)(tagCALCPARAM*);

#ifdef __cplusplus
}
#endif
