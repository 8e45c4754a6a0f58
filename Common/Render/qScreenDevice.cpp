// Displays and their modes from the platform's display query.
#include "Common/Render/qScreenDevice.h"

#include <algorithm>
#include <vector>

#include "Common/Kernel/qStringFormat.h"
#include "Platform/Shell/PfDisplay.h"

// The caller keeps its own reference on a_pMode and still has to release it; the entry stores the
// handle that the retain call returns and gives that one back in its destructor.
qCScreenResolution::qCScreenResolution(qCUInt2 const& a_u2Size, uint32_t a_uRefreshRate, uint32_t a_uDepth,
                                       Pf::DisplayMode* a_pMode)
    : m_u2Size(a_u2Size), m_uRefreshRate(a_uRefreshRate), m_uDepth(a_uDepth), m_pMode(Pf::RetainDisplayMode(a_pMode))
{
}

qCScreenResolution::qCScreenResolution(qCScreenResolution const& a_ro)
    : m_u2Size(a_ro.m_u2Size), m_uRefreshRate(a_ro.m_uRefreshRate), m_uDepth(a_ro.m_uDepth),
      m_pMode(Pf::RetainDisplayMode(a_ro.m_pMode))
{
}

qCScreenResolution& qCScreenResolution::operator=(qCScreenResolution const& a_ro)
{
    // Retain first: a_ro may be this or share the handle.
    Pf::DisplayMode* const pMode = Pf::RetainDisplayMode(a_ro.m_pMode);
    Pf::ReleaseDisplayMode(m_pMode);
    m_u2Size = a_ro.m_u2Size;
    m_uRefreshRate = a_ro.m_uRefreshRate;
    m_uDepth = a_ro.m_uDepth;
    // Takes over the reference retained at the top, so no second retain is needed. On
    // self-assignment the count goes up by one and down by one, and the handle survives.
    m_pMode = pMode;
    return *this;
}

qCScreenResolution::~qCScreenResolution()
{
    Pf::ReleaseDisplayMode(m_pMode);
}

// The identifier counts the platform's displays, not the entries of the list: with one device
// already in a_rvDevices, the first display appended at index 1 is still "Display1".
void qCScreenDevice::Enum(qCTVector<qCScreenDevice>& a_rvDevices, bool)
{
    std::vector<Pf::DisplayInfo> aDisplays;
    if (!Pf::GetOnlineDisplays(aDisplays))
        return;
    unsigned int uPosition = 0;
    for (Pf::DisplayInfo const& rInfo : aDisplays)
    {
        qCTString<char> sId;
        qStringBlindFormat(sId, "Display{0}", ++uPosition);
        qCScreenDevice& rDevice =
            a_rvDevices.AddParam(rInfo.sName.empty() ? qCTStr<char>(sId) : qCTStr<char>(rInfo.sName));
        rDevice.m_sId = sId;
        rDevice.m_u2Size = qCUInt2(rInfo.uWidth, rInfo.uHeight);
        // The origin is signed because a display can lie left of or above the desktop's origin:
        // one of 1280x1024 placed to the left starts at x = -1280 and ends at x = 0.
        rDevice.m_oBounds = qCIntRect(rInfo.iX, rInfo.iY, static_cast<int32_t>(rInfo.uWidth),
                                      static_cast<int32_t>(rInfo.uHeight));
        rDevice.m_bMain = rInfo.bMain;
        rDevice.m_uDisplayId = rInfo.uId;
        rDevice.m_uRefreshRate = rInfo.uRefreshRate;
        rDevice.m_uDepth = rInfo.uDepth;
    }
}

