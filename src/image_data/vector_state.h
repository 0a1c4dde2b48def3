// The state of the processor's vector registers that the SSE2 loops depend on.
// A processor with 256-bit registers whose upper halves are left in use (by
// the system's own code, a library or the host, none of which need clear them
// for us) makes every SSE2 instruction wait for the last value of the register
// it writes: the loops lose their overlap and run two to four times slower.
#pragma once

// Clears the upper halves of the vector registers where the processor and the
// system have them, before a loop of SSE2 code; elsewhere it does nothing.
void ClearVectorUpperHalves();
