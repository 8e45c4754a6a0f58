// The shell's process entry and event pump: main calls PreMain, Main and
// PreReturn; Main fills the application's command line and drives Initialize,
// RunUntilMustTerminate and Terminate. The engine pumps the platform's events
// itself once per frame; three callbacks installed by the render window learn
// of termination requests, activation and input events. Main thread only.
#pragma once

#include "Common/Kernel/qString.h"

// The default framebuffer of the render window's OpenGL context, written by
// the render window when it creates its context.
extern int g_iMacDefaultFbo;

namespace qMac
{
using tShutDownPf = bool (*)();
using tSetAppActivePf = void (*)(bool a_bActive);
using tHandleInputEventPf = void (*)(void* a_pEvent);  // a Pf::Event const*

void PreMain();                            // starts the window system and the application
int Main(int a_iArgc, char** a_pszArgv);  // 0; does nothing without an application object
void PreMainLoop();                        // after the init functions: windows show, the main one gets focus
void PreReturn();                          // removes the callbacks, stops the application and the window system
void DrainAutoreleasePool();               // nothing to drain on this platform

// Drains every pending event without waiting. Key downs and ups, modifier
// changes and mouse-button downs and ups go to HandleInputEvent first, exactly
// once, then every event is dispatched to its window and view.
void PeekTranslateDispatchMessage();

void SetShutDownPf(tShutDownPf a_pfShutDown);                 // null removes it
bool ShutDown();                                              // false (refused) without a function
void SetSetAppActivePf(tSetAppActivePf a_pfSetAppActive);
void SetAppActive(bool a_bActive);
void SetHandleInputEventPf(tHandleInputEventPf a_pfHandleInputEvent);
void HandleInputEvent(void* a_pEvent);

unsigned int PressedMouseButtons();        // bit 0 left, 1 right, 2 middle, 3 back, 4 forward
int GetDefaultFbo();

// The user's application-data folder, ending in "/" (empty without a home).
qCTString<char> GetCurrentUserDirectory();
void GetAppStoreUserDataDirectory(qCTString<char>& a_rsOut);
void GetAppStoreResourcePath(qCTString<char>& a_rsOut);      // the executable's folder
} // namespace qMac
