// The settings of the game's mirror-entity components: their identity, the
// fields each minor of stored data holds, write then read, and copies.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Common/GameEntity/qEntityCpnt3dGraphicObject.h"
#include "Common/GameEntity/qEntityCpntGameUi.h"
#include "Common/GameEntity/qEntityCpntState.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qObjectFile_testutil.h"
#include "bridge/qCZ4EntityCpntBonusSettings.h"
#include "bridge/qCZ4EntityCpntDynamicLightSettings.h"
#include "bridge/qCZ4EntityCpntEnemySettings.h"
#include "bridge/qCZ4EntityCpntFxEntityUpdateSettings.h"
#include "bridge/qCZ4EntityCpntGmListenerSettings.h"
#include "bridge/qCZ4EntityCpntHeroSettings.h"
#include "bridge/qCZ4EntityCpntLockableSettings.h"
#include "bridge/qCZ4EntityCpntMovableEntityUpdateSettings.h"

namespace
{
// One stored field of a settings class: shown as text (a picker by its name
// and its owner, so a copy that shares its source's owner shows), and given a
// value that differs from the default.
struct qSField
{
    // First minor whose data holds the field. A field with 4 here is absent from data of minors 0
    // to 3 and must then keep its default when read.
    unsigned int m_uSince;
    std::function<std::string(qIEntityCpntSettings const&)> m_fnShow;
    std::function<void(qIEntityCpntSettings&, std::string const&)> m_fnSet;
};

// The owner is compared with the settings being shown, so the text stays the same between two
// objects only if each one owns its own pickers. Comparing raw owner pointers across objects would
// differ even for a correct copy.
std::string Show(qCEntityCpntPicker const& a_ro, qIEntityCpntSettings const& a_roOwner)
{
    std::string s = std::to_string(a_ro.m_oManualName.m_uId);
    if (a_ro.m_pOwner != &a_roOwner)
        s += " (owned elsewhere)";
    // The filter and its first-found flag are part of the text, so a load or copy that lost either
    // one fails the same comparison as a lost name.
    if (a_ro.m_pKindFilter)
        s += " filtered " + std::to_string(a_ro.m_pKindFilter->GetId()) + (a_ro.m_bEmptyIsFirstFound ? " first" : "");
    return s;
}
// A null string shows as empty text, which keeps std::string from being built from a null pointer
// and makes null and empty compare equal.
std::string Show(qCTString<char> const& a_s, qIEntityCpntSettings const&) { return a_s.m_sz ? a_s.m_sz : ""; }
std::string Show(bool a_b, qIEntityCpntSettings const&) { return a_b ? "true" : "false"; }
// Changes the name alone; the owner, filter and first-found flag stay as the settings' constructor
// left them.
void Set(qCEntityCpntPicker& a_ro, std::string const& a_s) { a_ro.m_oManualName.SetName(qCTStr<char>(a_s.c_str())); }
void Set(qCTString<char>& a_s, std::string const& a_sValue) { a_s = qCTStr<char>(a_sValue.c_str()); }
// The text is ignored and the value flipped, so it differs from the default only after an odd
// number of calls. Fill makes one call on a fresh object.
void Set(bool& a_b, std::string const&) { a_b = !a_b; }

template <class T, class M>
qSField Field(unsigned int a_uSince, M T::*a_pMember)
{
    // The lambdas keep the member pointer and cast the base reference down to T without a check,
    // so a row must pair fields of T with the meta class of T.
    return {a_uSince,
            [a_pMember](qIEntityCpntSettings const& a_ro)
            { return Show(static_cast<T const&>(a_ro).*a_pMember, a_ro); },
            [a_pMember](qIEntityCpntSettings& a_ro, std::string const& a_s) { Set(static_cast<T&>(a_ro).*a_pMember, a_s); }};
}

// What the tests expect of one class. A new stored field needs its entry in m_vFields at its
// stored position and, when it raises the minor, a new m_uMinor.
struct qSKindRow
{
    qIMetaClass const* m_pClass;
    char const* m_szLabel;
    unsigned int m_uId, m_uMinor;
    std::vector<qSField> m_vFields;   // in stored order
    // For the hero this is 2: the minor 0 case puts two extra picker items after the base's. The
    // reader has to consume them without handing them to the leader picker, which is expected at
    // its default there.
    unsigned int m_uDroppedAtMinor0 = 0;   // pickers only data of minor 0 holds, after the base's
};

std::vector<qSKindRow> const& Kinds()
{
    using H = qCZ4EntityCpntHeroSettings;
    using E = qCZ4EntityCpntEnemySettings;
    using B = qCZ4EntityCpntBonusSettings;
    using L = qCZ4EntityCpntLockableSettings;
    using G = qCZ4EntityCpntGmListenerSettings;
    using X = qCZ4EntityCpntFxEntityUpdateSettings;
    // Built at the first call, which comes from a running test, so the meta class pointers are not
    // read during static initialisation. Stored order need not follow the minors: the listener's
    // deactivation message, held since minor 1, lies between two fields of minor 0.
    static std::vector<qSKindRow> const s_v = {
        {qCTRegisterClass<H>::ms_pMetaClass, "Zorb Hero", 261911874, 10,
         {Field(2, &H::m_oLeaderPicker), Field(4, &H::m_oFuryLevel1Picker), Field(4, &H::m_oFuryLevel2Picker),
          Field(4, &H::m_oFuryLevel3Picker), Field(5, &H::m_oBalanceUiPicker), Field(6, &H::m_oInWaterFxPicker),
          Field(7, &H::m_sFirstBoneName), Field(7, &H::m_sSecondBoneName), Field(8, &H::m_oHiddenShadowStatePicker),
          Field(10, &H::m_oCrossHairPicker)},
         2},
        {qCTRegisterClass<E>::ms_pMetaClass, "Zorb Enemy", 263729244, 2,
         {Field(0, &E::m_oSpawnPicker), Field(0, &E::m_oTipsBonusUiPicker), Field(1, &E::m_oKilledStatePicker),
          Field(2, &E::m_sBoneName)}},
        {qCTRegisterClass<B>::ms_pMetaClass, "Zorb Bonus", 260359592, 0,
         {Field(0, &B::m_oSpawnPicker), Field(0, &B::m_oFastSpawnPicker)}},
        {qCTRegisterClass<L>::ms_pMetaClass, "Zorb Lockable", 263747325, 0,
         {Field(0, &L::m_oSpawnPicker), Field(0, &L::m_oLockedPicker)}},
        {qCTRegisterClass<G>::ms_pMetaClass, "Zorb GameManager Listener", 265733140, 1,
         {Field(0, &G::m_sActivationMessage), Field(1, &G::m_sDeactivationMessage), Field(0, &G::m_oTargetPicker)}},
        {qCTRegisterClass<qCZ4EntityCpntMovableEntityUpdateSettings>::ms_pMetaClass, "Zorb Movable Entity Update",
         263987995, 0, {}},
        {qCTRegisterClass<X>::ms_pMetaClass, "Zorb Fx Entity Update", 264268014, 2,
         {Field(1, &X::m_oFxPicker), Field(2, &X::m_bManualEmission)}},
        {qCTRegisterClass<qCZ4EntityCpntDynamicLightSettings>::ms_pMetaClass, "Zorb Dynamic Light", 265473980, 1,
         {Field(1, &qCZ4EntityCpntDynamicLightSettings::m_oGraphicObjectPicker)}},
    };
    return s_v;
}

struct qSSettings
{
    // Owns one settings object made through its meta class, as the tests know the concrete type
    // only from the row.
    explicit qSSettings(qIMetaClass const& a_ro) : m_p(a_ro.CreateObjectPtrT<qIEntityCpntSettings>()) {}
    qSSettings(qIMetaClass const& a_ro, qIEntityCpntSettings const& a_roSource)
        : m_p(a_ro.CreateObjectCopyPtrT<qIEntityCpntSettings>(a_roSource))
    {
    }
    // Destruction goes through the object's own meta class, the counterpart of the creation above.
    // The object must therefore still exist when the holder goes.
    ~qSSettings() { m_p->GetMetaClass()->DestroyObject(m_p); }
    // Two holders of one pointer would destroy the object twice.
    qSSettings(qSSettings const&) = delete;
    qSSettings& operator=(qSSettings const&) = delete;
    qIEntityCpntSettings& operator*() const { return *m_p; }
    qIEntityCpntSettings* m_p;
};

// Every field of the class set (bone names and messages of 300 characters,
// bytes from 0x80 up among them), and the base's editor text.
void Fill(qSKindRow const& a_r, qIEntityCpntSettings& a_ro)
{
    // Each third byte, from u = 0, lies in 0x80 to 0xFF and the others are letters: 0x80, 'b',
    // 'c', 0x83, and so on. No byte is zero, which would cut the text short at c_str(), and none
    // is a newline or a brace.
    std::string sLong;
    for (unsigned int u = 0; u < 300; ++u)
        sLong += static_cast<char>(u % 3 ? 'a' + u % 26 : 0x80 + u % 0x80);
    // The index makes each text different, so two fields swapped by the reader show up. Odd
    // indexes get the long tail: the hero's second bone name, at 7, is long, while the first, at
    // 6, is just "Field6".
    for (size_t u = 0; u < a_r.m_vFields.size(); ++u)
        a_r.m_vFields[u].m_fnSet(a_ro, "Field" + std::to_string(u) + (u % 2 ? sLong : ""));
    a_ro.m_sEditorText = "note"_qs;
}

// Entry u belongs to m_vFields[u] and the editor text comes last. The test of older data relies on
// this when it puts a default back by index.
std::vector<std::string> ShowAll(qSKindRow const& a_r, qIEntityCpntSettings const& a_ro)
{
    std::vector<std::string> v;
    for (qSField const& f : a_r.m_vFields)
        v.push_back(f.m_fnShow(a_ro));
    v.push_back(a_ro.m_sEditorText.m_sz ? a_ro.m_sEditorText.m_sz : "");
    return v;
}

// A saved text object as its header, the stored items of the object (a line,
// or a nested object with its braces) and the rest.
struct qSUnits
{
    // Joining untouched units gives back the text they were cut from, so a test changes only what
    // it edits.
    std::string m_sHead, m_sTail;
    std::vector<std::string> m_vUnits;
    std::string Join() const
    {
        std::string s = m_sHead;
        for (std::string const& u : m_vUnits)
            s += u;
        return s + m_sTail;
    }
};

qSUnits Units(std::string const& a_s)
{
    qSUnits o;
    // The marker is 12 characters long, and stepping over it leaves the opening brace in the head
    // and u at the first stored item.
    size_t u = a_s.find("Object=C0\n{\n");
    EXPECT_NE(u, std::string::npos) << a_s;
    u += 12;
    o.m_sHead = a_s.substr(0, u);
    // A closing brace where an item would start ends the object; it and what follows become the
    // tail.
    while (u < a_s.size() && a_s.compare(u, 2, "}\n") != 0)
    {
        size_t uEnd = a_s.find('\n', u) + 1;
        // An item starting with "=C" is a nested object. It runs to the first line holding only a
        // closing brace, and the 3 takes in the newline before the brace, the brace and the
        // newline after it.
        if (a_s.compare(u, 2, "=C") == 0)
            uEnd = a_s.find("\n}\n", uEnd) + 3;
        o.m_vUnits.push_back(a_s.substr(u, uEnd - u));
        u = uEnd;
    }
    o.m_sTail = a_s.substr(u);
    return o;
}
} // namespace

