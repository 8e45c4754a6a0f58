// Event tracks: ownership of keys through every editor operation, key labels,
// the stored form with keys of their own classes, and the registration.
#include "Common/Math/qEventTrack.h"

#include "Common/Kernel/qStream.h"
#include "Common/Kernel/qUiEditorControl_testutil.h"
#include "Common/Reflection/qComposedMetaType.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Reflection/qSubject.h"
#include "Common/Serialization/qSerializer.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct qSKeyLog
{
    int m_iLoads = 0;
    int m_iUnloads = 0;
    int m_iAlive = 0;
};
qSKeyLog g_oKeyLog;
} // namespace

// A key kind without a label that counts its loads and lifetimes.
class qCEventTrackTestKey : public qIEventTrackKey
{
    qDECLARE_CLASS(qCEventTrackTestKey, qIEventTrackKey, 910960)
    static void StaticConstructor(qCMetaClass&) {}      // no label, no members of its own
    unsigned int GetClassId() const override { return c_uClassId; }
    qCEventTrackTestKey() { ++g_oKeyLog.m_iAlive; }
    qCEventTrackTestKey(qCEventTrackTestKey const& a_ro) : qIEventTrackKey(a_ro) { ++g_oKeyLog.m_iAlive; }
    ~qCEventTrackTestKey() override { --g_oKeyLog.m_iAlive; }
    void Load() override { ++g_oKeyLog.m_iLoads; }
    void Unload() override { ++g_oKeyLog.m_iUnloads; }
    void Trigger(qIEventTrackParam&) const override {}
};
qIMPLEMENT_CLASS(qCEventTrackTestKey);

// A track followed by one more value, read through the object entry.
class qCEventTrackTestHolder : public qISerializable
{
    qDECLARE_CLASS(qCEventTrackTestHolder, qISerializable, 910961)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override
    {
        return a_roSerializer.Serialize(m_oTrack, "Track") && a_roSerializer.Serialize(m_uAfter, "After");
    }

    qCEventTrack m_oTrack;
    unsigned int m_uAfter = 7;
};
qIMPLEMENT_CLASS(qCEventTrackTestHolder);

namespace
{
template <class T> T& _New()
{
    return *static_cast<T*>(qCTRegisterClass<T>::ms_pMetaClass->CreateObject());
}

qCEventTrackKeyString& _StringKey(float a_fTime, char const* a_szName)
{
    qCEventTrackKeyString& ro = _New<qCEventTrackKeyString>();
    ro.m_fTime = a_fTime;
    ro.m_sEventName = qCTStr<char>(a_szName);
    return ro;
}

std::string _Label(qIEventTrackKey const& a_roKey)
{
    qCTString<char> s;
    a_roKey.BuildShortName(s);
    return s.m_sz;
}

std::string _SaveText(qCEventTrack& a_roTrack)
{
    qCMemoryTextStream oStream;
    EXPECT_TRUE(qISerializable::SaveContentToTextStream(a_roTrack, oStream));
    return oStream.m_sContent.m_sz;
}

bool _LoadText(qCEventTrack& a_roTrack, std::string const& a_sText)
{
    qCMemoryTextStream oStream;
    oStream.m_sContent = a_sText.c_str();
    return qISerializable::LoadContentFromTextStream(a_roTrack, oStream);
}

class qCEventTrackTest : public testing::Test
{
protected:
    void SetUp() override { g_oKeyLog = qSKeyLog(); }
    void TearDown() override
    {
        g_oCUiEditorControl.m_pBehaviour = nullptr;
        EXPECT_EQ(g_oKeyLog.m_iAlive, 0);
    }
};
} // namespace

TEST_F(qCEventTrackTest, KeysAreOwnedLoadedAndUnloaded)
{
    {
        qCEventTrack oTrack;
        testing::NiceMock<qCMockBehaviour> oEditor;
        g_oCUiEditorControl.m_pBehaviour = &oEditor;
        EXPECT_CALL(oEditor, RefreshPropGrid()).Times(1);

        // Unknown class, a class that is not a key, the abstract key: nothing.
        for (unsigned int uId : {123456789u, qCEventTrack::c_uClassId, qIEventTrackKey::c_uClassId})
            oTrack.Ui_CreateKey(uId);
        EXPECT_EQ(oTrack.GetKeysCount(), 0u);
        EXPECT_EQ(oTrack.Ui_GetKeyBaseClassId(), 109157984u);
        oTrack.Ui_CreateKey(qCEventTrackTestKey::c_uClassId);
        ASSERT_EQ(oTrack.GetKeysCount(), 1u);
        EXPECT_EQ(oTrack.GetKey(0)->GetClassId(), qCEventTrackTestKey::c_uClassId);
        EXPECT_EQ(g_oKeyLog.m_iLoads, 1);

        oTrack.AddKey(_New<qCEventTrackTestKey>());
        EXPECT_EQ(g_oKeyLog.m_iLoads, 2);
        oTrack.UnloadKeyData();
        oTrack.LoadKeyData();
        EXPECT_EQ(g_oKeyLog.m_iUnloads, 2);
        EXPECT_EQ(g_oKeyLog.m_iLoads, 4);

        // A key that is not in the track is still unloaded and freed.
        oTrack.RemoveKey(_New<qCEventTrackTestKey>());
        EXPECT_EQ(oTrack.GetKeysCount(), 2u);
        EXPECT_EQ(g_oKeyLog.m_iAlive, 2);
        EXPECT_EQ(g_oKeyLog.m_iUnloads, 3);
        oTrack.RemoveKey(*oTrack.GetKey(1));
        oTrack.RemoveKey(5u);
        EXPECT_EQ(oTrack.GetKeysCount(), 1u);

        // A copy owns copies of the keys.
        qCEventTrack const oCopy(oTrack);
        EXPECT_EQ(g_oKeyLog.m_iAlive, 2);
        EXPECT_NE(oCopy.GetKey(0), oTrack.GetKey(0));
    }
    EXPECT_EQ(g_oKeyLog.m_iUnloads, 6);   // each track unloads its key as it goes
}

