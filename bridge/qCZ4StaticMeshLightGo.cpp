/*
 * Lights a static mesh from the light boxes of the game's scene and records the share each box has
 * in it. UpdateLight takes a box around the mesh, has one light configuration computed for it and
 * points the material overrides of the mesh parts at that configuration; _RebuildUsages then works
 * out the shares. The editor selection and the debug drawing read these usages later, so they
 * first check each kept box pointer against the scene's current list. The object is in the
 * scheduler's step from GameStart until GameStop or destruction.
 */
#include "bridge/qCZ4StaticMeshLightGo.h"

#include "Common/Engine/qGameScene.h"
#include "Common/Kernel/qArrayScheduleStep.h"
#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Kernel/qUiEditorControl.h"
#include "Common/Math/qImDrawOpt.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Render/q3dObject.h"
#include "Common/Render/qGfxId.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Serialization/qSerializer.h"
#include "bridge/qCZ4DynamicLightSettings.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4LightBlocGo.h"
#include "bridge/qCZ4RenderPipeline.h"

qIMPLEMENT_CLASS(qCZ4StaticMeshLightGo);

namespace
{
using qCZ4StaticMeshLightStep =
    qCTGameAtomArrayScheduleStep<qCZ4StaticMeshLightGo, &qCZ4StaticMeshLightGo::Update,
                                 qCZ4StaticMeshLightGo::c_iUpdatePriority, qCZ4StaticMeshLightGo::c_uUpdateStepId, false>;
} // namespace

void qCZ4StaticMeshLightGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb Static Mesh Light"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_geometry.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    qIMetaMethod& ro = qTRegisterMethod(a_roMetaClass, &qCZ4StaticMeshLightGo::Sc_SelectUsedLightBox, 260963322,
                                        "Sc_SelectUsedLightBox"_qs);
    ro.SetLabel("Select Used light Box"_qs);
    ro.SetIcon("Editor/Icon/omni-light.png"_qs);
}

qCZ4StaticMeshLightGo::qCZ4StaticMeshLightGo()
{
    AddExistingComponent(m_oGeometry, "Geometry"_qs);
    m_oGeometry.SetFollowGoTransform(true);
    // One override serves all the covered mesh parts, so the parameter is set once here and
    // UpdateLight only hands out the override's address.
    m_oMaterialOverride.m_oPxParams.AddParamFloat(qCGfxId("u_FakeDirectionnal"_qs))->SetValue(0.0f);
}

qCZ4StaticMeshLightGo::~qCZ4StaticMeshLightGo()
{
    _LeaveStep();                           // the step must not run a freed object
    RemoveComponent(m_oGeometry);
}

void qCZ4StaticMeshLightGo::_LeaveStep()
{
    if (!m_bInStep)
        return;
    // Cleared before the scene is looked up, so the object counts as out of the step even when it
    // has no scene.
    m_bInStep = false;
    if (qCGameScene* const pScene = GetScene())
        qCZ4StaticMeshLightStep::UnregisterFromScheduler(pScene->GrabScheduler(), *this, c_iUpdatePriority,
                                                         c_uUpdateStepId, false);
}

bool qCZ4StaticMeshLightGo::Serialize(qISerializer& a_roSerializer)
{
    // The light configuration and the usages are not stored, as UpdateLight derives them from the
    // scene's boxes.
    return qCPosRotGo::Serialize(a_roSerializer)
           && a_roSerializer.Serialize(static_cast<qISerializable&>(m_oGeometry), nullptr);
}

void qCZ4StaticMeshLightGo::GameStart()
{
    qCPosRotGo::GameStart();
    qCGameScene* const pScene = GetScene();
    if (m_bInStep || !pScene)
        return;                             // outside a scene there is no scheduler to join
    m_bInStep = true;
    qCZ4StaticMeshLightStep::RegisterToSchedulerT(pScene->GrabScheduler(), *this, qCTStr<char>(), c_iUpdatePriority,
                                                  c_uUpdateStepId, false);
}

void qCZ4StaticMeshLightGo::GameStop()
{
    // Leaving the step comes first, so that no scheduled update can refill the configuration after
    // it is cleared.
    _LeaveStep();
    m_oLightConfig.Clear();
    qCPosRotGo::GameStop();
}

void qCZ4StaticMeshLightGo::SetVisible(bool a_bVisible)
{
    qCPosRotGo::SetVisible(a_bVisible);
    // UpdateLight returns early for an invisible geometry, so lighting and usages are not
    // recomputed while the mesh is hidden.
    m_oGeometry.SetVisible(a_bVisible);
}

