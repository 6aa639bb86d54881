// Included once by each test executable of the Qt layer: the font
// configuration library keeps its cache for the life of the process, which
// the leak checker would report at every exit. Leaks elsewhere (Qt's own
// libraries and our code) are still reported.
#pragma once

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