TEST(qCZ4EntityCpntKindSettings, IdentityPriorityAndPickerKinds)
{
    for (qSKindRow const& r : Kinds())
    {
        SCOPED_TRACE(r.m_szLabel);
        ASSERT_NE(r.m_pClass, nullptr);
        EXPECT_STREQ(r.m_pClass->GetLabel().m_sz, r.m_szLabel);
        EXPECT_EQ(r.m_pClass->GetVersion(), qMakeClassVersion(1, r.m_uMinor));
        qSSettings o(*r.m_pClass);
        EXPECT_EQ((*o).GetClassId(), r.m_uId);
        EXPECT_EQ((*o).GetPriority(), 1000);
        EXPECT_TRUE((*o).GetMetaClass()->IsKindOf(*qCTRegisterClass<qIEntityCpntSettings>::ms_pMetaClass));
    }
    // The pickers that name a kind: the game UIs and states, an empty one
    // picking the first only for the hero's balance UI.
    qCZ4EntityCpntHeroSettings const oHero;
    qCZ4EntityCpntEnemySettings const oEnemy;
    qCZ4EntityCpntDynamicLightSettings const oLight;
    // The rows hold references into the three settings objects above, and the filters are compared
    // by address, as the same meta class and not merely an equal label.
    struct
    {
        qCEntityCpntPicker const& m_ro;
        qIMetaClass const* m_pFilter;
        bool m_bFirst;
    } const aPickers[] = {
        {oHero.m_oBalanceUiPicker, qCTRegisterClass<qCEntityCpntGameUiSettings>::ms_pMetaClass, true},
        {oHero.m_oHiddenShadowStatePicker, qCTRegisterClass<qCEntityCpntStateSettings>::ms_pMetaClass, false},
        {oHero.m_oLeaderPicker, nullptr, false},
        {oEnemy.m_oTipsBonusUiPicker, qCTRegisterClass<qCEntityCpntGameUiSettings>::ms_pMetaClass, false},
        {oEnemy.m_oKilledStatePicker, qCTRegisterClass<qCEntityCpntStateSettings>::ms_pMetaClass, false},
        {oEnemy.m_oSpawnPicker, nullptr, false},
        {oLight.m_oGraphicObjectPicker, qCTRegisterClass<qCEntityCpnt3dGraphicObjectSettings>::ms_pMetaClass, false},
    };
    for (auto const& p : aPickers)
    {
        EXPECT_EQ(p.m_ro.m_pKindFilter, p.m_pFilter);
        EXPECT_EQ(p.m_ro.m_bEmptyIsFirstFound, p.m_bFirst);
    }
}

