// The library's entry routine. The engine's tables are static objects, built by the runtime when
// the library is loaded; the engine itself starts with the program's root object.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
