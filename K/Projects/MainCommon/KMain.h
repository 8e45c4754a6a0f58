// Start-up of the game engine: the command line and the first-call path. The
// first class registration (before main) runs Common_PreMain, which creates
// the yellow pages, the class factory, the core manager and the file manager;
// PostMain destroys them, and a later Common_PreMain makes them again and
// refills the new factory with every registration made so far.
#pragma once

#include "K/Projects/MainCommon/CKParams.h"

class CKGameLoop;

// The host's entry points (main thread). A start that failed (a module
// that did not initialise, a game file that did not load) leaves every step
// answering false; the shutdown is safe after either.
extern "C" void Zorb_Init(char const* a_szCommandLine);
extern "C" bool Zorb_LoopStep();  // false once the game has exited, or when the start failed
extern "C" void Zorb_Shutdown();

int Common_Initialize();   // 1, or 0 at the first step that fails
void Common_Destroy();     // what exists goes, level and game objects first; the first-call path is undone
bool Common_Loop();
CKGameLoop* Common_GetGameLoop();
int DestroyProject();      // the game loop's Destroy: 1
void InitializeGlobal();
void DestroyGlobal();

int Common_ReadKParam(char const* a_szCommandLine);         // 1
int Common_ReadKParam(int a_iArgCount, char** a_ppArgs);    // joins whole arguments, up to 4095 characters
// After the first blank following the first occurrence of the key, or the
// occurrence itself when no blank follows; null when absent.
char const* GetParamFromArgs(char const* a_szText, char const* a_szKey);

void Common_PreMain();
void PreMain();
int MakeFirstAllocation();
void DestroyFirstAllocation();
void InitModules();
void DestroyModules();
void PostMain();
CKParams* Common_GetKParam();