void qCZ4StaticMeshLightGo::GetWorldOBox(qCOBox3& a_roBox) const
{
    if (!m_oGeometry.IsEmpty())
        m_oGeometry.GetWorldOBox(a_roBox);
    else
    {
        qCMatrix4 m = qCMatrix4::Identity;
        m.SetRow(3, m_v3InitialPos);
        a_roBox = qCOBox3(m, qCBox3(qCVec3(), qCVec3()));
    }
}

// The mesh's local box moved to the initial position and doubled in size about its centre, because
// the full size is used as the half extent. A local box from (-1, 0, -1) to (1, 4, 1) has centre
// (0, 2, 0) and size (2, 4, 2), giving (-2, -2, -2) to (2, 6, 2) relative to the position. No
// rotation is applied here.
qCBox3 qCZ4StaticMeshLightGo::GetSamplingBox() const
{
    qCBox3 const oLocal = m_oGeometry.GetLocalBox();
    qCVec3 const vCentre = m_v3InitialPos + (oLocal.m_v3Min + oLocal.m_v3Max) * 0.5f;
    qCVec3 const vSize = oLocal.m_v3Max - oLocal.m_v3Min;
    return qCBox3(vCentre - vSize, vCentre + vSize);
}

void qCZ4StaticMeshLightGo::UpdateLight()
{
    qCGraphic3dObject* const pGraphic = m_oGeometry.GetGraphic3dObject();
    // The graphic object is fetched above but used only after this test has passed.
    if (!m_oGeometry.IsGraphicReady() || !m_oGeometry.IsVisible() || m_oGeometry.IsEmpty())
        return;
    qCGameScene* const pScene = GetScene();
    // The kind test is what permits the static_cast to qCZ4GameScene below.
    if (!pScene || !pScene->GetMetaClass()->IsKindOf(*qCTRegisterClass<qCZ4GameScene>::ms_pMetaClass))
        return;                             // lit only inside the game's scene
    qCZ4GameScene const& roScene = static_cast<qCZ4GameScene const&>(*pScene);
    // Without a pipeline the intensities are the settings' defaults.
    static qCZ4DynamicLightSettings const s_oDefault;
    qCZ4Game const* const pGame = static_cast<qCZ4Game const*>(roScene.GetGame());
    qCZ4RenderPipeline const* const pPipeline = pGame ? pGame->GetRenderPipeline() : nullptr;
    qCBox3 const oSampling = GetSamplingBox();
    qZ4ComputeLightBoxLighting(oSampling, m_v3InitialPos, roScene.m_vpLightBlocs,
                               pPipeline ? pPipeline->GetDynamicLightSettings() : s_oDefault, m_oLightConfig);
    // The override keeps a pointer to this object's own configuration, so later results reach the
    // material through the same address.
    m_oMaterialOverride.m_pLightConfig = &m_oLightConfig;
    unsigned int const uParts = m_oGeometry.GetMeshCount();
    // The lowest of the three limits wins; mesh parts beyond it get no override from here.
    for (unsigned int u = 0; u < uParts && u < c_uMaxMeshParts && u < qCMaterialOverrideSet::c_uCount; ++u)
        pGraphic->GrabOverrides().m_apOverrides[u] = &m_oMaterialOverride;
    _RebuildUsages(oSampling, roScene.m_vpLightBlocs);
}

// Shares out a total of at most 1 for each of the three light configurations, serving the highest
// occlusion level first. Lower levels get only the room left over, and the usages are rebuilt from
// nothing at each call.
void qCZ4StaticMeshLightGo::_RebuildUsages(qCBox3 const& a_roSampling, qCTVector<qCZ4LightBlocGo*> const& a_rvpBoxes)
{
    m_vLightUsages.Clear();
    float afTotal[3] = {0.0f, 0.0f, 0.0f};
    // The unsigned counter starts one above the highest level and is lowered inside the test, so
    // the body sees every level down to 0 without wrapping. The loop ends early once all three
    // totals are full, and boxes of the remaining levels are then not listed.
    for (unsigned int l = qCZ4LightBlocGo::c_uMaxOcclusionLevel + 1;
         l-- > 0 && (afTotal[0] < 1.0f || afTotal[1] < 1.0f || afTotal[2] < 1.0f);)
    {
        // Marks where this level's usages begin, so that the scaling below leaves those of higher
        // levels alone.
        unsigned int const uFirst = m_vLightUsages.GetLength();
        float afSum[3] = {0.0f, 0.0f, 0.0f};
        for (unsigned int b = 0; b < a_rvpBoxes.GetLength(); ++b)
        {
            qCZ4LightBlocGo* const pBox = a_rvpBoxes[b];
            if (pBox->GetOcclusionBucket() != l)
                continue;
            float const f = pBox->GetCover(a_roSampling);
            // Written as a negated comparison so that a NaN cover is skipped along with 0 and
            // negative ones.
            if (!(f > 0.0f))
                continue;
            qSStaticMeshLightUsage& r = m_vLightUsages.Add();
            r.m_pLightBox = pBox;
            for (unsigned int k = 0; k < 3; ++k)
            {
                // The raw share is the cover weighted by the configuration colour's alpha: a cover
                // of 0.5 with alpha 0.8 gives 0.4.
                r.m_afShares[k] = f * pBox->m_asLightConfig[k].m_cColor.m_fA;
                afSum[k] += r.m_afShares[k];
            }
        }
        for (unsigned int k = 0; k < 3; ++k)
        {
            float const fRoom = 1.0f - afTotal[k];
            float const fTake = afSum[k] < fRoom ? afSum[k] : fRoom;
            // Boxes of one level shrink in proportion when they ask for more than the room. With
            // 0.7 already taken and a level sum of 0.6, the room is 0.3 and the scale 0.5. A sum
            // of 0 gets scale 0 instead of a division by zero.
            float const fScale = afSum[k] != 0.0f ? fTake / afSum[k] : 0.0f;
            for (unsigned int u = uFirst; u < m_vLightUsages.GetLength(); ++u)
                m_vLightUsages[u].m_afShares[k] *= fScale;
            afTotal[k] += fTake;
        }
    }
}

