// The scroll bar element.
#include "Common/Ui/q2dScrollBarDesc.h"

#include "Common/Math/qImRenderer.h"
#include "Common/Serialization/qValueSerialization.h"

qIMPLEMENT_CLASS(qC2dScrollBarDesc);

void qC2dScrollBarDesc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Scroll Bar"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/2dDesc.png"_qs);
    // Minor 1 is the one that brought the cursor ratio. The number Serialize uses when saving has
    // to change together with this one.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
}

// Ties each reference to the texture class.
qC2dScrollBarDesc::qC2dScrollBarDesc()
{
    for (qCResourceRef& rr : m_arrPictures)
        rr = qCResourceRef(qCTRegisterClass<qCTexture>::MetaClass());
}

bool qC2dScrollBarDesc::Serialize(qISerializer& a_roSerializer)
{
    qISerializer& s = a_roSerializer;
    if (!qC2dElementDesc::Serialize(s))
        return false;
    // A save is always at the current minor; a load follows the minor found in the file.
    unsigned int const uMinor = s.IsSaving() ? 1 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qSTSerialize<qCResourceRef[qSScrollBarTexture::Count]>::Serialize(s, m_arrPictures, nullptr) ||
        !s.Serialize(m_iOrientation, nullptr))
        return false;
    // A file at minor 0 ends after the orientation. That is a success, and the ratio keeps the
    // value it had, 0.1 in a fresh object.
    return uMinor < 1 || s.Serialize(m_fCursorSizeRatio, nullptr);
}

// Hands over the textures held at this moment, so OnGameRegister has to run first or the bar gets
// null pointers. Changing a picture later does not reach a bar already built.
qCUIWindow* qC2dScrollBarDesc::Create2dElement(qCUIWindow& a_roParent)
{
    qCUIScrollBar* const pBar = new qCUIScrollBar();
    a_roParent.AddChild(*pBar);
    pBar->InitScrollBar(m_iOrientation == 1 ? qSScrollDir::Vertical : qSScrollDir::Horizontal, m_fCursorSizeRatio,
                        0.0f);
    for (unsigned int u = 0; u < qSScrollBarTexture::Count; ++u)
        pBar->m_apTextures[u] = m_apPictures[u];
    return pBar;
}

void qC2dScrollBarDesc::OnGameRegister()
{
    qC2dElementDesc::OnGameRegister();
    for (unsigned int u = 0; u < qSScrollBarTexture::Count; ++u)
    {
        // A reference that would leave the resource tree is refused like an empty one.
        if (!m_arrPictures[u].IsEmpty() && m_arrPictures[u].HasSafePath())
            m_apPictures[u] = qCTexture::Request(m_arrPictures[u], qCTexture::RqUi);
    }
}

// Undoes OnGameRegister in reverse: the pictures go first, the base class last.
void qC2dScrollBarDesc::OnGameUnregister()
{
    for (qCTResourcePtr<qCTexture>& p : m_apPictures)
        p._Set(nullptr);
    qC2dElementDesc::OnGameUnregister();
}

qCResourceRef const& qC2dScrollBarDesc::Ui_GetScrollTexture(unsigned int a_uIndex) const
{
    // With three pictures, an index of 7 gives the last one, 2. The setter ignores such an index
    // instead.
    return m_arrPictures[a_uIndex < qSScrollBarTexture::Count ? a_uIndex : qSScrollBarTexture::Count - 1];
}

void qC2dScrollBarDesc::Ui_SetScrollTexture(qCResourceRef const& a_roRef, unsigned int a_uIndex)
{
    if (a_uIndex >= qSScrollBarTexture::Count)
        return;
    // The old textures must be dropped before the swap: OnGameRegister skips an empty or refused
    // reference without clearing its pointer, so the previous picture would stay.
    OnGameUnregister();
    m_arrPictures[a_uIndex] = a_roRef;
    OnGameRegister();
}

void qC2dScrollBarDesc::DebugDrawSelf(qCIntRect const& a_roRoot, qCIntRect const& a_roParent,
                                      qCImRenderer const& a_roRenderer, qCDebugDrawInfo const&) const
{
    qCIntRect oLocal(0, 0, 0, 0);
    ComputeLocalRect(a_roRoot, a_roParent, oLocal);
    float const fLeft = static_cast<float>(oLocal.m_i2TopLeft.m_iX + a_roParent.m_i2TopLeft.m_iX);
    float const fTop = static_cast<float>(oLocal.m_i2TopLeft.m_iY + a_roParent.m_i2TopLeft.m_iY);
    // Pixels become world units at 0.02 each with y turned upwards, so pixel (100, 50) is (2, -1).
    qCVec2 const vA(fLeft * 0.02f, -fTop * 0.02f);
    qCVec2 const vB((fLeft + static_cast<float>(oLocal.m_i2Size.m_iX)) * 0.02f,
                    -(fTop + static_cast<float>(oLocal.m_i2Size.m_iY)) * 0.02f);
    qCImDrawOpt const oOptions(qColors::White);
    if (m_apPictures[qSScrollBarTexture::ScrollBkg].Get())
        a_roRenderer.Draw2dPicture(vA, vB, m_apPictures[qSScrollBarTexture::ScrollBkg], oOptions);
    // The cursor: the far edge along the bar moved to its share of the length.
    qCVec2 vCursorEnd = vB;
    // For a bar from y -1 to -3 and a ratio of 0.1, the cursor ends at -1 + (-2 x 0.1) = -1.2. It
    // starts at the near end, as the preview has no scroll position.
    if (m_iOrientation == 1)
        vCursorEnd.m_fY = vA.m_fY + (vB.m_fY - vA.m_fY) * m_fCursorSizeRatio;
    else
        vCursorEnd.m_fX = vA.m_fX + (vB.m_fX - vA.m_fX) * m_fCursorSizeRatio;
    if (m_apPictures[qSScrollBarTexture::ScrollCursor].Get())
        a_roRenderer.Draw2dPicture(vA, vCursorEnd, m_apPictures[qSScrollBarTexture::ScrollCursor], oOptions);
}
