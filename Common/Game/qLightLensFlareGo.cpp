// The light lens flare and its embedded flare component: stored forms, the
// layer membership, the emission taken from the light, and the shared layer's life.
#include "Common/Game/qLightLensFlareGo.h"

#include "Common/Containers/qVector.h"
#include "Common/Engine/qEngine.h"
#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Engine/qGameReport.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Game/qRenderSettingsGo.h"
#include "Common/Render/qLensRenderLayer.h"
#include "Common/Serialization/qSerializer.h"

// Draws flares for linked lights through one render layer shared by all registered objects. The
// first registration creates the layer and the last unregistration takes it out of its pipeline
// and deletes it. Each object embeds a component whose pool sits in the layer only while the
// component is visible and has one. The pool's emission call leads back to the object, which reads
// position, direction and intensity from its light. If the layer leaves by another route, a hook
// detaches the flares and clears the shared pointer.
qIMPLEMENT_CLASS(qCGoCptLensFlare);
qIMPLEMENT_CLASS(qCLightLensFlareGo);

namespace qLightLensFlareLocal
{
// Unguarded: light lens flares live on the main thread only.
qCLensRenderLayer* g_pLightLensFlareLayer = nullptr;
// The registered objects, whose flares are in the shared layer.
qCTVector<qCLightLensFlareGo*> g_vpRegistered;
// True while _UnregisterFromLayer removes the layer itself. Without it, a hook call during that
// removal would clear the shared pointer, and the delete that follows would get null and leak the
// layer.
bool g_bRemovingShared = false;

// The shared layer taken out of its pipeline by someone else, or destroyed
// with it: the flares leave it and nobody here frees it; the next
// registration makes a new one.
void ForgetSharedLayer(qIRenderLayer& a_roLayer)
{
    // The hook is not tied to one layer, so other layers are told apart by address.
    if (g_bRemovingShared || !g_pLightLensFlareLayer || static_cast<qIRenderLayer*>(g_pLightLensFlareLayer) != &a_roLayer)
        return;
    // Only the layer is dropped; the objects stay in the list, which lets the next
    // _RegisterToLayer hand them the new one.
    for (unsigned int u = 0; u < g_vpRegistered.GetLength(); ++u)
        g_vpRegistered[u]->m_oLensFlare.SetLayer(nullptr);
    g_pLightLensFlareLayer = nullptr;
}
} // namespace qLightLensFlareLocal

// ------------------------------------------------------------- component

void qCGoCptLensFlare::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Lens flare component"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 4));
    // Only ever embedded in its owner: data naming it alone is refused.
    a_roMetaClass.m_pfDefaultConstruct = nullptr;
    a_roMetaClass.m_pfCopyConstruct = nullptr;
}

qCGoCptLensFlare::~qCGoCptLensFlare()
{
    // Takes the pool out of the layer while both still exist; the pool is a member and is
    // destroyed after this body.
    SetVisible(false);
    m_pLayer = nullptr;
}

bool qCGoCptLensFlare::Serialize(qISerializer& s)
{
    unsigned int const uMinor = s.IsSaving() ? 4 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qCGoComponent::Serialize(s))
        return false;
    if (uMinor >= 1)
    {
        if (!s.Serialize(static_cast<qISerializable&>(m_oSettingsGroup), ""))
            return false;
        // Loading replaces the settings, so the pool has to be matched to them again; saving
        // leaves the pool alone.
        if (!s.IsSaving())
            m_oSettingsGroup.SynchronizeRuntimePool(m_oPool);
    }
    if (uMinor >= 2 && !s.Serialize(m_bStoredFlag, ""))
        return false;
    if (uMinor >= 3 && !s.Serialize(m_bDepthTest, ""))
        return false;
    // Data below minor 4 ends here successfully, and the radius keeps the value it had.
    return uMinor < 4 || s.Serialize(m_fStoredRadius, "");
}

void qCGoCptLensFlare::OnGameRegister()
{
    qCGoComponent::OnGameRegister();
    _UpdateVisibility();
}

