// The display mode record shared by the display list and the windows that go
// full screen on one. Platform/Shell only.
#pragma once

#include <SDL2/SDL.h>

#include <atomic>

namespace Pf
{
    struct DisplayMode
    {
        SDL_DisplayMode  oMode{};
        std::atomic<int> iReferences{1};
    };
}