TEST_F(qCEventTrackTest, LabelsAndEditorEntriesOnIndexedKeys)
{
    qCEventTrack oTrack;
    oTrack.AddKey(_StringKey(2.0f, "Jump"));
    oTrack.AddKey(_StringKey(0.25f, "Hit"));
    qCEventTrackTestKey& roPlain = _New<qCEventTrackTestKey>();
    roPlain.m_fTime = 1.5f;
    oTrack.AddKey(roPlain);
    EXPECT_EQ(_Label(*oTrack.GetKey(0)), "2s : Jump");
    EXPECT_EQ(_Label(*oTrack.GetKey(1)), "0.25s : Hit");
    EXPECT_EQ(_Label(roPlain), "1.5s : qCEventTrackTestKey");   // no label: the class name

    // The editor calls these on an entry of the key list; the track is its parent's object.
    qCVariant oTrackValue;
    oTrackValue.Construct(&oTrack, *qCTRegisterClass<qCEventTrack>::ms_pMetaClass, false);
    qCRecSubject oParent(oTrackValue, nullptr, 0, nullptr, 0xFFFFFFFF);
    qCRecSubject oEntry;
    oParent.AddChild(oEntry);
    qCEventTrack::Ui_CloneIndexedKey(oEntry, 1);
    ASSERT_EQ(oTrack.GetKeysCount(), 4u);
    auto const& roClone = *static_cast<qCEventTrackKeyString const*>(oTrack.GetKey(3));
    EXPECT_EQ(roClone.GetClassId(), qCEventTrackKeyString::c_uClassId);
    EXPECT_EQ(roClone.m_fTime, 0.25f);
    EXPECT_STREQ(roClone.m_sEventName.m_sz, "Hit");
    EXPECT_NE(oTrack.GetKey(3), oTrack.GetKey(1));
    qCEventTrack::Ui_CloneIndexedKey(oEntry, 9);
    qCEventTrack::Ui_RemoveIndexedKey(oEntry, 0);
    ASSERT_EQ(oTrack.GetKeysCount(), 3u);
    EXPECT_EQ(_Label(*oTrack.GetKey(0)), "0.25s : Hit");
    // An entry without a track above it does nothing.
    qCRecSubject oLoose;
    qCEventTrack::Ui_RemoveIndexedKey(oLoose, 0);
    EXPECT_EQ(oTrack.GetKeysCount(), 3u);
    oParent.RemoveChild(oEntry);
}

TEST_F(qCEventTrackTest, StoredKeysKeepTheirClasses)
{
    qCEventTrack oTrack;
    oTrack.AddKey(_StringKey(2.0f, "Jump"));
    qCEventTrackTestKey& roPlain = _New<qCEventTrackTestKey>();
    roPlain.m_fTime = 0.5f;
    oTrack.AddKey(roPlain);
    std::string const sText = _SaveText(oTrack);
    EXPECT_NE(sText.find("u|Vector.Length=2"), std::string::npos) << sText;

    qCEventTrack oLoaded;
    oLoaded.AddKey(_StringKey(9.0f, "Old"));
    int const iLoadsBefore = g_oKeyLog.m_iLoads;
    ASSERT_TRUE(_LoadText(oLoaded, sText));
    ASSERT_EQ(oLoaded.GetKeysCount(), 2u);
    EXPECT_EQ(_Label(*oLoaded.GetKey(0)), "2s : Jump");
    EXPECT_EQ(oLoaded.GetKey(1)->GetClassId(), qCEventTrackTestKey::c_uClassId);
    EXPECT_EQ(oLoaded.GetKey(1)->m_fTime, 0.5f);
    EXPECT_EQ(g_oKeyLog.m_iLoads, iLoadsBefore);        // loaded keys wait for LoadKeyData

    // A stored null key, or one key listed twice, fails the load; the loader
    // then gives the main track back its default content, freeing each key once.
    qIEventTrackKey* const pKeep = oTrack.m_vpKeys[1];
    for (qIEventTrackKey* pOther : {static_cast<qIEventTrackKey*>(nullptr), oTrack.m_vpKeys[0]})
    {
        oTrack.m_vpKeys[1] = pOther;
        std::string const sBad = _SaveText(oTrack);
        oTrack.m_vpKeys[1] = pKeep;
        qCEventTrack oTarget;
        oTarget.AddKey(_New<qCEventTrackTestKey>());
        EXPECT_FALSE(_LoadText(oTarget, sBad)) << sBad;
        EXPECT_EQ(oTarget.GetKeysCount(), 0u);
        EXPECT_EQ(g_oKeyLog.m_iAlive, 2);               // the two of the saved and the loaded tracks
    }
}

