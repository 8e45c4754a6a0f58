// Descriptions: the stored form by minor, the tree links and the layout
// arithmetic of one node.
#include "Common/Ui/q2dElementDesc.h"

#include "Common/Math/qImRenderer.h"

#include <cmath>

#include "Common/Serialization/qSerializer.h"
#include "Common/Ui/q2dElementAnim.h"
#include "Common/Ui/q2dElementStyle.h"
#include "Common/Serialization/qValueSerialization.h"

// Reads and writes one layout node in a positional format that varies by minor version, and turns
// its stored fractions into pixel rectangles. Loading takes ownership of each child as it is read
// and links it to its parent at once, so the upward walk that refuses cycles already sees it.
// ComputeLocalRect holds the layout arithmetic: size first, then position and pivot, since a
// relative pivot is a fraction of the finished size. The editor outline goes through the same
// function before conversion to world units, so it follows any layout change. Name lookup and
// callback assignment walk down the owned children.
qIMPLEMENT_CLASS(qC2dElemCoord);
qIMPLEMENT_CLASS(qC2dElementDesc);

bool qC2dElementDesc::ms_bDefaultAbsPos = false;
bool qC2dElementDesc::ms_bDefaultAbsSize = false;

int qUiRound(float a_fValue)
{
    // Out-of-range values would overflow the conversion: finite only, within 2^30.
    constexpr float c_fLimit = 1073741824.0f;
    if (!std::isfinite(a_fValue))
        return 0;
    // The limit is a power of two, so it is exact as a float and the cast below stays within int
    // range.
    float const f = a_fValue < -c_fLimit ? -c_fLimit : (a_fValue > c_fLimit ? c_fLimit : a_fValue);
    int const iTrunc = static_cast<int>(f);
    // Halves stay down and negative values only lose their fraction: 2.5 gives 2, 2.6 gives 3,
    // -2.6 gives -2.
    return f - static_cast<float>(iTrunc) > 0.5f ? iTrunc + 1 : iTrunc;
}

namespace
{
float _Finite(float a_f) { return std::isfinite(a_f) ? a_f : 0.0f; }
// Widgets' truncation, made safe for any float.
int qUiRoundTruncate(float a_f)
{
    constexpr float c_fLimit = 1073741824.0f;
    // A zero aspect ratio ends here too: AutoComputeHeight then divides by zero, and the resulting
    // infinity or NaN becomes 0.
    return std::isfinite(a_f) ? static_cast<int>(a_f < -c_fLimit ? -c_fLimit : (a_f > c_fLimit ? c_fLimit : a_f)) : 0;
}
float _F(int a_i) { return static_cast<float>(a_i); }
} // namespace

// ---------------------------------------------------------------- qC2dElemCoord

void qC2dElemCoord::StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.SetLabel("2d Elem Coord"_qs); }

// The order is the stored format, and the first failure stops the rest. qC2dElementDesc::Serialize
// spells out the same four values for its position, so the two must stay in step.
bool qC2dElemCoord::Serialize(qISerializer& a_roSerializer, char const*)
{
    return a_roSerializer.Serialize(m_bFlag, nullptr) && a_roSerializer.Serialize(m_bAbsolute, nullptr)
        && a_roSerializer.Serialize(m_fPosX, nullptr) && a_roSerializer.Serialize(m_fPosY, nullptr);
}

// No pivot is applied. Against a root of 1920x1080, an absolute (0.5, 0.5) gives (540, 540),
// because both axes scale by the height.
qCInt2 qC2dElemCoord::ComputeLocalCoord(qCIntRect const& a_roRoot, qCIntRect const& a_roParent) const
{
    if (m_bAbsolute)
        return {qUiRound(m_fPosX * _F(a_roRoot.m_i2Size.m_iY)), qUiRound(m_fPosY * _F(a_roRoot.m_i2Size.m_iY))};
    return {qUiRound(m_fPosX * _F(a_roParent.m_i2Size.m_iX)), qUiRound(m_fPosY * _F(a_roParent.m_i2Size.m_iY))};
}

