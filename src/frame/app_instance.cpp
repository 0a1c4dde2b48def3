// The module's single application object and the pointer the exports call through.
#include "frame/fio_png_dll.h"

namespace {
CFioPngDLL theApp;
}  // namespace

CFioDLL* g_pFioApp = &theApp;
