// The shape descriptions callers hand to the immediate-mode renderer: an arc
// or pie, a frustum given by position, direction and lens values, and the
// eight corners of a frustum. Plain values built on the stack; the options
// they point to are the caller's.
#pragma once

#include "Common/Math/qShapes.h"

class qCFrustum;
class qCImDrawOpt;

struct qSImDrawShape
{
    qCImDrawOpt const* m_pOptions = nullptr;            // not owned
};

struct qSImDrawArc : qSImDrawShape
{
    qCOArc3 m_oArc;
    bool m_bFlag;                                       // carried for the back end, read by no operation here
    float m_fValue;                                     // likewise

    qSImDrawArc(qCOArc3 const& a_oArc, qCImDrawOpt const* a_pOptions, bool a_bFlag, float a_fValue)
        : qSImDrawShape{a_pOptions}, m_oArc(a_oArc), m_bFlag(a_bFlag), m_fValue(a_fValue)
    {
    }
};

// Corners: the near plane's top-right, top-left, bottom-left, bottom-right,
// then the far plane's in the same order.
struct qSImDrawFrustumPoints
{
    qCVec3 m_av3Points[8];

    // Each corner from three of the frustum's planes (left, right, top,
    // bottom, near, far); a corner whose planes do not meet stays as it was.
    void ComputeFromFrustum(qCFrustum const& a_oFrustum);
};

struct qSImDrawFrustum
{
    qCMatrix4 m_m4Transform;                            // rows: right, up, forward, position
    float m_fNear = 1.0f;
    float m_fFar = 10.0f;
    float m_fAspect = 1.7777778f;                       // always 16/9
    float m_fFov = 0.0f;                                // full vertical angle, radians
    float m_fRoll = 0.0f;                               // about the forward axis, radians

    qSImDrawFrustum(qCVec3 const& a_vPosition, qCVec3 const& a_vDirection, float a_fFov, float a_fRoll, float a_fNear,
                    float a_fFar);
    qSImDrawFrustum(qCVec3 const& a_vPosition, qCVec3 const& a_vDirection, float a_fFov, float a_fRoll)
        : qSImDrawFrustum(a_vPosition, a_vDirection, a_fFov, a_fRoll, 1.0f, 10.0f)
    {
    }

    // Rows 0 to 2 from the direction and the roll. A nearly vertical
    // direction (x^2 + z^2 below 0.001) takes right = +X; with |y| below 0.01
    // too it has no use and forward becomes +Y.
    void ComputeTransformRotation(qCVec3 const& a_vDirection);
    void ComputePoints(qSImDrawFrustumPoints& a_rOut) const;
};
