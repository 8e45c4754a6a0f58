// Element styles, their global list and the edition parameters' stored form.
#include "Common/Ui/q2dElementStyle.h"

#include "Common/Render/qFont.h"
#include "Common/Render/qRenderModule.h"
#include "Common/Serialization/qSerializer.h"

// Stores and restores text styles and edition parameters, holds a text style's font from
// registration to unregistration, and finds styles through one process-wide list. Both Serialize
// methods run a single chain of calls for either direction: saving works on the object itself,
// loading on a local that is copied over only once every read has succeeded. The list keeps bare
// addresses, so a style has to be unregistered before it is destroyed.
qIMPLEMENT_CLASS(qI2dElementStyle);
qIMPLEMENT_CLASS(qCTextStyle);
qIMPLEMENT_CLASS(qC2dElementEditionParam);

qI2dElementStyle::~qI2dElementStyle() = default;

void qI2dElementStyle::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("2d Element Style"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
}

void qCTextStyle::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Text Style"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/2dLabel.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
}

void qC2dElementEditionParam::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Edition Params"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/gear.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 3));
}

bool qCTextStyle::Serialize(qISerializer& a_roSerializer)
{
    bool const bSaving = a_roSerializer.IsSaving();
    qCTextStyle oRead;
    qCTextStyle& r = bSaving ? *this : oRead;
    qCColor& c = r.m_cColor;
    // The order of this chain is the stored layout, and no minor is consulted here, so moving or
    // adding a field changes how existing files are read.
    if (!r.m_rrFont.Serialize(a_roSerializer, nullptr) || !a_roSerializer.Serialize(c.m_fR, nullptr) ||
        !a_roSerializer.Serialize(c.m_fG, nullptr) || !a_roSerializer.Serialize(c.m_fB, nullptr) ||
        !a_roSerializer.Serialize(c.m_fA, nullptr) || !a_roSerializer.Serialize(r.m_fSize, nullptr) ||
        !a_roSerializer.Serialize(r.m_bJustify, nullptr) || !a_roSerializer.Serialize(r.m_uHAlign, nullptr) ||
        !a_roSerializer.Serialize(r.m_uVAlign, nullptr))
        return false;
    if (!bSaving)
    {
        m_rrFont = oRead.m_rrFont;
        m_cColor = oRead.m_cColor;
        m_fSize = oRead.m_fSize;
        m_bJustify = oRead.m_bJustify;
        m_uHAlign = oRead.m_uHAlign;
        m_uVAlign = oRead.m_uVAlign;
        // The font of the reference just read, not one held from before.
        m_pFont._Set(nullptr);
        // Assigns m_pFont only for a usable reference, which is why the pointer has to be null by
        // now.
        OnGameRegister();
    }
    return true;
}

void qCTextStyle::OnGameRegister()
{
    // A refused reference (one that would leave the resource tree) leaves the default font.
    if (!m_rrFont.IsEmpty() && m_rrFont.HasSafePath())
        m_pFont = qCFont::Request(m_rrFont, g_oFontLibrary.GetDefaultRscRequest());
}

void qCTextStyle::OnGameUnregister()
{
    m_pFont._Set(nullptr);
}

qCFont const* qCTextStyle::_GetFont() const
{
    // The raw pointer comes out of a temporary, so rely on it only while m_pFont or the render
    // module still names the font. It is null when there is neither a loaded font nor a render
    // module.
    return _GetFontPtr().Get();
}

qCTResourcePtr<qCFont> qCTextStyle::_GetFontPtr() const
{
    if (m_pFont.Get())
        return m_pFont;
    qIRenderModule const* const pRender = qIRenderModule::Get();
    return pRender ? pRender->m_pDefaultFont : qCTResourcePtr<qCFont>();
}

const qC2dElementEditionParam qC2dElementEditionParam::Default;

bool qC2dElementEditionParam::Serialize(qISerializer& a_roSerializer)
{
    bool const bSaving = a_roSerializer.IsSaving();
    // Saving writes the layout of minor 3, the one StaticConstructor declares; the two have to
    // change together.
    unsigned int const uMinor = bSaving ? 3 : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    qC2dElementEditionParam oRead;
    qC2dElementEditionParam& r = bSaving ? *this : oRead;
    // The newest value stands first in the stream, so a minor 2 file begins directly with
    // m_u2Size1.
    if (uMinor >= 3 && !r.m_u2Size0.Serialize(a_roSerializer, nullptr))
        return false;
    if (!r.m_u2Size1.Serialize(a_roSerializer, nullptr) || !r.m_u2Size2.Serialize(a_roSerializer, nullptr))
        return false;
    if (uMinor >= 1 && !a_roSerializer.Serialize(r.m_bFlag, nullptr))
        return false;
    if (uMinor >= 2 && !a_roSerializer.Serialize(r.m_fRatio, nullptr))
        return false;
    // Values the file lacks arrive as oRead's defaults, not as what this object held: loading
    // minor 1 over a ratio of 0.5 gives 0.95. m_bFlag2 is left out and keeps its current value.
    if (!bSaving)
    {
        m_u2Size0 = oRead.m_u2Size0;
        m_u2Size1 = oRead.m_u2Size1;
        m_u2Size2 = oRead.m_u2Size2;
        m_bFlag = oRead.m_bFlag;
        m_fRatio = oRead.m_fRatio;
    }
    return true;
}

// ---------------------------------------------------------------- manager

qC2dElementStyleMgr& qC2dElementStyleMgr::GrabStyleManager()
{
    // Built on the first call, so it is ready even for a caller that runs during static
    // initialisation.
    static qC2dElementStyleMgr s_oMgr;
    return s_oMgr;
}

void qC2dElementStyleMgr::Register2dElemStyle(qI2dElementStyle const& a_roStyle)
{
    // A style registered twice has two entries and needs two Unregister calls.
    m_vpStyles.AddParam(&a_roStyle);
}

void qC2dElementStyleMgr::Unregister2dElemStyle(qI2dElementStyle const& a_roStyle)
{
    m_vpStyles.FindAndRemove(&a_roStyle);
}

qI2dElementStyle const* qC2dElementStyleMgr::FindStyle(qIMetaClass const& a_roKind, qCTStr<char> const& a_rsName) const
{
    // The first match wins, so a later style of the same kind and name stays hidden until the
    // earlier one is unregistered.
    for (unsigned int u = 0; u < m_vpStyles.GetLength(); ++u)
    {
        qI2dElementStyle const* const p = m_vpStyles[u];
        if (p->GetMetaClass()->IsKindOf(a_roKind) && p->m_sName == a_rsName)
            return p;
    }
    return nullptr;
}
