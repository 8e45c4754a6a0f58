// The circular gauge element.
#include "Common/Ui/q2dCircularGaugeDesc.h"

#include "Common/Math/qImRenderer.h"
#include "Common/Serialization/qValueSerialization.h"

// Turns a stored gauge description into a live gauge window and into an editor preview.
// m_arrPictures holds the stored references and m_apPictures the textures requested from them, so
// OnGameRegister has to run before Create2dElement or DebugDrawSelf for there to be pictures to
// hand on or draw. OnGameUnregister lets those textures go again. The ramp and the direction need
// no such step and are read straight from the members.
qIMPLEMENT_CLASS(qCUICircularGaugeDesc);

void qCUICircularGaugeDesc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Circular Gauge"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/2dButton.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
}

qCUICircularGaugeDesc::qCUICircularGaugeDesc()
{
    for (qCResourceRef& rr : m_arrPictures)
        rr = qCResourceRef(qCTRegisterClass<qCTexture>::MetaClass());
    // Two equal keys make the ramp white throughout; changing only the key at 1 to red then gives
    // (1, 0.5, 0.5, 1) at 0.5.
    m_oRamp.SetOrInsertAt(0.0f, qColors::White);
    m_oRamp.SetOrInsertAt(1.0f, qColors::White);
}

bool qCUICircularGaugeDesc::Serialize(qISerializer& a_roSerializer)
{
    return qC2dElementDesc::Serialize(a_roSerializer) &&
           qSTSerialize<qCResourceRef[qEUICircularGaugeTexture::Count]>::Serialize(a_roSerializer, m_arrPictures,
                                                                                   "m_arrPictures") &&
           m_oRamp.Serialize(a_roSerializer, "m_oRamp");
}

qCUIWindow* qCUICircularGaugeDesc::Create2dElement(qCUIWindow& a_roParent)
{
    qCUICircularGauge* const pGauge = new qCUICircularGauge();
    a_roParent.AddChild(*pGauge);
    // The gauge gets the textures as they stand now: a slot left null by OnGameRegister stays null
    // in the gauge, and a later request does not reach it.
    for (unsigned int u = 0; u < qEUICircularGaugeTexture::Count; ++u)
        pGauge->m_apTextures[u] = m_apPictures[u];
    pGauge->SetColorRamp(m_oRamp);
    pGauge->m_bReversed = m_bReversed;
    return pGauge;
}

void qCUICircularGaugeDesc::OnGameRegister()
{
    qC2dElementDesc::OnGameRegister();
    for (unsigned int u = 0; u < qEUICircularGaugeTexture::Count; ++u)
    {
        // A reference that would leave the resource tree is refused like an empty one.
        if (!m_arrPictures[u].IsEmpty() && m_arrPictures[u].HasSafePath())
            m_apPictures[u] = qCTexture::Request(m_arrPictures[u], qCTexture::RqUi);
    }
}

void qCUICircularGaugeDesc::OnGameUnregister()
{
    // The textures are dropped before the base class unregisters, the reverse of the order in
    // OnGameRegister.
    for (qCTResourcePtr<qCTexture>& p : m_apPictures)
        p._Set(nullptr);
    qC2dElementDesc::OnGameUnregister();
}

void qCUICircularGaugeDesc::DebugDrawSelf(qCIntRect const& a_roRoot, qCIntRect const& a_roParent,
                                          qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qC2dElementDesc::DebugDrawSelf(a_roRoot, a_roParent, a_roRenderer, a_roInfo);
    qCTResourcePtr<qCTexture> const& rpEmpty = m_apPictures[qEUICircularGaugeTexture::HalfEmptyCircle];
    qCTResourcePtr<qCTexture> const& rpFull = m_apPictures[qEUICircularGaugeTexture::HalfFullCircle];
    // A requested texture may still be loading, so a non-null pointer is not enough; the null test
    // comes first because the state is read through it.
    auto const IsLoaded = [](qCTResourcePtr<qCTexture> const& a_rp)
    { return a_rp.Get() && a_rp.Get()->GetResourceState() == qIResource::Loaded; };
    if (!IsLoaded(rpEmpty) || !IsLoaded(rpFull))
        return;
    qCVec2 vA, vB;
    qCImDrawOpt oFull(m_oRamp.EvalAt(0.5f));
    ComputeDebugDrawRect(a_roRoot, a_roParent, vA, vB, oFull);
    qCImDrawOpt oEmpty(qColors::White);
    // Copied only after ComputeDebugDrawRect has been given oFull, so that both halves share one
    // transform and stay joined.
    oEmpty.m_m4Transform = oFull.m_m4Transform;
    // Whole-picture UVs in the quad's corner order: swapping the corners
    // mirrors the picture both ways, as the gauge draws its other half.
    qCVec2 const av2Uvs[4] = {qCVec2(0.0f, 0.0f), qCVec2(1.0f, 0.0f), qCVec2(1.0f, 1.0f), qCVec2(0.0f, 1.0f)};
    // As the gauge draws itself at half: the full half where the turn starts.
    if (m_bReversed)
    {
        a_roRenderer.Draw2dPicture(vA, vB, rpFull, av2Uvs, oFull);
        a_roRenderer.Draw2dPicture(vB, vA, rpEmpty, av2Uvs, oEmpty);
    }
    else
    {
        a_roRenderer.Draw2dPicture(vA, vB, rpEmpty, av2Uvs, oEmpty);
        a_roRenderer.Draw2dPicture(vB, vA, rpFull, av2Uvs, oFull);
    }
}