void qCScreenDevice::EnumAvailableResolutions(qCTVector<qCScreenResolution>& a_rvResolutions, bool a_bMerge,
                                              uint32_t a_uDepth, qCUInt2 const& a_u2MinSize) const
{
    std::vector<Pf::DisplayModeInfo> aModes;
    if (!Pf::GetDisplayModes(m_uDisplayId, aModes) || aModes.empty())
        return;
    for (Pf::DisplayModeInfo const& rMode : aModes)
    {
        bool const bUsable = rMode.uDepth == 32 || rMode.uDepth == 16;
        // Width and height are compared separately and equality passes: with a minimum of
        // 1024x768, a 1280x720 mode is dropped for its height although it is wide enough, and
        // 1024x768 stays.
        bool bKeep = bUsable && (a_uDepth == 0 || rMode.uDepth == a_uDepth) && rMode.uWidth >= a_u2MinSize.m_uX &&
                     rMode.uHeight >= a_u2MinSize.m_uY;
        if (bKeep && a_bMerge)
        {
            // A listed entry of the same size and depth takes the higher rate and
            // keeps its own mode; without one the mode is appended.
            for (qCScreenResolution& rEntry : a_rvResolutions)
            {
                if (rEntry.m_u2Size.m_uX != rMode.uWidth || rEntry.m_u2Size.m_uY != rMode.uHeight ||
                    rEntry.m_uDepth != rMode.uDepth)
                    continue;
                // A match drops the mode whatever its rate. With 1920x1080 at 60 listed, a 50
                // hertz mode changes nothing; with 50 listed, a 60 hertz mode raises the entry to
                // 60. The scan goes on past an entry that needs no raise and stops at the first
                // one it raises.
                bKeep = false;
                if (rEntry.m_uRefreshRate < rMode.uRefreshRate)
                {
                    rEntry.m_uRefreshRate = rMode.uRefreshRate;
                    break;
                }
            }
        }
        if (bKeep)
            a_rvResolutions.AddParam(qCUInt2(rMode.uWidth, rMode.uHeight), rMode.uRefreshRate, rMode.uDepth,
                                     rMode.pMode);
        // The query leaves one reference per mode to this loop. It is given back for kept and
        // dropped modes alike; a kept entry has retained its own in the constructor by now.
        Pf::ReleaseDisplayMode(rMode.pMode);
    }
    // The class declares copying but no move, so sorting shuffles entries through the copy
    // constructor and assignment, which keep the handle references balanced.
    std::sort(a_rvResolutions.begin(), a_rvResolutions.end(),
              [](qCScreenResolution const& a_roA, qCScreenResolution const& a_roB) {
                  if (a_roA.m_u2Size.m_uX != a_roB.m_u2Size.m_uX)
                      return a_roA.m_u2Size.m_uX > a_roB.m_u2Size.m_uX;
                  return a_roA.m_u2Size.m_uY > a_roB.m_u2Size.m_uY;
              });
}

namespace
{
// In 64 bits: the far corner of a rectangle read from a file must not overflow.
bool _qIsStrictlyInside(qCIntRect const& a_oBounds, int64_t a_iX, int64_t a_iY)
{
    // Widening the corner first makes the sums below 64-bit as well. Bounds of 0, 0, 100, 50
    // accept x from 1 to 99 and y from 1 to 49; a width or height of 1 or less accepts nothing.
    int64_t const iLeft = a_oBounds.m_i2TopLeft.m_iX;
    int64_t const iTop = a_oBounds.m_i2TopLeft.m_iY;
    return a_iX > iLeft && a_iY > iTop && a_iX < iLeft + a_oBounds.m_i2Size.m_iX &&
           a_iY < iTop + a_oBounds.m_i2Size.m_iY;
}
} // namespace

bool qCScreenDevice::ContainsPixelPosition(qCInt2 const& a_i2Pos) const
{
    return _qIsStrictlyInside(m_oBounds, a_i2Pos.m_iX, a_i2Pos.m_iY);
}

// Two opposite corners are enough because the bounds are a plain upright rectangle. In bounds of
// 100x50 at the origin, a rectangle at 1, 1 of 98x48 ends at 99, 49 and fits; a width of 99 ends
// at 100 and does not.
bool qCScreenDevice::ContainsPixelRect(qCIntRect const& a_oRect) const
{
    int64_t const iX = a_oRect.m_i2TopLeft.m_iX;
    int64_t const iY = a_oRect.m_i2TopLeft.m_iY;
    return _qIsStrictlyInside(m_oBounds, iX, iY) &&
           _qIsStrictlyInside(m_oBounds, iX + a_oRect.m_i2Size.m_iX, iY + a_oRect.m_i2Size.m_iY);
}

// Since edges are outside, a point on the seam of two adjoining displays belongs to neither: with
// one ending at x = 0 and the next starting there, x = 0 gives false.
bool qCScreenDevice::AnyContainsPixelPosition(qCTVector<qCScreenDevice> const& a_rvDevices, qCInt2 const& a_i2Pos)
{
    for (qCScreenDevice const& rDevice : a_rvDevices)
        if (rDevice.ContainsPixelPosition(a_i2Pos))
            return true;
    return false;
}

// The whole rectangle must fit one display; parts on neighbouring displays are not added up. An
// empty list gives false.
bool qCScreenDevice::AnyContainsPixelRect(qCTVector<qCScreenDevice> const& a_rvDevices, qCIntRect const& a_oRect)
{
    for (qCScreenDevice const& rDevice : a_rvDevices)
        if (rDevice.ContainsPixelRect(a_oRect))
            return true;
    return false;
}
