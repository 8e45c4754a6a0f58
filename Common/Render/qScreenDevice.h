// The connected displays (qCScreenDevice) and the usable modes of one display
// (qCScreenResolution), as plain values built from the platform's display
// query. The lists belong to the caller and are appended to, never cleared.
// Main thread only.
#pragma once

#include <cstdint>

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qString.h"
#include "Common/Math/qInt2.h"
#include "Common/Math/qRect.h"

namespace Pf
{
    struct DisplayMode;
}

// One usable display mode. Holds one reference on the platform's mode handle:
// building with a handle and copying retain it, destruction releases it.
class qCScreenResolution
{
public:
    qCScreenResolution() = default;
    qCScreenResolution(qCUInt2 const& a_u2Size, uint32_t a_uRefreshRate, uint32_t a_uDepth, Pf::DisplayMode* a_pMode);
    qCScreenResolution(qCScreenResolution const& a_ro);
    qCScreenResolution& operator=(qCScreenResolution const& a_ro);
    ~qCScreenResolution();

    qCUInt2 m_u2Size;
    uint32_t m_uRefreshRate = 0;            // whole hertz
    uint32_t m_uDepth = 0;                  // bits per pixel: 32 or 16
    Pf::DisplayMode* m_pMode = nullptr;     // may be null
};

class qCScreenDevice
{
public:
    qCScreenDevice() = default;
    explicit qCScreenDevice(qCTStr<char> const& a_rsName) : m_sName(a_rsName) {}

    // Appends one device per online display, in the platform's order; nothing
    // when the displays cannot be listed. The bool has no effect.
    static void Enum(qCTVector<qCScreenDevice>& a_rvDevices, bool a_bUnused);

    // Appends this display's usable modes (depth 32 or 16) of a_uDepth (0: any)
    // and at least a_u2MinSize, then sorts the whole list, older entries too, by
    // width then height, largest first (equal sizes in no defined order). With
    // a_bMerge each size and depth is listed once, at the highest refresh rate
    // seen, keeping the mode it was first listed with. A display without modes
    // leaves the list untouched and unsorted.
    void EnumAvailableResolutions(qCTVector<qCScreenResolution>& a_rvResolutions, bool a_bMerge, uint32_t a_uDepth,
                                  qCUInt2 const& a_u2MinSize) const;

    // Strictly inside the bounds: a point on the left or top edge is outside.
    bool ContainsPixelPosition(qCInt2 const& a_i2Pos) const;
    bool ContainsPixelRect(qCIntRect const& a_oRect) const;   // origin and origin + size both inside
    static bool AnyContainsPixelPosition(qCTVector<qCScreenDevice> const& a_rvDevices, qCInt2 const& a_i2Pos);
    static bool AnyContainsPixelRect(qCTVector<qCScreenDevice> const& a_rvDevices, qCIntRect const& a_oRect);

    bool m_bMain = false;
    // This platform's enumeration never sets these three; they keep their defaults.
    bool m_bReserved = false;
    float m_fReserved = 1.0f;
    qCTString<char> m_sReserved;
    qCTString<char> m_sName;                // the display's own name, else the identifier
    qCTString<char> m_sId;                  // "Display{0}", 1-based position in the list
    qCUInt2 m_u2Size;
    uint32_t m_uDepth = 0;                  // current mode: 32, 16, 8 or 0
    uint32_t m_uRefreshRate = 0;            // current mode, whole hertz; 0 when unknown
    qCIntRect m_oBounds;                    // origin on the desktop and size
    uint32_t m_uDisplayId = 0;              // the platform's display id
};
