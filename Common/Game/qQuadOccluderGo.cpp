// Quad occluders: reflection, stored form, context registration, and the
// context's culler setup.
#include "Common/Game/qQuadOccluderGo.h"

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Math/qOBox3.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Serialization/qSerializer.h"

// Turns wall-sized rectangles into the plane sets a culler uses to hide what lies behind them. An
// occluder joins the context's list on entering a scene or at game start, as its edition flag
// decides, and keeps a pointer to the context while it is listed. That pointer guards against
// double entry and makes leaving harmless when repeated. At culler setup the context's callback
// rebuilds the sets from the listed occluders' current bounds and matrices, so bounds must be
// recomputed after the matrix changes.
qIMPLEMENT_CLASS(qCQuadOccluderGo);
qIMPLEMENT_CLASS(qCOcclusionSceneContext);

void qCQuadOccluderGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // Minor version 1 adds the edition flag to the stored form; Serialize tests for it.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    a_roMetaClass.SetLabel("Quad occluder"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_occluder_32.png"_qs);
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Render());
    // The flag goes through its accessors so that an edit also joins or leaves the context.
    _qRegisterAccessorProperty<qCQuadOccluderGo>(a_roMetaClass, 199716896, "_UiGetActiveInEdition/_UiSetActiveInEdition"_qs,
                                                 &qCQuadOccluderGo::_UiGetActiveInEdition,
                                                 &qCQuadOccluderGo::_UiSetActiveInEdition);
    // The sample only supplies the field's offset; it has no context, so its destructor
    // unregisters nothing.
    qCQuadOccluderGo const oSample;
    qTRegisterAttribute<qCVec2>(a_roMetaClass, 36002770, "m_v2HalfSize"_qs, qLogicGoOffset(oSample, oSample.m_v2HalfSize))
        .SetUnit(qCUnit::M);
}

qCQuadOccluderGo::~qCQuadOccluderGo() { _UnregisterFromContext(); }

bool qCQuadOccluderGo::Serialize(qISerializer& a_roSerializer)
{
    // Saving writes the current minor version, while loading follows the version found in the
    // data. Minor 0 data ends after the half size and leaves the flag at its present value.
    unsigned int const uMinor = a_roSerializer.IsSaving() ? 1u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qCMatrixGo::Serialize(a_roSerializer) || !m_v2HalfSize.Serialize(a_roSerializer, ""))
        return false;
    return uMinor < 1 || a_roSerializer.Serialize(m_bActiveInEdition, "");
}

void qCQuadOccluderGo::OnGameRegister()
{
    qCGameObject::OnGameRegister();
    // Loading fills the matrix and half size without touching the bounds, so they are computed
    // before a setup can read them.
    _ComputeWorldBounds();
    if (m_bActiveInEdition)
        _RegisterToContext();
}

void qCQuadOccluderGo::OnGameUnregister()
{
    // Leaves the list whichever mode joined it, even if GameStop was not called.
    _UnregisterFromContext();
    qCGameObject::OnGameUnregister();
}

void qCQuadOccluderGo::GameStart()
{
    qCGameObject::GameStart();
    // An occluder active in edition has been listed since OnGameRegister.
    if (!m_bActiveInEdition)
        _RegisterToContext();
}

void qCQuadOccluderGo::GameStop()
{
    if (!m_bActiveInEdition)
        _UnregisterFromContext();
    qCGameObject::GameStop();
}

void qCQuadOccluderGo::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qCBox3 oLocal;
    ComputeLocalBounding(oLocal);
    a_roRenderer.DrawOBox(oLocal, m_m4Initial, a_roInfo.m_oDefaultOptions);
}

void qCQuadOccluderGo::_ImDraw(qCImRenderer const& a_roRenderer) const
{
    qCBox3 oLocal;
    ComputeLocalBounding(oLocal);
    a_roRenderer.DrawOBox(oLocal, m_m4Initial, qCImDrawOpt());
}

void qCQuadOccluderGo::GetWorldOBox(qCOBox3& a_roBox) const
{
    a_roBox.m_m4Transform = m_m4Initial;
    // Half a unit deeper on each side than the culling box, which stays unaffected.
    a_roBox.m_b3Box = qCBox3(qCVec3(-m_v2HalfSize.m_fX, -m_v2HalfSize.m_fY, -0.51f),
                             qCVec3(m_v2HalfSize.m_fX, m_v2HalfSize.m_fY, 0.51f));
}

void qCQuadOccluderGo::SetInitialPos(qCVec3 const& a_v)
{
    qCMatrixGo::SetInitialPos(a_v);
    _ComputeWorldBounds();
}

void qCQuadOccluderGo::SetInitialRot(qCQuaternion const& a_q)
{
    qCMatrixGo::SetInitialRot(a_q);
    _ComputeWorldBounds();
}

