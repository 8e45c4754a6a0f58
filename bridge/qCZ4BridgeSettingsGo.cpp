// The bridge settings object: its stored form, its registration with the
// bridge and the entity settings it hands out.
#include "bridge/qCZ4BridgeSettingsGo.h"

#include "Common/Engine/qGameScene.h"
#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Serialization/qSerializer.h"
#include "bridge/qCZ4Bridge.h"

#include <cstdio>

// Holds the one settings object the bridge currently knows and turns that object's stored
// references into entity settings. Loading fills the references' target names, registration
// publishes the object and resolves them, and the getters then answer from the resolved pointers.
// Unregistration unresolves first and withdraws the object afterwards, so a getter answers null
// from then on. The stored order, the attribute order and the resolving order are three separate
// lists, and a new reference has to be entered in each with care for its own rules.
qIMPLEMENT_CLASS(qCZ4BridgeSettingsGo);

namespace
{
// Does not own the object. It is null while no settings object is registered, and the latest
// registration wins.
qCZ4BridgeSettingsGo* g_pZ4BridgeSettingsGo = nullptr;
} // namespace

// Ids are handed out by counting, so the order of the table rows is part of the registered form.
// The table starts at bonus 1: element 0 is stored and resolved like the others but has no
// attribute.
void qCZ4BridgeSettingsGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb Bridge Settings"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uCurrentMinor));
    // The category is global state that applies to each attribute registered after it is set, so
    // the old value is put back at the end for whatever registers next.
    qCTStr<char> const sOldCategory = g_sCurrentCategory;
    g_sCurrentCategory = "Entities Settings"_qs;
    // Exists only so that member offsets can be measured against a real object. Its destructor
    // leaves a registered settings object alone, because the bridge does not point at this one.
    qCZ4BridgeSettingsGo const o;
    struct
    {
        qCTGoPtr<qCEntitySettingsGo> const* m_pMember;
        qCTStr<char> m_sName, m_sLabel;
    } const aReferences[] = {
        {&o.m_apBonusEntitySettingGos[1], "m_apBonusEntitySettingGos[ECORLAN2BONUS_TYPE::R5B_TRIBALPOTION]"_qs, "Strength Potion"_qs},
        {&o.m_apBonusEntitySettingGos[2], "m_apBonusEntitySettingGos[ECORLAN2BONUS_TYPE::R5B_HELMET]"_qs, "Helmet"_qs},
        {&o.m_apBonusEntitySettingGos[3], "m_apBonusEntitySettingGos[ECORLAN2BONUS_TYPE::R5B_MEGAHELMET]"_qs, "Mega Helmet"_qs},
        {&o.m_apBonusEntitySettingGos[4], "m_apBonusEntitySettingGos[ECORLAN2BONUS_TYPE::R5B_DIAMONDHELMET]"_qs, "Diamond Helmet"_qs},
        {&o.m_apBonusEntitySettingGos[5], "m_apBonusEntitySettingGos[ECORLAN2BONUS_TYPE::R5B_MULTIPLIER]"_qs, "Multiplier"_qs},
        {&o.m_apBonusEntitySettingGos[6], "m_apBonusEntitySettingGos[ECORLAN2BONUS_TYPE::R5B_MEGAMULTIPLIER]"_qs, "Mega Multiplier"_qs},
        {&o.m_apBonusEntitySettingGos[7], "m_apBonusEntitySettingGos[ECORLAN2BONUS_TYPE::R5B_HEALTH]"_qs, "Health"_qs},
        {&o.m_apBonusEntitySettingGos[8], "m_apBonusEntitySettingGos[ECORLAN2BONUS_TYPE::R5B_SHIELD]"_qs, "Shield"_qs},
        {&o.m_pLockableEntitySettingsGo, "m_pLockableEntitySettingsGo"_qs, "Lockable"_qs},
        {&o.m_pEnemyEntitySettingsGo, "m_pEnemyEntitySettingsGo"_qs, "Enemy"_qs},
        {&o.m_pCorlanHeroEntitySettingGo, "m_pCorlanHeroEntitySettingGo"_qs, "Corlan"_qs},
        {&o.m_pGrummetHeroEntitySettingGo, "m_pGrummetHeroEntitySettingGo"_qs, "Grummet"_qs},
        {&o.m_pSnibbetHeroEntitySettingGo, "m_pSnibbetHeroEntitySettingGo"_qs, "Snibbet"_qs},
        {&o.m_pShopEntitySettingGo, "m_pShopEntitySettingGo"_qs, "Shop"_qs},
        {&o.m_pTestEntitySettingGo, "m_pTestEntitySettingGo"_qs, "Test"_qs},
        {&o.m_pDefaultVFXSetting, "m_pDefaultVFXSetting"_qs, "Default VFX"_qs},
    };
    // The sixteen references take 260287803 to 260287818, for example Shield 260287810 and Snibbet
    // 260287815. A row inserted in the middle would shift the id of each row after it.
    unsigned int uId = 260287803;
    for (auto const& r : aReferences)
        qTRegisterAttribute<qCTGoPtr<qCEntitySettingsGo>>(a_roMetaClass, uId++, r.m_sName, qLogicGoOffset(o, *r.m_pMember))
            .SetLabel(r.m_sLabel);
    g_sCurrentCategory = "Other Parameters"_qs;
    // After the loop uId stands at 260287819, which becomes the id of the duration.
    qTRegisterAttribute<float>(a_roMetaClass, uId, "m_fDiamondHelmetmessageDuration"_qs,
                               qLogicGoOffset(o, o.m_fDiamondHelmetmessageDuration))
        .SetLabel("Duree Apparition message casque diamant"_qs);
    g_sCurrentCategory = sOldCategory;
}

