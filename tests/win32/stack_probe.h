// The assembly thunks of stack_probe.S.
#pragma once

#include <cstdint>

#include "records/row_protocol.h"

extern "C" {
uint32_t FioCallMeasuringStack(void (*function)(), const uint32_t* args, uint32_t count,
                               uint32_t* result);

// Forward every call to the handlers below, which the test defines.
int32_t __stdcall FioReadRowProbe(HostTransferContext* context, int32_t left, int32_t top,
                                  int32_t pixelCount, int32_t rowSpan, BYTE** rows,
                                  int32_t rowFlags, int32_t reserved, uint32_t channel);
INT_PTR __stdcall FioWriteRowProbe(HostTransferContext* context, int32_t left, int32_t top,
                                   int32_t pixelCount, int32_t rowSpan, int32_t rowFlags,
                                   int32_t reserved, uint32_t channel);
// frame[0] is the caller's return address, frame[1] onwards the arguments.
int32_t FioReadRowProbeHandler(const uint32_t* frame);
INT_PTR FioWriteRowProbeHandler(const uint32_t* frame);
}