// ---------------------------------------------------------------- qC2dElementDesc

void qC2dElementDesc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("2D Layout"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/2dLayout.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 11));
}

qC2dElementDesc::qC2dElementDesc()
{
    // With both defaults false, a new node covers the lower right quarter of its parent: in
    // 800x600 it sits at (400, 300) with size 400x300, as the pivot starts at 0.
    m_oPos.m_bAbsolute = ms_bDefaultAbsPos;
    m_oPos.m_fPosX = m_oPos.m_fPosY = 0.5f;
    m_bSizeAbsolute = ms_bDefaultAbsSize;
}

qC2dElementDesc::~qC2dElementDesc()
{
    // Goes before the children, because an element class works with named children and their
    // windows.
    _DestroyElementClass();
    for (unsigned int u = 0; u < m_vpChildren.GetLength(); ++u)
        qISerializer::_DestroyObject(m_vpChildren[u]);
}

bool qC2dElementDesc::Serialize(qISerializer& a_roSerializer)
{
    bool const bSaving = a_roSerializer.IsSaving();
    // Saving writes the newest layout, so this 11 must match the minor given to SetVersion. A new
    // stored value needs both raised and its own guard below.
    unsigned int const uMinor = bSaving ? 11 : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    qISerializer& s = a_roSerializer;
    // Read field by field instead of through qC2dElemCoord::Serialize, since data before minor 5
    // holds the two floats without the flags.
    if (uMinor >= 5 && (!s.Serialize(m_oPos.m_bFlag, nullptr) || !s.Serialize(m_oPos.m_bAbsolute, nullptr)))
        return false;
    if (!s.Serialize(m_oPos.m_fPosX, nullptr) || !s.Serialize(m_oPos.m_fPosY, nullptr))
        return false;
    if (uMinor >= 5 && !s.Serialize(m_bSizeAbsolute, nullptr))
        return false;
    if (uMinor >= 6 && (!s.Serialize(m_bSizeFlag, nullptr) || !s.Serialize(m_bWidthFromHeight, nullptr)))
        return false;
    if (!s.Serialize(m_fSizeX, nullptr) || !s.Serialize(m_fSizeY, nullptr))
        return false;
    if (uMinor == 0)
    {
        // Minor 0 has two extra values here; they are read only to keep the following reads in
        // position.
        unsigned int uDropped0 = 0, uDropped1 = 0;
        if (!s.Serialize(uDropped0, nullptr) || !s.Serialize(uDropped1, nullptr))
            return false;
    }
    if (uMinor <= 5)
    {
        // Up to minor 5 the pivot was stored as two alignment indices: 0, 1 and 2 become 0, 0.5
        // and 1, so 1 centres the element on its position.
        unsigned int uHAlign = 0, uVAlign = 0;
        if (!s.Serialize(uHAlign, nullptr) || !s.Serialize(uVAlign, nullptr))
            return false;
        // Alignments past "Right/Bottom" count as the first.
        m_oPivot.m_fPosX = uHAlign < 3 ? 0.5f * static_cast<float>(uHAlign) : 0.0f;
        m_oPivot.m_fPosY = uVAlign < 3 ? 0.5f * static_cast<float>(uVAlign) : 0.0f;
        // Before minor 5 no absolute flag was read, so the constructor's defaults would otherwise
        // decide how old data is laid out.
        m_oPos.m_bAbsolute = m_bSizeAbsolute = m_oPivot.m_bAbsolute = false;
    }
    else if (!m_oPivot.Serialize(s, nullptr))
        return false;
    if (!s.Serialize(m_sName, nullptr))
        return false;
    if (uMinor >= 2 && !s.Serialize(m_bVisible, nullptr))
        return false;
    if (uMinor >= 7 && !s.Serialize(m_bClipChildren, nullptr))
        return false;
    if (uMinor >= 9 && !s.Serialize(m_fShowHideTime, nullptr))
        return false;
    if (uMinor >= 10 && !s.Serialize(m_sDeferredRenderWindow, nullptr))
        return false;
    if (uMinor >= 3 && !s.Serialize(m_fRotation, nullptr))
        return false;
    if (uMinor >= 4 && !s.Serialize(m_uElementClassId, nullptr))
        return false;
    if (bSaving)
    {
        if (!qSTSerialize<qCTVector<qC2dElementDesc*>>::Serialize(s, m_vpChildren, "Children"))
            return false;
    }
    else
    {
        // Read here rather than by the generic vector: each child becomes this
        // description's own, once only, and only a description.
        s.AddDebug("typeof(_qCVector)");
        unsigned int uCount = 0;
        bool bLegacy = false;
        if (!_qLoadVectorCount(s, uCount, bLegacy))
            return false;
        char acName[32];
        for (unsigned int u = 0; u < uCount; ++u)
        {
            std::snprintf(acName, sizeof(acName), "Vector[%d]", static_cast<int>(u));
            qISerializable* p = nullptr;
            if (!s.Serialize(p, acName))
                return false;
            qC2dElementDesc* const pChild = dynamic_cast<qC2dElementDesc*>(p);
            // The order matters: the cast result is tested before it is dereferenced, and adoption
            // comes last so that a refused object is never adopted. Children taken before a
            // failure stay in the vector and go with this node.
            if (!pChild || _IsSelfOrAncestor(*pChild) || !s.AdoptTableObject(p))
                return false;
            // Linked now so that a later adoption closing a loop is seen.
            pChild->m_pParent = this;
            m_vpChildren.AddParam(pChild);
        }
        unsigned int uEnd = 0;
        // The legacy vector form has one more value after its elements; left unread, it would
        // shift what follows.
        if (bLegacy && !s.Serialize(uEnd, "End"))
            return false;
        // In minors 6 and 7 the size flag also meant width from height. Older data never sets the
        // flag, so nothing changes there.
        if (uMinor <= 7 && m_bSizeFlag)
            m_bWidthFromHeight = true;
    }
    return uMinor < 11 || s.Serialize(m_sShowHideAnim, nullptr);
}

