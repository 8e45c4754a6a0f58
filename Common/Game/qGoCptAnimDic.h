// The anim dictionary component: an animation dictionary carried by a level
// object, its set and entry animations loaded while the object is registered
// and let go when it leaves. It has no per-frame work.
#pragma once

#include "Common/Engine/qAnimDictionnary.h"
#include "Common/Engine/qGoComponent.h"

class qCGoCptAnimDic : public qCGoComponent
{
    qDECLARE_CLASS(qCGoCptAnimDic, qCGoComponent, 47380818)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Anim Dictionnary component", "Dictionnary"

public:
    unsigned int GetClassId() const override { return c_uClassId; }

    qCGoCptAnimDic() = default;
    // The component part, then the dictionary embedded.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;                     // base first, then the dictionary loads
    void OnGameUnregister() override;                   // the dictionary unloads, then the base

    void AddEntry(qCTStr<char> const& a_rsKey) { m_oAnimDic.AddEntry(a_rsKey); }
    // Null unless registered: nothing is loaded before.
    qCTResourcePtr<qCAnimation> const& ResolveEntry(qCTStr<char> const& a_rsKey) const
    {
        return m_oAnimDic.ResolveEntry(a_rsKey);
    }

    qCAnimDictionnary m_oAnimDic;
};
