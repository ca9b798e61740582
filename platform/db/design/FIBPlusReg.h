#pragma once
// The data-access components on the palette, as their pack registers them when it loads:
// the page "Доступ к данным" and the editors of the references published wider than they
// take. Start and Stop are counted; only the first start registers.
namespace vel::FIBPlusReg {
void Start();
void Stop();
} // namespace vel::FIBPlusReg