bool qC2dElementDesc::_IsSelfOrAncestor(qC2dElementDesc const& a_roOther) const
{
    // Ends only because parent links never form a loop, which the test before each adoption in
    // Serialize upholds.
    for (qC2dElementDesc const* p = this; p; p = p->m_pParent)
        if (p == &a_roOther)
            return true;
    return false;
}

void qC2dElementDesc::OnPostLoad(qISerializerPostLoad& a_roPostLoad)
{
    qISerializable::OnPostLoad(a_roPostLoad);
    for (unsigned int u = 0; u < m_vpChildren.GetLength(); ++u)
        m_vpChildren[u]->m_pParent = this;
}

void qC2dElementDesc::BuildShortName(qCTString<char>& a_rsOut) const
{
    if (m_sName.GetLength() != 0)
        a_rsOut = m_sName;
    else
        qISerializable::BuildShortName(a_rsOut);
}

int qC2dElementDesc::AutoComputeWidth(qCIntRect const&, int a_iHeight) const
{
    return qUiRoundTruncate(_F(a_iHeight) * GetDefaultAspectRatio());
}

int qC2dElementDesc::AutoComputeHeight(qCIntRect const&, int a_iWidth) const
{
    return qUiRoundTruncate(_F(a_iWidth) / GetDefaultAspectRatio());
}

qCTString<char> const& qC2dElementEvent::GetId() const { return m_pDesc->m_sName; }

