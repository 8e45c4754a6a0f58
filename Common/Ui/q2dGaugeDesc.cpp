// The gauge element.
#include "Common/Ui/q2dGaugeDesc.h"

#include "Common/Math/qImRenderer.h"
#include "Common/Serialization/qValueSerialization.h"

// Stores a gauge's textures, colours, direction and clip flag, builds the live gauge from them and
// draws a preview. Serialize fills in the references, OnGameRegister turns them into textures, and
// Create2dElement copies those into a new gauge, so registration has to come before creation for
// the gauge to get its pictures. Textures and colours are matched by slot index throughout.
qIMPLEMENT_CLASS(qCUIGaugeDesc);

void qCUIGaugeDesc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Gauge"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 3));
}

qCUIGaugeDesc::qCUIGaugeDesc()
{
    // Gives every slot its texture class before anything is loaded.
    for (qCResourceRef& rr : m_arrTextures)
        rr = qCResourceRef(qCTRegisterClass<qCTexture>::MetaClass());
}

bool qCUIGaugeDesc::Serialize(qISerializer& a_roSerializer)
{
    qISerializer& s = a_roSerializer;
    if (!qC2dElementDesc::Serialize(s))
        return false;
    unsigned int const uMinor = s.IsSaving() ? 3 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qSTSerialize<qCResourceRef[N]>::Serialize(s, m_arrTextures, nullptr))
        return false;
    if (uMinor >= 2 && !qSTSerialize<qCColor[N]>::Serialize(s, m_acColors, nullptr))
        return false;
    // Below minor 3 this succeeds without reading, and direction and clip flag keep the values the
    // object holds.
    return uMinor < 3 || (s.Serialize(m_uDirection, nullptr) && s.Serialize(m_bClipped, nullptr));
}

qCUIWindow* qCUIGaugeDesc::Create2dElement(qCUIWindow& a_roParent)
{
    qCUIGauge* const pGauge = new qCUIGauge();
    a_roParent.AddChild(*pGauge);
    for (unsigned int u = 0; u < N; ++u)
    {
        pGauge->m_apTextures[u] = m_apTextures[u];
        pGauge->m_acColors[u] = m_acColors[u];
    }
    // A stored direction the gauge does not know fills as the first one.
    bool const bKnown = m_uDirection >= 0 && m_uDirection < static_cast<int32_t>(qEUIGaugeDirection::Count);
    // The cast is made only after the range check; a stored -1, for instance, becomes LeftToRight.
    pGauge->m_eDirection = bKnown ? static_cast<qEUIGaugeDirection::Type>(m_uDirection) : qEUIGaugeDirection::LeftToRight;
    pGauge->m_bClipped = m_bClipped;
    return pGauge;
}

void qCUIGaugeDesc::OnGameRegister()
{
    qC2dElementDesc::OnGameRegister();
    for (unsigned int u = 0; u < N; ++u)
    {
        // A reference that would leave the resource tree is refused like an empty one.
        if (!m_arrTextures[u].IsEmpty() && m_arrTextures[u].HasSafePath())
            m_apTextures[u] = qCTexture::Request(m_arrTextures[u], qCTexture::RqUi);
    }
}

void qCUIGaugeDesc::OnGameUnregister()
{
    for (qCTResourcePtr<qCTexture>& p : m_apTextures)
        p._Set(nullptr);
    // The base goes last here and first in OnGameRegister, so the two mirror each other.
    qC2dElementDesc::OnGameUnregister();
}

void qCUIGaugeDesc::DebugDrawSelf(qCIntRect const& a_roRoot, qCIntRect const& a_roParent,
                                  qCImRenderer const& a_roRenderer, qCDebugDrawInfo const&) const
{
    qCIntRect oLocal(0, 0, 0, 0);
    ComputeLocalRect(a_roRoot, a_roParent, oLocal);
    // The local rectangle is relative to the parent, and 50 pixels make one drawing unit with y
    // turned upwards. An element at (100, 40) of 200 x 50 pixels gets left 2, top -0.8, width 4
    // and height -1.
    float const fLeft = static_cast<float>(oLocal.m_i2TopLeft.m_iX + a_roParent.m_i2TopLeft.m_iX) * 0.02f;
    float const fTop = -static_cast<float>(oLocal.m_i2TopLeft.m_iY + a_roParent.m_i2TopLeft.m_iY) * 0.02f;
    float const fWidth = static_cast<float>(oLocal.m_i2Size.m_iX) * 0.02f;
    float const fHeight = -static_cast<float>(oLocal.m_i2Size.m_iY) * 0.02f;
    qCVec2 const vCentre(fLeft + fWidth * 0.5f, fTop + fHeight * 0.5f);
    // The share [a, b] of the length from the direction's start.
    auto const Part = [&](unsigned int a_uTexture, float a, float b) {
        if (!m_apTextures[a_uTexture].Get())
            return;
        qCVec2 vA(fLeft, fTop), vB(fLeft + fWidth, fTop + fHeight);
        switch (m_uDirection)
        {
        case qEUIGaugeDirection::RightToLeft:
            // Swapping a and b keeps vA left of vB. With left 2 and width 4, the share 0 to 0.5
            // covers x from 4 to 6, the right half.
            vA.m_fX = fLeft + fWidth * (1.0f - b);
            vB.m_fX = fLeft + fWidth * (1.0f - a);
            break;
        case qEUIGaugeDirection::UpToDown:
            vA.m_fY = fTop + fHeight * a;
            vB.m_fY = fTop + fHeight * b;
            break;
        case qEUIGaugeDirection::DownToUp:
            vA.m_fY = fTop + fHeight * (1.0f - b);
            vB.m_fY = fTop + fHeight * (1.0f - a);
            break;
        // Also takes unknown directions, in line with Create2dElement.
        default:
            vA.m_fX = fLeft + fWidth * a;
            vB.m_fX = fLeft + fWidth * b;
            break;
        }
        qCImDrawOpt oOptions(m_acColors[a_uTexture]);
        // Each part turns about the centre of the whole element, so the three stay joined when
        // rotated.
        oOptions.m_m4Transform.SetRotation(qCVec3(0.0f, 0.0f, -m_fRotation), qCVec3(vCentre.m_fX, vCentre.m_fY, 0.0f));
        a_roRenderer.Draw2dPicture(vA, vB, m_apTextures[a_uTexture], oOptions);
    };
    // A fixed sample fill, since a description has no current value: half primary, a quarter
    // secondary, a quarter back.
    Part(qEUIGaugeTexture::Primary, 0.0f, 0.5f);
    Part(qEUIGaugeTexture::Secondary, 0.5f, 0.75f);
    Part(qEUIGaugeTexture::Back, 0.75f, 1.0f);
}
