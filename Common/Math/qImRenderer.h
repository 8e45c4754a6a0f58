// qCImRenderer: the immediate-mode debug drawing interface every debug-draw
// operation receives. The render back end implements the primitives; the
// derived operations here are built on them once. Nothing is kept between
// calls. Only the operations the math layer draws with are declared so far.
#pragma once

#include "Common/Math/qImDrawOpt.h"
#include "Common/Math/qVec2.h"

class qCPlaneSet;
class qCRenderContext;

class qCImRenderer
{
public:
    qCVec3 m_v3ViewPos;                                 // arrows and distance-sized icons scale with the distance to it
    qCVec3 m_v3ViewUp;
    qCVec3 m_v3ViewBack;                                // from the scene towards the viewer
    qCPlaneSet const* m_pCullPlanes = nullptr;
    qCRenderContext* m_pRenderContext = nullptr;
    void* m_pReserved = nullptr;                        // used by no operation

    qCImRenderer() = default;
    virtual ~qCImRenderer() = default;

    // Back-end primitives.
    virtual void DrawSphere(qCMatrix4 const& a_mFrame, float a_fRadius, qCImDrawOpt const& a_roOptions) const = 0;
    virtual void DrawLine(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float a_fWidth, qCColor const& a_rcColor,
                          qCImDrawOpt const& a_roOptions) const = 0;
    virtual void DrawLine(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, qCImDrawOpt const& a_roOptions) const = 0;

    // Derived operations.
    virtual void DrawSphere(qCVec3 const& a_vCenter, float a_fRadius, qCImDrawOpt const& a_roOptions) const;   // a translated frame
    // At z = 0; the line's width is the options' size, the argument unused.
    virtual void Draw2dLine(qCVec2 const& a_vFrom, qCVec2 const& a_vTo, float a_fWidth,
                            qCImDrawOpt const& a_roOptions) const;
    // Four lines from corner a round to the opposite corner b and back.
    virtual void Draw2dLineRect(qCVec2 const& a_vA, qCVec2 const& a_vB, float a_fWidth,
                                qCImDrawOpt const& a_roOptions) const;
};
