// The language where it is easy to get wrong: each table is one rule, its expected values the
// ones the language documents (a script's value as "TypeName:text", or "error N").
#include "VbsTestHost.h"
#include <gtest/gtest.h>

using namespace vel;
using namespace vel::vbs;
using namespace vel::vbs::testing;

// A constant of the script is seen in every procedure, as a global variable is.
TEST(VbsConformance, ScriptConstantsInProcedures)
{
    RunTable({
        {"Const MAXN = 10\nFunction F() : F = MAXN : End Function", "F()", "Integer:10"},
        {"Option Explicit\nConst MAXN = 10\nDim r\nSub S() : r = MAXN * 2 : End Sub\nS", "r", "Integer:20"},
        {"Function F() : F = Later : End Function\nConst Later = \"x\"", "F()", "String:x"},
        {"Const K = 3\nClass C\n Function M() : M = K + 1 : End Function\nEnd Class\nSet o = New C", "o.M()",
         "Integer:4"},
        {"Const A = 2, B = A\nFunction F() : F = B : End Function", "F()", "Integer:2"},
        {"Const K = 1\nFunction F() : Const K = 5 : F = K : End Function", "F() & K", "String:51"},
        {"Const K = 1\nConst K = 2", "1", "error 1041"},
        {"If True Then\n Const N = 7\nEnd If\nFunction F() : F = N : End Function", "F()", "Integer:7"},
    });
}
