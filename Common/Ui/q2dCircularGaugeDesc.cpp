// The circular gauge element.
#include "Common/Ui/q2dCircularGaugeDesc.h"

#include "Common/Serialization/qValueSerialization.h"

qIMPLEMENT_CLASS(qCUICircularGaugeDesc);

void qCUICircularGaugeDesc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Circular Gauge"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
}

qCUICircularGaugeDesc::qCUICircularGaugeDesc()
{
    for (qCResourceRef& rr : m_arrPictures)
        rr = qCResourceRef(qCTRegisterClass<qCTexture>::MetaClass());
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
    for (qCTResourcePtr<qCTexture>& p : m_apPictures)
        p._Set(nullptr);
    qC2dElementDesc::OnGameUnregister();
}