#define qZ4_SETTINGS_PTR {this, static_cast<qCEntitySettingsGo*>(nullptr), qSGoPtrContext::Default}
// The array has one initializer per element, nine for c_uBonusCount, so each pointer is given this
// object. Clearing the target names gives the empty state that members missing from older data
// keep.
qCZ4BridgeSettingsGo::qCZ4BridgeSettingsGo()
    : m_apBonusEntitySettingGos{qZ4_SETTINGS_PTR, qZ4_SETTINGS_PTR, qZ4_SETTINGS_PTR, qZ4_SETTINGS_PTR, qZ4_SETTINGS_PTR,
                                qZ4_SETTINGS_PTR, qZ4_SETTINGS_PTR, qZ4_SETTINGS_PTR, qZ4_SETTINGS_PTR},
      m_pLockableEntitySettingsGo qZ4_SETTINGS_PTR, m_pEnemyEntitySettingsGo qZ4_SETTINGS_PTR,
      m_pCorlanHeroEntitySettingGo qZ4_SETTINGS_PTR, m_pGrummetHeroEntitySettingGo qZ4_SETTINGS_PTR,
      m_pSnibbetHeroEntitySettingGo qZ4_SETTINGS_PTR, m_pShopEntitySettingGo qZ4_SETTINGS_PTR,
      m_pTestEntitySettingGo qZ4_SETTINGS_PTR, m_pDefaultVFXSetting qZ4_SETTINGS_PTR
{
    _ForEachReference([](qCTGoPtr<qCEntitySettingsGo>& a_ro) { a_ro.ClearTargetName(); });
}
#undef qZ4_SETTINGS_PTR

// Covers an object destroyed while still registered, which would otherwise leave the bridge with a
// dangling pointer.
qCZ4BridgeSettingsGo::~qCZ4BridgeSettingsGo()
{
    if (qCZ4Bridge::GetBridgeSettingsGo() == this)
        qCZ4Bridge::UnregisterBridgeSettingsGo(*this);
}

