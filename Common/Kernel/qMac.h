// The shell's process entry: main calls PreMain, Main and PreReturn. Main
// fills the application's command line and drives Initialize,
// RunUntilMustTerminate and Terminate. The platform application and its window
// come with the window system; until then PreMain, PreMainLoop and PreReturn
// have nothing to prepare or release.
#pragma once

namespace qMac
{
void PreMain();
int Main(int a_iArgc, char** a_pszArgv);  // 0; does nothing without an application object
void PreMainLoop();                        // after the init functions: the shell finishes launching
void PreReturn();
} // namespace qMac
