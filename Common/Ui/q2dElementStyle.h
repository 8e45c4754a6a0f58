// Element styles: the shared looks descriptions name by kind and name
// (qI2dElementStyle and the text style), the one global list that finds them,
// and the edition parameters every style carries for the layout editor. The
// manager owns nothing it lists: the styles' game objects do.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qString.h"
#include "Common/Math/qInt2.h"
#include "Common/Reflection/qRegisterClass.h"
#include "Common/Resource/qResource.h"
#include "Common/Resource/qResourceRef.h"
#include "Common/Serialization/qSerializable.h"

class qCFont;

class qI2dElementStyle : public qISerializable
{
    qDECLARE_CLASS(qI2dElementStyle, qISerializable, 12668469)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    ~qI2dElementStyle() override = 0;                       // abstract: only its kinds are made
    unsigned int GetClassId() const override { return c_uClassId; }
    virtual void OnGameRegister() {}                        // kinds load their resources here
    virtual void OnGameUnregister() {}

    qCTString<char> m_sName;                                // not stored: the owner's name
};

class qCTextStyle : public qI2dElementStyle
{
    qDECLARE_CLASS(qCTextStyle, qI2dElementStyle, 184037338)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    // Font reference, colour, size, justify, alignments; a failed load leaves
    // the style as it was. The font is asked for once read.
    bool Serialize(qISerializer& a_roSerializer) override;
    // Loads the font of a reference that is set and stays inside the resource
    // tree; releases it.
    void OnGameRegister() override;
    void OnGameUnregister() override;
    qCFont const* _GetFont() const;                         // the loaded font, else the default one
    qCTResourcePtr<qCFont> _GetFontPtr() const;

    qCResourceRef m_rrFont;                                 // empty: the default font
    qCTResourcePtr<qCFont> m_pFont;                         // run time; null when none is loaded
    qCColor m_cColor = qColors::White;
    float m_fSize = 1.0f / 72.0f;                           // a line's height over the root height
    bool m_bJustify = false;
    uint32_t m_uHAlign = 1, m_uVAlign = 1;                  // qEGfxAlign: 0 left/top, 1 centre, 2 right/bottom
};

class qC2dElementStyleMgr
{
public:
    virtual ~qC2dElementStyleMgr() = default;

    static qC2dElementStyleMgr* GetStyleManager() { return &GrabStyleManager(); }
    static qC2dElementStyleMgr& GrabStyleManager();

    void Register2dElemStyle(qI2dElementStyle const& a_roStyle);     // no duplicate check
    void Unregister2dElemStyle(qI2dElementStyle const& a_roStyle);   // the first entry that is this object
    // The first registered style of the kind (or a kind derived from it)
    // with exactly this name.
    qI2dElementStyle const* FindStyle(qIMetaClass const& a_roKind, qCTStr<char> const& a_rsName) const;
    template <class T> T const* FindStyleT(qCTStr<char> const& a_rsName) const
    {
        qIMetaClass const& rKind = *qCTRegisterClass<T>::MetaClass();
        qI2dElementStyle const* const pStyle = FindStyle(rKind, a_rsName);
        return pStyle && pStyle->GetMetaClass()->IsKindOf(rKind) ? static_cast<T const*>(pStyle) : nullptr;
    }

    qCTVector<qI2dElementStyle const*> m_vpStyles;
};

// Stored with every style for the layout editor; nothing at run time reads it.
class qC2dElementEditionParam : public qISerializable
{
    qDECLARE_CLASS(qC2dElementEditionParam, qISerializable, 126037069)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    static const qC2dElementEditionParam Default;
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;  // a failed load leaves the values as they were

    qCUInt2 m_u2Size0{1920, 1080};                          // stored from 1.3
    qCUInt2 m_u2Size1{1920, 1080};
    qCUInt2 m_u2Size2{1920, 1080};
    bool m_bFlag = false;                                   // from 1.1
    float m_fRatio = 0.95f;                                 // from 1.2
    bool m_bFlag2 = true;                                   // not stored
};
