// The graphics module's process-wide state that scene nodes read: the
// render-frame counter they stamp themselves with, and the identity matrix.
#pragma once

#include <cstdint>

struct CMatrix34;

// 1 at program start, advanced at the start of every CKGraphic::Update:
// 0xFFFE is followed by 1, so 0 and 0xFFFF never occur and a stamp of 0
// never matches. Main thread.
extern uint16_t g_ui16ThisRenderFrame;
extern CMatrix34* g_pIdentityMatrix;  // from InitializeModule to DestroyModule
