// Test-only: a small profile of the engine's tab layout, of two phases
// (three reflections and one, in rows of their own) and one excluded region.
#pragma once

namespace plovisk_test {

inline const char* const kEngineProfile =
    "SiC + Zn  Chi2:  1.2000  CELL:   3.08000   3.08000  15.11000   90.0000   90.0000  120.0000   SPGR: P 63 m c\n"
    "  2      5   1.54051   1.54051   0.00000   0.00000   0.00000    0\n"
    "     3     1     0     0     1\n"
    "      30.07000      30.09000\n"
    " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n"
    "     30.0000\t  10.000\t  12.000\t -27.000\t  -1.000\n"
    "     30.0200\t 100.000\t  96.000\t -21.000\t  -1.000\n"
    "     30.0400\t  50.000\t  52.000\t -27.000\t  -1.000\n"
    "     30.0600\t  11.000\t  10.000\t -24.000\t  -1.000\n"
    "     30.0800\t  12.000\t  10.000\t -25.000\t  -1.000\n"
    "     30.0150\t        \t        \t        \t        \t       0\t(  1  0  2)\t  1  6 :  1\n"
    "     30.0450\t        \t        \t        \t        \t       0\t(  0  0  6)\t  2  2 :  1\n"
    "     31.5000\t        \t        \t        \t        \t       0\t(  1  1  2)\t  3  2 :  1\n"
    "     30.0300\t        \t        \t        \t        \t      -6\t(  1  1  1)\t  1  8 :  2\n";

}  // namespace plovisk_test
