#pragma once
// Stand-ins for the item class and script routine registries, shared by the test program
// and the packages it loads; every call is recorded in order.
#include <string>
#include <vector>

namespace veltest {

void RegisterItemClass(const std::string &name);
void UnregisterItemClass(const std::string &name);
void RegisterProc(const std::string &name);
void UnregisterProc(const std::string &name);

bool ItemClassRegistered(const std::string &name);
bool ProcRegistered(const std::string &name);
// "+item:X", "-item:X", "+proc:X", "-proc:X" in call order.
std::vector<std::string> &Calls();

} // namespace veltest