qC2dElementStyleMgr* qC2dElementDesc::GetStyleManager() { return qC2dElementStyleMgr::GetStyleManager(); }
qC2dElementStyleMgr& qC2dElementDesc::GrabStyleManager() { return qC2dElementStyleMgr::GrabStyleManager(); }
qC2dElementAnimMgr* qC2dElementDesc::GetAnimManager() { return qC2dElementAnimMgr::GetAnimManager(); }
qC2dElementAnimMgr& qC2dElementDesc::GrabAnimManager() { return qC2dElementAnimMgr::GrabAnimManager(); }

void qC2dElementDesc::SetCall(qCTCall1<qC2dElementEvent&, void> const& a_roCall, qCTStr<char> const& a_rsName,
                              bool a_bRecursive)
{
    // An empty name addresses this node itself. A miss is passed down whatever a_bRecursive says,
    // so matches in separate branches all receive the call.
    if (a_rsName.GetLength() != 0 && !(a_rsName == m_sName))
    {
        for (unsigned int u = 0; u < m_vpChildren.GetLength(); ++u)
            m_vpChildren[u]->SetCall(a_roCall, a_rsName, a_bRecursive);
        return;
    }
    if (m_oCall.IsSet())
        return;
    m_oCall = a_roCall;
    if (a_bRecursive)
        for (unsigned int u = 0; u < m_vpChildren.GetLength(); ++u)
            m_vpChildren[u]->SetCall(a_roCall, qCTStr<char>(), true);
}

qC2dElementDesc* qC2dElementDesc::GetRootParent()
{
    qC2dElementDesc* p = this;
    while (p->m_pParent)
        p = p->m_pParent;
    return p;
}

qC2dElementDesc* qC2dElementDesc::FindChild(qCTStr<char> const& a_rsName) const
{
    for (unsigned int u = 0; u < m_vpChildren.GetLength(); ++u)
        if (m_vpChildren[u]->m_sName == a_rsName)
            return m_vpChildren[u];
    return nullptr;
}

qC2dElementDesc* qC2dElementDesc::FindChildRec(qCTStr<char> const& a_rsName) const
{
    if (qC2dElementDesc* const pHit = FindChild(a_rsName))
        return pHit;
    // Depth first after the direct children: a match deep under the first child wins over one
    // directly under the second.
    for (unsigned int u = 0; u < m_vpChildren.GetLength(); ++u)
        if (qC2dElementDesc* const pHit = m_vpChildren[u]->FindChildRec(a_rsName))
            return pHit;
    return nullptr;
}

void qC2dElementDesc::ComputeLocalRect(qCIntRect const& a_roRoot, qCIntRect const& a_roParent, qCIntRect& a_roOut) const
{
    qCIntRect const& rRef = m_bSizeAbsolute ? a_roRoot : a_roParent;
    // A NaN compares unequal to 0 and would pass for a given size, so it is turned into 0 before
    // the tests below.
    float const fSizeX = _Finite(m_fSizeX), fSizeY = _Finite(m_fSizeY);
    if (fSizeX != 0.0f)
    {
        // Width from height uses the reference's height, not this element's: 0.5 in an 800x600
        // parent gives 300 instead of 400.
        a_roOut.m_i2Size.m_iX = qUiRound(fSizeX * _F(m_bWidthFromHeight ? rRef.m_i2Size.m_iY : rRef.m_i2Size.m_iX));
        // Only one factor is given, so the other side follows from the aspect ratio: a width of
        // 400 at the base ratio of 1 gives a height of 400.
        if (fSizeY == 0.0f)
            a_roOut.m_i2Size.m_iY = AutoComputeHeight(a_roParent, a_roOut.m_i2Size.m_iX);
    }
    if (fSizeY != 0.0f)
    {
        a_roOut.m_i2Size.m_iY = qUiRound(fSizeY * _F(rRef.m_i2Size.m_iY));
        if (fSizeX == 0.0f)
            a_roOut.m_i2Size.m_iX = AutoComputeWidth(a_roParent, a_roOut.m_i2Size.m_iY);
    }
    float const fRootH = _F(a_roRoot.m_i2Size.m_iY);
    float const fPosX = _Finite(m_oPos.m_fPosX), fPosY = _Finite(m_oPos.m_fPosY);
    float const fAx = fPosX * (m_oPos.m_bAbsolute ? fRootH : _F(a_roParent.m_i2Size.m_iX));
    float const fAy = fPosY * (m_oPos.m_bAbsolute ? fRootH : _F(a_roParent.m_i2Size.m_iY));
    float const fPivX = _Finite(m_oPivot.m_fPosX), fPivY = _Finite(m_oPivot.m_fPosY);
    // Needs the final size from above. An 800x600 parent, size 400x400 and position and pivot of
    // 0.5 give 400 - 200 = 200 across and 300 - 200 = 100 down.
    float const fDx = -(fPivX * (m_oPivot.m_bAbsolute ? fRootH : _F(a_roOut.m_i2Size.m_iX)));
    float const fDy = -(fPivY * (m_oPivot.m_bAbsolute ? fRootH : _F(a_roOut.m_i2Size.m_iY)));
    // Position and pivot are summed before the single rounding, so their fractions do not get
    // rounded twice.
    a_roOut.m_i2TopLeft = qCInt2(qUiRound(fAx + fDx), qUiRound(fAy + fDy));
}