TEST(qCZ4EntityCpntKindSettings, WriteThenReadAndCopyKeepEveryField)
{
    for (qSKindRow const& r : Kinds())
    {
        SCOPED_TRACE(r.m_szLabel);
        qSSettings oSaved(*r.m_pClass);
        Fill(r, *oSaved);
        std::vector<std::string> const vSaved = ShowAll(r, *oSaved);
        // The movable entity row has no fields of its own, so there is nothing to compare with the
        // defaults.
        if (!r.m_vFields.empty())
        {
            EXPECT_NE(vSaved, ShowAll(r, *qSSettings(*r.m_pClass))) << "the filled fields differ from the defaults";
        }

        // Each format loads into its own fresh object; with a shared one, values left by the text
        // load could hide fields the binary load missed.
        qSSettings oText(*r.m_pClass), oBinary(*r.m_pClass);
        ASSERT_TRUE(qTestLoadText(qTestSaveText(*oSaved), *oText));
        EXPECT_EQ(ShowAll(r, *oText), vSaved);
        ASSERT_TRUE(qTestLoadBinary(qTestSaveBinary(*oSaved), *oBinary));
        EXPECT_EQ(ShowAll(r, *oBinary), vSaved);

        qSSettings oCopy(*r.m_pClass, *oSaved);
        EXPECT_EQ(ShowAll(r, *oCopy), vSaved) << "the copy's pickers are its own";
        // The linked picker belongs to the base and is not among the row's fields, so ShowAll does
        // not cover its owner.
        EXPECT_EQ((*oCopy).m_oLinkedPicker.m_pOwner, oCopy.m_p);
    }
}