// Compares addresses only and never follows a_pBox, so it can be asked about a box that has since
// been destroyed. Outside a qCZ4GameScene no box counts as listed.
bool qCZ4StaticMeshLightGo::_IsStillListed(qCZ4LightBlocGo const* a_pBox) const
{
    qCGameScene* const pScene = GetScene();
    if (!pScene || !pScene->GetMetaClass()->IsKindOf(*qCTRegisterClass<qCZ4GameScene>::ms_pMetaClass))
        return false;
    qCTVector<qCZ4LightBlocGo*> const& rvp = static_cast<qCZ4GameScene const&>(*pScene).m_vpLightBlocs;
    for (unsigned int u = 0; u < rvp.GetLength(); ++u)
        if (rvp[u] == a_pBox)
            return true;
    return false;
}

void qCZ4StaticMeshLightGo::Sc_SelectUsedLightBox()
{
    // Without usages the editor's selection is not touched.
    if (m_vLightUsages.GetLength() == 0)
        return;
    qCTVector<qISerializable*> vpObjects;
    // Usages date from the last rebuild, so boxes that have left the scene since then are dropped
    // here.
    for (unsigned int u = 0; u < m_vLightUsages.GetLength(); ++u)
        if (_IsStillListed(m_vLightUsages[u].m_pLightBox))
            vpObjects.AddParam(m_vLightUsages[u].m_pLightBox);
    g_oCUiEditorControl.SelectObjects(vpObjects);
}

void qCZ4StaticMeshLightGo::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qCPosRotGo::DebugDraw(a_roRenderer, a_roInfo);
    // Drawn only for an object the editor emphasises, in the primary or secondary way.
    if (!a_roInfo.m_bEmphasis && !a_roInfo.m_bSecondaryEmphasis)
        return;
    qCImDrawOpt oOptions(a_roInfo.m_oDefaultOptions);
    oOptions.m_cColor = qColors::Cyan;
    a_roRenderer.DrawAABox(GetSamplingBox(), oOptions);
    oOptions.m_cColor = qColors::White;
    for (unsigned int u = 0; u < m_vLightUsages.GetLength(); ++u)
    {
        qSStaticMeshLightUsage const& r = m_vLightUsages[u];
        // This must come before the box is dereferenced for its world box.
        if (!_IsStillListed(r.m_pLightBox))
            continue;
        qCVec3 const vTo = r.m_pLightBox->GetWorldBox().GetCenter();
        a_roRenderer.DrawLine(m_v3InitialPos, vTo, oOptions);
        qCTString<char> sText;
        // The casts cut off decimals, so a share of 0.429 reads 42% and the three configurations
        // are shown in index order.
        qStringBlindFormat(sText, "{}% | {}% | {}%", static_cast<int>(r.m_afShares[0] * 100.0f),
                           static_cast<int>(r.m_afShares[1] * 100.0f), static_cast<int>(r.m_afShares[2] * 100.0f));
        // The text stands halfway along the line, raised by 1 in y to keep it off the line itself.
        a_roRenderer.DrawFacing3dText(sText, qCTResourcePtr<qCFont>(), (m_v3InitialPos + vTo) * 0.5f + qCVec3(0.0f, 1.0f, 0.0f),
                                      1.0f, qColors::White);
    }
}