void qCQuadOccluderGo::ComputeLocalBounding(qCBox3& a_roOut) const
{
    a_roOut = qCBox3(qCVec3(-m_v2HalfSize.m_fX, -m_v2HalfSize.m_fY, -0.01f),
                     qCVec3(m_v2HalfSize.m_fX, m_v2HalfSize.m_fY, 0.01f));
}

void qCQuadOccluderGo::_UiSetActiveInEdition(bool a_b)
{
    if (a_b == m_bActiveInEdition)
        return;
    // Without a scene only the flag changes, and OnGameRegister or GameStart acts on it later.
    m_bActiveInEdition = a_b;
    if (a_b)
        _RegisterToContext();
    else
        _UnregisterFromContext();
}

void qCQuadOccluderGo::_ComputeWorldBounds()
{
    qCBox3 oLocal;
    ComputeLocalBounding(oLocal);
    // Fits an axis-aligned box round the turned quad: half size 3 by 2 at x = 10, a quarter turn
    // about Y, gives x 9.99 to 10.01 and z -3 to 3.
    m_b3WorldBounds.Transform(m_m4Initial, oLocal.m_v3Min, oLocal.m_v3Max);
}

void qCQuadOccluderGo::_RegisterToContext()
{
    if (m_pContext || !GetScene())
        return;
    // The cast below relies on this exact class id match.
    qIGameSceneContext* const p = GetScene()->FindSceneContext(
        [](qIGameSceneContext const& c) { return c.GetClassId() == qCOcclusionSceneContext::c_uClassId; });
    if (!p)
        return;
    m_pContext = static_cast<qCOcclusionSceneContext*>(p);
    m_pContext->RegisterQuadOccluderGo(*this);
}

void qCQuadOccluderGo::_UnregisterFromContext()
{
    if (!m_pContext)
        return;
    m_pContext->UnregisterQuadOccluderGo(*this);
    m_pContext = nullptr;
}

// A memberwise copy would carry a culler callback still bound to the source context.
void qCOcclusionSceneContext::StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.m_pfCopyConstruct = nullptr; }

qCOcclusionSceneContext::qCOcclusionSceneContext()
{
    m_oCuller.m_oSetupCallback = qCTCall1<qCRenderCullerSetupParam const&>(this, &qCOcclusionSceneContext::_CullerSetup);
}

qCOcclusionSceneContext::~qCOcclusionSceneContext()
{
    // An occluder outliving its scene's context must not call into it.
    for (unsigned int i = 0; i < m_vpOccluders.GetLength(); ++i)
        m_vpOccluders[i]->_ForgetContext();
}

// Does not look for duplicates; the occluder's context pointer keeps it to one entry.
void qCOcclusionSceneContext::RegisterQuadOccluderGo(qCQuadOccluderGo& a_roGo) { m_vpOccluders.AddParam(&a_roGo); }

void qCOcclusionSceneContext::UnregisterQuadOccluderGo(qCQuadOccluderGo& a_roGo) { m_vpOccluders.FindAndRemove(&a_roGo); }

void qCOcclusionSceneContext::_CullerSetup(qCRenderCullerSetupParam const& a_roParam)
{
    qCTVector<qCPlaneSet>& rvSets = m_oCuller.m_vOcclusionSets;
    // Sets and boxes share indexes, so they are emptied, removed from and appended to together.
    rvSets.Empty();
    m_vOccluderBoxes.Empty();
    for (unsigned int i = 0; i < m_vpOccluders.GetLength(); ++i)
    {
        qCQuadOccluderGo const& roGo = *m_vpOccluders[i];
        qCBox3 const& roBounds = roGo.GetWorldBounds();
        if (m_oCuller.m_oFrustumPlanes.IsBoxOutside(roBounds))
            continue;
        qCPlaneSet oSet;
        // A quad that yields no plane set, such as one of zero size, hides nothing and is skipped.
        if (!oSet.ComputeFromXYQuad(a_roParam.m_vPosition, roGo.GetInitialMatrix(), roGo.m_v2HalfSize))
            continue;
        bool bHidden = false;
        // Runs backwards so that removing entry j leaves the lower indexes still to be visited
        // unchanged.
        for (unsigned int j = rvSets.GetLength(); j-- > 0;)
        {
            // A kept shadow already covers this whole occluder, so its own set would add nothing.
            if (rvSets[j].IsBoxInside(roBounds))
            {
                bHidden = true;
                break;
            }
            // The reverse case: the new shadow covers a kept occluder, whose set becomes
            // redundant. The search goes on, since one large quad can replace several.
            if (oSet.IsBoxInside(m_vOccluderBoxes[j]))
            {
                rvSets.Remove(j);
                m_vOccluderBoxes.Remove(j);
            }
        }
        if (bHidden)
            continue;
        rvSets.AddParam(oSet);
        m_vOccluderBoxes.AddParam(roBounds);
    }
}