void qC2dElementDesc::ComputeDebugDrawRect(qCIntRect const& a_roRoot, qCIntRect const& a_roParent, qCVec2& a_rvA,
                                           qCVec2& a_rvB, qCImDrawOpt& a_roOptions) const
{
    // Starts empty because ComputeLocalRect leaves the size untouched when both factors are 0; the
    // outline then shrinks to a point.
    qCIntRect oLocal(0, 0, 0, 0);
    ComputeLocalRect(a_roRoot, a_roParent, oLocal);
    float const fLeft = static_cast<float>(oLocal.m_i2TopLeft.m_iX) + static_cast<float>(a_roParent.m_i2TopLeft.m_iX);
    float const fTop = static_cast<float>(oLocal.m_i2TopLeft.m_iY) + static_cast<float>(a_roParent.m_i2TopLeft.m_iY);
    // Parent at (100, 50), local corner (20, 10) and size 200x100 give (2.4, -1.2) here and (6.4,
    // -3.2) for the opposite corner.
    a_rvA = qCVec2(fLeft * 0.02f, -fTop * 0.02f);
    a_rvB = qCVec2((fLeft + static_cast<float>(oLocal.m_i2Size.m_iX)) * 0.02f,
                   -(fTop + static_cast<float>(oLocal.m_i2Size.m_iY)) * 0.02f);
    // The y axis was flipped above, which reverses the sense of a turn, so the angle is negated to
    // match.
    a_roOptions.m_m4Transform.SetRotation(qCVec3(0.0f, 0.0f, -m_fRotation),
                                          qCVec3((a_rvA.m_fX + a_rvB.m_fX) * 0.5f, (a_rvA.m_fY + a_rvB.m_fY) * 0.5f, 0.0f));
}

void qC2dElementDesc::DebugDrawSelfLine(qCIntRect const& a_roRoot, qCIntRect const& a_roParent, unsigned int,
                                        qCColor const& a_roColor, float a_fWidth, qCImRenderer const& a_roRenderer,
                                        qCDebugDrawInfo const&) const
{
    qCVec2 vA, vB;
    qCImDrawOpt oOptions(a_roColor);
    oOptions.m_fSize = a_fWidth;
    // Must come before the draw: it fills both corners and puts the rotation into the options.
    ComputeDebugDrawRect(a_roRoot, a_roParent, vA, vB, oOptions);
    a_roRenderer.Draw2dLineRect(vA, vB, a_fWidth, oOptions);
}