void qCGoCptLensFlare::GameStart()
{
    qCGoComponent::GameStart();
    _UpdateVisibility();
}

void qCGoCptLensFlare::GameStop()
{
    qCGoComponent::GameStop();
    _UpdateVisibility();
}

void qCGoCptLensFlare::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const
{
    qCGoComponent::GameCheck(a_eType, a_roReport);
    if (!m_pLayer)
        a_roReport.AddEntry(qSGameReportLevel::Warn, "No lens flare layer assigned"_qs, 0, this);
}

void qCGoCptLensFlare::SetVisible(bool a_bVisible)
{
    if (a_bVisible == m_bVisible)
        return;
    m_bVisible = a_bVisible;
    _UpdateVisibility();
}

// Null is allowed and means no layer. A visible flare leaves the old layer before the pointer
// changes, then enters the new one. A hidden flare only stores the pointer and enters when
// SetVisible(true) reaches _UpdateVisibility.
void qCGoCptLensFlare::SetLayer(qCLensRenderLayer* a_pLayer)
{
    if (a_pLayer == m_pLayer)
        return;
    if (m_bVisible)
    {
        if (m_pLayer)
            m_oPool.RemoveFromLayer();
        m_pLayer = a_pLayer;
        if (m_pLayer)
            _EnterLayer();
        return;
    }
    m_pLayer = a_pLayer;
}

// Needs a layer, so callers check m_pLayer first. The pool is matched to the settings before it is
// added, so it enters with current elements.
void qCGoCptLensFlare::_EnterLayer()
{
    m_oSettingsGroup.SynchronizeRuntimePool(m_oPool);
    m_oPool.AddToLayer(*m_pLayer, m_bDepthTest);
}

// Compares the wanted state with the actual one, so repeated calls from registration, game start
// and game stop neither add nor remove the pool twice.
void qCGoCptLensFlare::_UpdateVisibility()
{
    if (!m_pLayer)
        return;
    if (m_bVisible && !IsInLayer())
        _EnterLayer();
    else if (!m_bVisible && IsInLayer())
        m_oPool.RemoveFromLayer();
}

// Without an owner both outputs are left untouched, so the caller must give them values
// beforehand.
void qCGoCptLensFlare::ComputePositionAndDirectionFromGo(qCVec3& a_rvPosition, qCVec3& a_rvDirection) const
{
    qCGameObject const* const pOwner = GetOwnerGo();
    if (!pOwner)
        return;
    a_rvPosition = pOwner->GetPos();
    a_rvDirection = pOwner->GetRot().ComputeAt();
}

// ----------------------------------------------------------------- object

void qCLightLensFlareGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Light lens flare"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_omnilight.png"_qs);   // the lights' own icon
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Render());
}

qCLightLensFlareGo::qCLightLensFlareGo()
    : m_oLightPtr(this, static_cast<qCBaseLightGo*>(nullptr), qSGoPtrContext::Default)
{
    AddExistingComponent(m_oLensFlare, "Lens flare"_qs);
    // The call holds a pointer to this object, which is also why the component must not stay in a
    // layer beyond the object's life.
    m_oLensFlare.m_oPool.m_oEmissionCall =
        qCTCall1<qSLensFlareEmissionParam&>(this, &qCLightLensFlareGo::_ComputeEmissionParam);
    SetGameUpdatable(false);
}

qCLightLensFlareGo::~qCLightLensFlareGo()
{
    m_oLightPtr._Terminate();
    RemoveComponent(m_oLensFlare);
}

bool qCLightLensFlareGo::Serialize(qISerializer& s)
{
    return qCGameObject::Serialize(s) && m_oLightPtr.Serialize(s, "") &&
           s.Serialize(static_cast<qISerializable&>(m_oLensFlare), "");
}

void qCLightLensFlareGo::OnGameRegister()
{
    qIImmaterialGo::OnGameRegister();
    // The link is resolved before the flare enters the layer, so an emission call can already find
    // the light.
    m_oLightPtr._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
    _RegisterToLayer();
}

