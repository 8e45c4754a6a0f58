// Displays and display modes on SDL2. Display 0 is the main one. The video
// subsystem is started for the query when the shell has not started it.
#include "Platform/Shell/PfDisplay.h"
#include "Platform/Shell/PfDisplay_local.h"

namespace
{
    // Not owned: the caller's vector has to stay alive while it is set. Null selects SDL.
    const std::vector<Pf::FakeDisplay>* s_pFakeDisplays = nullptr;
    // Caps the list and, for SDL displays, the ids that the mode queries accept: 0 to 31.
    constexpr int c_iMaxDisplays = 32;

    // Copies the SDL struct into a new heap handle, which the receiver gives back through
    // ReleaseDisplayMode.
    Pf::DisplayMode* _pfNewMode(const SDL_DisplayMode& a_roMode)
    {
        Pf::DisplayMode* pMode = new Pf::DisplayMode;
        pMode->oMode = a_roMode;
        return pMode;
    }

    // Keeps the video subsystem up for one query when nobody else holds it.
    class VideoScope
    {
    public:
        // m_bStarted becomes true only if video was down and this call brought it up. When the
        // shell already runs video, the second test is never reached and the destructor leaves the
        // subsystem alone.
        VideoScope() : m_bStarted(SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {}
        ~VideoScope()
        {
            if (m_bStarted)
                SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        // Asks SDL rather than m_bStarted, which is false both when video was already running and
        // when starting it failed.
        bool IsUp() const { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

    private:
        bool m_bStarted;
    };

    // Goes by storage size, not by significant colour bits: an SDL format with 24 colour bits in 4
    // bytes gives 32, while a packed 3-byte format gives 0.
    uint32_t _pfDepth(uint32_t a_uFormat)
    {
        return Pf::DepthFromBytesPerPixel(SDL_BYTESPERPIXEL(a_uFormat));
    }
}

namespace Pf
{
    DisplayMode* RetainDisplayMode(DisplayMode* a_pMode)
    {
        if (a_pMode)
            ++a_pMode->iReferences;
        return a_pMode;
    }

    void ReleaseDisplayMode(DisplayMode* a_pMode)
    {
        // Null is ignored. When the count reaches 0 the handle is deleted, so a caller must not
        // use its pointer after giving up its own reference.
        if (a_pMode && --a_pMode->iReferences == 0)
            delete a_pMode;
    }

    uint32_t DepthFromBytesPerPixel(uint32_t a_uBytes)
    {
        switch (a_uBytes)
        {
            case 4:  return 32;
            case 2:  return 16;
            case 1:  return 8;
            default: return 0;
        }
    }

    // Appends to the vector without clearing it. The uId given to each display is its index in the
    // source list, which is what GetDisplayModes and CopyCurrentDisplayMode expect back.
    bool GetOnlineDisplays(std::vector<DisplayInfo>& a_rDisplays)
    {
        if (s_pFakeDisplays)
        {
            uint32_t uId = 0;
            for (const FakeDisplay& rFake : *s_pFakeDisplays)
            {
                // With 40 fakes, ids 0 to 31 are listed and the loop stops when uId reaches 32.
                if (uId == c_iMaxDisplays)
                    break;
                DisplayInfo oInfo;
                oInfo.sName = rFake.sName;
                oInfo.iX = rFake.iX;
                oInfo.iY = rFake.iY;
                oInfo.uWidth = rFake.uWidth;
                oInfo.uHeight = rFake.uHeight;
                // With every iMain at -1 only id 0 is main. An explicit 0 on the first and 1 on
                // the second moves the mark to id 1. This must read uId before the increment
                // below.
                oInfo.bMain = rFake.iMain < 0 ? uId == 0 : rFake.iMain != 0;
                oInfo.uRefreshRate = rFake.uRefreshRate;
                oInfo.uDepth = DepthFromBytesPerPixel(rFake.uBytesPerPixel);
                oInfo.uId = uId++;
                a_rDisplays.push_back(oInfo);
            }
            return true;
        }
        VideoScope oVideo;
        // -1 stands for video that could not be started, so it shares the failure path with SDL's
        // own negative result. A count of 0 is a success that appends nothing.
        int iCount = oVideo.IsUp() ? SDL_GetNumVideoDisplays() : -1;
        if (iCount < 0)
            return false;
        if (iCount > c_iMaxDisplays)
            iCount = c_iMaxDisplays;
        for (int i = 0; i < iCount; ++i)
        {
            DisplayInfo oInfo;
            SDL_Rect oBounds{};
            // If the bounds can't be read, the display is still listed with zero origin and size.
            if (SDL_GetDisplayBounds(i, &oBounds) == 0)
            {
                oInfo.iX = oBounds.x;
                oInfo.iY = oBounds.y;
                // Negative sizes become 0, since a plain cast would turn -1 into 4294967295.
                oInfo.uWidth = oBounds.w > 0 ? static_cast<uint32_t>(oBounds.w) : 0;
                oInfo.uHeight = oBounds.h > 0 ? static_cast<uint32_t>(oBounds.h) : 0;
            }
            // SDL may return null here, and a std::string must not be assigned from a null
            // pointer.
            if (const char* szName = SDL_GetDisplayName(i))
                oInfo.sName = szName;
            oInfo.bMain = i == 0;
            SDL_DisplayMode oMode{};
            if (SDL_GetCurrentDisplayMode(i, &oMode) == 0)
            {
                oInfo.uRefreshRate = oMode.refresh_rate > 0 ? static_cast<uint32_t>(oMode.refresh_rate) : 0;
                oInfo.uDepth = _pfDepth(oMode.format);
            }
            oInfo.uId = static_cast<uint32_t>(i);
            a_rDisplays.push_back(oInfo);
        }
        return true;
    }

    // Each appended entry carries its own mode handle, so the receiver has to release every pMode,
    // not just the one it picks.
    bool GetDisplayModes(uint32_t a_uDisplayId, std::vector<DisplayModeInfo>& a_rModes)
    {
        if (s_pFakeDisplays)
        {
            if (a_uDisplayId >= s_pFakeDisplays->size() || (*s_pFakeDisplays)[a_uDisplayId].aModes.empty())
                return false;
            for (const FakeDisplayMode& rFake : (*s_pFakeDisplays)[a_uDisplayId].aModes)
            {
                SDL_DisplayMode oMode{};
                oMode.w = static_cast<int>(rFake.uWidth);
                oMode.h = static_cast<int>(rFake.uHeight);
                oMode.refresh_rate = static_cast<int>(rFake.uRefreshRate);
                a_rModes.push_back({rFake.uWidth, rFake.uHeight, rFake.uRefreshRate,
                                    DepthFromBytesPerPixel(rFake.uBytesPerPixel), _pfNewMode(oMode)});
            }
            return true;
        }
        VideoScope oVideo;
        // The range test comes before the cast to int, so an id such as 4294967295 is refused
        // instead of reaching SDL as -1.
        if (!oVideo.IsUp() || a_uDisplayId >= static_cast<uint32_t>(c_iMaxDisplays))
            return false;
        const int iDisplay = static_cast<int>(a_uDisplayId);
        const int iCount = SDL_GetNumDisplayModes(iDisplay);
        // Covers both SDL's negative error code and a display that offers no modes.
        if (iCount <= 0)
            return false;
        for (int i = 0; i < iCount; ++i)
        {
            SDL_DisplayMode oMode{};
            // Modes that can't be read or have no area are left out, so a position in a_rModes
            // need not equal SDL's mode index.
            if (SDL_GetDisplayMode(iDisplay, i, &oMode) != 0 || oMode.w <= 0 || oMode.h <= 0)
                continue;
            a_rModes.push_back({static_cast<uint32_t>(oMode.w), static_cast<uint32_t>(oMode.h),
                                oMode.refresh_rate > 0 ? static_cast<uint32_t>(oMode.refresh_rate) : 0u,
                                _pfDepth(oMode.format), _pfNewMode(oMode)});
        }
        return true;
    }

    DisplayMode* CopyCurrentDisplayMode(uint32_t a_uDisplayId)
    {
        if (s_pFakeDisplays)
        {
            if (a_uDisplayId >= s_pFakeDisplays->size())
                return nullptr;
            const FakeDisplay& rFake = (*s_pFakeDisplays)[a_uDisplayId];
            // Only size and rate are filled in; the format stays 0, and GetDisplayModeInfo
            // therefore reports depth 0 for this handle.
            SDL_DisplayMode oMode{};
            oMode.w = static_cast<int>(rFake.uWidth);
            oMode.h = static_cast<int>(rFake.uHeight);
            oMode.refresh_rate = static_cast<int>(rFake.uRefreshRate);
            return _pfNewMode(oMode);
        }
        VideoScope oVideo;
        SDL_DisplayMode oMode{};
        if (!oVideo.IsUp() || a_uDisplayId >= static_cast<uint32_t>(c_iMaxDisplays) ||
            SDL_GetCurrentDisplayMode(static_cast<int>(a_uDisplayId), &oMode) != 0)
            return nullptr;
        return _pfNewMode(oMode);
    }

    bool GetDisplayModeInfo(const DisplayMode* a_pMode, DisplayModeInfo& a_rInfo)
    {
        if (!a_pMode)
            return false;
        const SDL_DisplayMode& roMode = a_pMode->oMode;
        // The handle keeps SDL's signed values, so they are clamped here again, just as when
        // listing.
        a_rInfo.uWidth = roMode.w > 0 ? static_cast<uint32_t>(roMode.w) : 0;
        a_rInfo.uHeight = roMode.h > 0 ? static_cast<uint32_t>(roMode.h) : 0;
        a_rInfo.uRefreshRate = roMode.refresh_rate > 0 ? static_cast<uint32_t>(roMode.refresh_rate) : 0;
        a_rInfo.uDepth = roMode.format ? _pfDepth(roMode.format) : 0;
        // No reference is handed out, so the receiver has nothing to release. A handle already
        // stored in a_rInfo is overwritten without being released; the caller must have dealt with
        // it before.
        a_rInfo.pMode = nullptr;
        return true;
    }

    void SetFakeDisplays(const std::vector<FakeDisplay>* a_pDisplays)
    {
        // Only the pointer is kept, so later changes to the caller's list show up in the next
        // query.
        s_pFakeDisplays = a_pDisplays;
    }
}
