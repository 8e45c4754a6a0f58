// Start-up of the game engine: the command line and the first-call path. The
// first class registration (before main) runs Common_PreMain, which creates
// the yellow pages, the class factory, the core manager and the file manager;
// PostMain destroys them, and a later Common_PreMain makes them again and
// refills the new factory with every registration made so far.
#pragma once

#include "K/Projects/MainCommon/CKParams.h"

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
