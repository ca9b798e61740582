#pragma once
// Blocks scripts allocate with GetMem: known by address, so that a free or a
// resize of something else is refused instead of corrupting the heap, and so
// that writes into a known block stay inside it.
#include <QtGlobal>
#include <cstddef>

namespace vel {

void *AllocScriptBlock(qint64 Size);                  // nullptr for a size of 0 or less
void *ResizeScriptBlock(void *P, qint64 Size);        // nil P allocates; size 0 or less frees (nil)
void FreeScriptBlock(void *P);                        // nil does nothing
// Raises when [P, P + Count) starts inside a block of ours and runs past its end,
// or when P is nil and Count is positive. Memory we did not allocate is the caller's word.
void CheckScriptMemory(const void *P, qint64 Count);

} // namespace vel