// In the order registration resolves them.
template <class F>
void qCZ4BridgeSettingsGo::_ForEachReference(F const& a_rf)
{
    // Visits nine bonus references and then eight single ones. The constructor, registration and
    // unregistration all go through here, so a reference left out would be neither cleared,
    // resolved nor unresolved.
    for (qCTGoPtr<qCEntitySettingsGo>& r : m_apBonusEntitySettingGos)
        a_rf(r);
    for (qCTGoPtr<qCEntitySettingsGo>* p : {&m_pCorlanHeroEntitySettingGo, &m_pGrummetHeroEntitySettingGo,
                                             &m_pSnibbetHeroEntitySettingGo, &m_pShopEntitySettingGo,
                                             &m_pEnemyEntitySettingsGo, &m_pTestEntitySettingGo, &m_pDefaultVFXSetting,
                                             &m_pLockableEntitySettingsGo})
        a_rf(*p);
}

bool qCZ4BridgeSettingsGo::_SerializeBonusArray(qISerializer& a_roSerializer)
{
    // Preset for saving; on loading the value from the input replaces it and may be smaller or
    // larger than nine.
    unsigned int uCount = c_uBonusCount;
    if (!a_roSerializer.Serialize(uCount, "Array.Length"))
        return false;
    if (a_roSerializer.IsSaving())
        uCount = c_uBonusCount;
    // Past the end every value reads as empty: a count the input cannot hold is refused.
    else if (uCount > a_roSerializer.GetRemainingInput())
        return false;
    // Large enough for any index: 25 characters of name, two brackets, at most 11 for the number
    // and the terminator make 39.
    char acName[96];
    for (unsigned int u = 0; u < uCount; ++u)
    {
        std::snprintf(acName, sizeof(acName), "%s[%d]", "m_apBonusEntitySettingGos", static_cast<int>(u));
        if (u < c_uBonusCount)
        {
            if (!m_apBonusEntitySettingGos[u].Serialize(a_roSerializer, acName))
                return false;
            continue;
        }
        // An element beyond the array still has to be read, or the next member would start in the
        // middle of the leftovers. With a stored count of 10, element 9 lands here and the Corlan
        // reference is read from its proper place.
        qCTGoPtr<qCEntitySettingsGo> oScratch(this, static_cast<qCEntitySettingsGo*>(nullptr), qSGoPtrContext::Default);
        if (!oScratch.Serialize(a_roSerializer, acName))
            return false;
    }
    return true;
}

bool qCZ4BridgeSettingsGo::Serialize(qISerializer& a_roSerializer)
{
    if (!qIImmaterialGo::Serialize(a_roSerializer) || !_SerializeBonusArray(a_roSerializer))
        return false;
    // Saving writes the current form; loading follows the version recorded with the data.
    unsigned int const uMinor =
        a_roSerializer.IsSaving() ? c_uCurrentMinor : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    // Position u was added in minor u + 1, so this order is the file format and differs from that
    // of _ForEachReference. Moving an entry would make existing data load into the wrong members.
    qCTGoPtr<qCEntitySettingsGo>* const apByMinor[] = {
        &m_pCorlanHeroEntitySettingGo, &m_pGrummetHeroEntitySettingGo, &m_pShopEntitySettingGo,
        &m_pEnemyEntitySettingsGo,     &m_pLockableEntitySettingsGo,   &m_pTestEntitySettingGo,
        &m_pDefaultVFXSetting,         &m_pSnibbetHeroEntitySettingGo};
    for (unsigned int u = 0; u < sizeof(apByMinor) / sizeof(apByMinor[0]); ++u)
    {
        // Data of minor 3 reads Corlan, Grummet and Shop, then stops at u = 3 because 3 < 4. Minor
        // 0 stops at once.
        if (uMinor < u + 1)
            return true;
        if (!apByMinor[u]->Serialize(a_roSerializer, ""))
            return false;
    }
    // Only minors 8 and up get this far; 8 ends here without a duration.
    return uMinor < 9 || a_roSerializer.Serialize(m_fDiamondHelmetmessageDuration, "");
}