TEST(qCZ4EntityCpntKindSettings, OlderDataHoldsTheFieldsOfItsMinor)
{
    // The base's stored items: those of a kind with no field of its own.
    qCZ4EntityCpntMovableEntityUpdateSettings oBare;
    size_t const uBase = Units(qTestSaveText(oBare)).m_vUnits.size();
    for (qSKindRow const& r : Kinds())
    {
        qSSettings oSaved(*r.m_pClass);
        Fill(r, *oSaved);
        qSUnits const oAll = Units(qTestSaveText(*oSaved));
        // The edits below need exactly one item per field, after the base's, so that item uBase +
        // u is field u.
        ASSERT_EQ(oAll.m_vUnits.size(), uBase + r.m_vFields.size()) << r.m_szLabel;
        std::vector<std::string> const vDefault = ShowAll(r, *qSSettings(*r.m_pClass)), vSaved = ShowAll(r, *oSaved);
        // For the hero this is "[261911874](1.10)", the class id with its version.
        std::string const sVersion = "[" + std::to_string(r.m_uId) + "](1." + std::to_string(r.m_uMinor) + ")";
        for (unsigned int uMinor = 0; uMinor <= r.m_uMinor; ++uMinor)
        {
            SCOPED_TRACE(std::string(r.m_szLabel) + " minor " + std::to_string(uMinor));
            qSUnits oOld = oAll;
            oOld.m_sHead = qTestReplace(oOld.m_sHead, sVersion,
                                        "[" + std::to_string(r.m_uId) + "](1." + std::to_string(uMinor) + ")");
            std::vector<std::string> vExpected = vSaved;
            // Runs from the last field down, so an erase does not shift the items still to be
            // visited. At minor 4 the hero loses fields 9 to 4, leaving the leader and the three
            // fury pickers.
            for (size_t u = r.m_vFields.size(); u-- > 0;)
                if (r.m_vFields[u].m_uSince > uMinor)
                {
                    oOld.m_vUnits.erase(oOld.m_vUnits.begin() + static_cast<long>(uBase + u));
                    vExpected[u] = vDefault[u];
                }
            // Named pickers, so that one taken for a later field would show.
            if (uMinor == 0)
                oOld.m_vUnits.insert(oOld.m_vUnits.begin() + static_cast<long>(uBase), r.m_uDroppedAtMinor0,
                                     oAll.m_vUnits[uBase]);
            // A fresh object starts from the defaults, which is what fields missing from the data
            // must still show after the load.
            qSSettings o(*r.m_pClass);
            ASSERT_TRUE(qTestLoadText(oOld.Join(), *o)) << oOld.Join();
            EXPECT_EQ(ShowAll(r, *o), vExpected);
        }
    }
}