TEST_F(qCEventTrackTest, KeysAreTakenOnlyOnceTheWholeLoadSucceeded)
{
    qCEventTrackTestHolder oSaved;
    oSaved.m_oTrack.AddKey(_New<qCEventTrackTestKey>());
    oSaved.m_oTrack.AddKey(_New<qCEventTrackTestKey>());
    qCMemoryTextStream oStream;
    ASSERT_TRUE(qISerializable::SaveContentToTextStream(oSaved, oStream));
    std::string const sText = oStream.m_sContent.m_sz;
    ASSERT_NE(sText.find("u|After=7"), std::string::npos) << sText;
    for (bool bBreak : {false, true})
    {
        qCEventTrackTestHolder oLoaded;
        oLoaded.m_oTrack.AddKey(_New<qCEventTrackTestKey>());
        qCMemoryTextStream oIn;
        // The value after the track is refused: the keys the track read go
        // with the loader's objects, and its former key with its reset.
        std::string const sIn = bBreak ? sText.substr(0, sText.find("u|After=7")) + "s|After=seven\n}\n" : sText;
        oIn.m_sContent = sIn.c_str();
        EXPECT_EQ(qISerializable::LoadContentFromTextStream(oLoaded, oIn), !bBreak);
        EXPECT_EQ(oLoaded.m_oTrack.GetKeysCount(), bBreak ? 0u : 2u);
        EXPECT_EQ(g_oKeyLog.m_iAlive, bBreak ? 2 : 4);
    }
}

TEST(qCEventTrack, ClassesAreRegistered)
{
    struct
    {
        unsigned int m_uId;
        char const* m_szName;
        char const* m_szLabel;
        unsigned int m_uParent;
        bool m_bAbstract;
    } const aCases[] = {
        {109157984, "qIEventTrackKey", "Event track key", 1941868, true},
        {109161293, "qCEventTrackKeyString", "String key", 109157984, false},
        {109158001, "qCEventTrack", "Event track", 1941868, false},
        {112986670, "qITrackEditionAccess", "qITrackEditionAccess", 1856083, true},
    };
    for (auto const& c : aCases)
    {
        qIMetaClass const* const p = qCMetaClassLister::GrabInstance().TryFindMetaClass(c.m_uId);
        ASSERT_NE(p, nullptr) << c.m_szName;
        EXPECT_STREQ(p->GetName().m_sz, c.m_szName);
        EXPECT_STREQ(p->GetLabel().m_sz, c.m_szLabel);
        ASSERT_NE(p->GetSuperClass(), nullptr);
        EXPECT_EQ(p->GetSuperClass()->GetId(), c.m_uParent);
        EXPECT_EQ(p->HasFlag(qIMetaItem::c_uFlagAbstract), c.m_bAbstract) << c.m_szName;
        EXPECT_FALSE(p->HasFlag(qIMetaItem::c_uFlagNoVTable));
    }
    auto const* const pTrack = static_cast<qCMetaClass const*>(qCTRegisterClass<qCEventTrack>::ms_pMetaClass);
    ASSERT_EQ(pTrack->GetAttributes().GetLength(), 1u);
    EXPECT_EQ(pTrack->GetAttributes()[0]->GetId(), 109158496u);
    EXPECT_STREQ(pTrack->GetAttributes()[0]->GetLabel().m_sz, "Keys");
    ASSERT_EQ(pTrack->GetProperties().GetLength(), 1u);
    EXPECT_EQ(pTrack->GetProperties()[0]->GetId(), 8211u);
    EXPECT_STREQ(pTrack->GetProperties()[0]->GetLabel().m_sz, "Add new");

    // Writing a class id through the property creates a key.
    qCEventTrack oTrack;
    qCVariant oId;
    unsigned int uId = qCEventTrackKeyString::c_uClassId;
    oId.Construct(&uId, *qTGetMetaType<unsigned int>(), false);
    EXPECT_TRUE(pTrack->GetProperties()[0]->SetValue(&oTrack, oId, 0xFFFFFFFF, 0));
    EXPECT_EQ(oTrack.GetKeysCount(), 1u);
}