void qCLightLensFlareGo::OnPostGameRegister()
{
    qIImmaterialGo::OnPostGameRegister();
    m_oLightPtr.SceneChanged();
}

void qCLightLensFlareGo::OnGameUnregister()
{
    // Reverse of registration: the flare leaves the layer first, while its light is still linked.
    _UnregisterFromLayer();
    m_oLightPtr.Unresolve();
    qIImmaterialGo::OnGameUnregister();
}

void qCLightLensFlareGo::_ComputeEmissionParam(qSLensFlareEmissionParam& a_roParam) const
{
    qCBaseLightGo const* const pLight = m_oLightPtr.Get();
    // With no light the parameters keep what the caller put in them.
    if (!pLight)
        return;
    a_roParam.m_vPosition = pLight->GetPos();
    a_roParam.m_vDirection = pLight->GetRot().ComputeAt();
    a_roParam.m_fIntensity = pLight->GetLightCpt().m_fDiffuseIntensity;
}

unsigned int qCLightLensFlareGo::GetRegisteredCount() { return qLightLensFlareLocal::g_vpRegistered.GetLength(); }

qCLensRenderLayer* qCLightLensFlareGo::GetSharedLayer() { return qLightLensFlareLocal::g_pLightLensFlareLayer; }

void qCLightLensFlareGo::_RegisterToLayer()
{
    using namespace qLightLensFlareLocal;
    // Listed before the layer is made, so the loop below also gives the new layer to this object.
    g_vpRegistered.AddParam(this);
    if (!g_pLightLensFlareLayer)
    {
        qIRenderLayer::AddLeavingHook(&ForgetSharedLayer);
        g_pLightLensFlareLayer = new qCLensRenderLayer;
        // Without a main pipeline the layer still exists and takes the flares; it is just not
        // attached to anything.
        if (qCRenderPipeline* const pPipeline = qCRenderSettingsGo::FindMainPipeline())
            pPipeline->AddLayer(*g_pLightLensFlareLayer);
        qIEngine* const pEngine = *qIEngine::_GrabPointer();
        qIGame* pGame = pEngine ? pEngine->GetMainGame() : nullptr;
        // The main game's camera is preferred, then that of this object's scene; with neither, the
        // layer has no camera.
        if (!pGame && GetScene())
            pGame = GetScene()->GetGame();
        g_pLightLensFlareLayer->m_pCamera = pGame ? &pGame->GrabCamera() : nullptr;
        // Flares that lost an earlier shared layer draw in the new one too.
        for (unsigned int u = 0; u < g_vpRegistered.GetLength(); ++u)
            g_vpRegistered[u]->m_oLensFlare.SetLayer(g_pLightLensFlareLayer);
        return;
    }
    m_oLensFlare.SetLayer(g_pLightLensFlareLayer);
}

void qCLightLensFlareGo::_UnregisterFromLayer()
{
    using namespace qLightLensFlareLocal;
    m_oLensFlare.SetLayer(nullptr);
    // Only the object that empties the list goes on. With two registered, the first to leave
    // brings the count to 1 and the layer stays; the second brings it to 0 and the layer is
    // deleted.
    if (!g_vpRegistered.FindAndRemove(this) || g_vpRegistered.GetLength() != 0 || !g_pLightLensFlareLayer)
        return;
    // The pipeline hands the layer back on removal; nobody else holds it, so it goes.
    g_bRemovingShared = true;
    // A layer created without a pipeline has none to leave and is deleted directly.
    if (qCRenderPipeline* const pPipeline = g_pLightLensFlareLayer->GetPipeline())
        pPipeline->RemoveLayer(*g_pLightLensFlareLayer);
    delete g_pLightLensFlareLayer;
    g_bRemovingShared = false;
    // Null makes the next registration build a new layer instead of using the deleted one.
    g_pLightLensFlareLayer = nullptr;
}