void qCZ4BridgeSettingsGo::OnGameRegister()
{
    qIImmaterialGo::OnGameRegister();
    qCZ4Bridge::RegisterBridgeSettingsGo(*this);
    _ForEachReference([](qCTGoPtr<qCEntitySettingsGo>& a_ro)
                      { a_ro._TryToResolve(qSGoPtrResolvingChangeReason::Registration); });
}

void qCZ4BridgeSettingsGo::OnGameUnregister()
{
    _ForEachReference([](qCTGoPtr<qCEntitySettingsGo>& a_ro) { a_ro.Unresolve(); });
    qCZ4Bridge::UnregisterBridgeSettingsGo(*this);
    qIImmaterialGo::OnGameUnregister();
}

qCEntitySettings const* qCZ4BridgeSettingsGo::_Of(qCTGoPtr<qCEntitySettingsGo> const& a_roPtr)
{
    // The pointer's target type is checked when it resolves; a foreign object never gets here.
    qCEntitySettingsGo const* const p = static_cast<qCEntitySettingsGo const*>(a_roPtr.GetResolved());
    // The test for null comes before the call because an unresolved reference has no object to
    // ask.
    return p ? &p->GetEntitySettings() : nullptr;
}

qCEntitySettings const* qCZ4BridgeSettingsGo::GetBonusEntitySettings(unsigned int a_uType) const
{
    // The index is unsigned, so one comparison also catches a negative value converted by the
    // caller.
    return a_uType < c_uBonusCount ? _Of(m_apBonusEntitySettingGos[a_uType]) : nullptr;
}

qCEntitySettings const* qCZ4BridgeSettingsGo::GetHeroEntitySettings(unsigned int a_uHero) const
{
    switch (a_uHero)
    {
    case 0: return _Of(m_pCorlanHeroEntitySettingGo);
    case 1: return _Of(m_pGrummetHeroEntitySettingGo);
    case 2: return _Of(m_pSnibbetHeroEntitySettingGo);
    default: return nullptr;
    }
}

qCEntitySettings const* qCZ4BridgeSettingsGo::GetVfxSettingsFromModelName(qCTStr<char> const& a_rsName) const
{
    // FixString changes its argument in place, so it works on a copy of the caller's name.
    qCTString<char> sName;
    sName._AddStr(a_rsName);
    qCZ4Bridge::FixString(sName);
    if (qCGameScene const* const pScene = GetScene())
    {
        // The class test comes first, so an object of another class with the same name is passed
        // over and the search goes on.
        qCGameObject const* const pFound = pScene->FindGameObject(
            [&sName](qCGameObject const& a_ro)
            { return dynamic_cast<qCEntitySettingsGo const*>(&a_ro) && a_ro.GetGoName().Equals(sName); });
        // The cast needs no further check, since the predicate accepted only objects of this
        // class.
        if (pFound)
            return &static_cast<qCEntitySettingsGo const*>(pFound)->GetEntitySettings();
    }
    // Reached without a scene as well as without a match, and still null if the default is
    // unresolved.
    return _Of(m_pDefaultVFXSetting);
}

// ---- The bridge's side ----

void qCZ4Bridge::RegisterBridgeSettingsGo(qCZ4BridgeSettingsGo& a_roSettings) { g_pZ4BridgeSettingsGo = &a_roSettings; }

// May be called twice for one object, as when destruction follows OnGameUnregister: the second
// call finds another pointer or null and changes nothing.
void qCZ4Bridge::UnregisterBridgeSettingsGo(qCZ4BridgeSettingsGo& a_roSettings)
{
    // One replaced by a later registration leaves the newer one in place.
    if (g_pZ4BridgeSettingsGo == &a_roSettings)
        g_pZ4BridgeSettingsGo = nullptr;
}

qCZ4BridgeSettingsGo* qCZ4Bridge::GetBridgeSettingsGo() { return g_pZ4BridgeSettingsGo; }
