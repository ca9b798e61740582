#pragma once
// The grid suite's components on the palette, as its packages register them when they
// load: pages for the grids and tree lists, the editors, the containers and bars, the
// printer and the scheduler's storages. Start and Stop are counted; only the first start
// registers.
namespace vel::CxReg {
void Start();
void Stop();
} // namespace vel::CxReg
