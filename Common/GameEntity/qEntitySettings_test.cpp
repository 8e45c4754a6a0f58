// Entity settings and their services: resolution through parents (late,
// missing, cyclic, lost and regained), persistent data, validation texts,
// pickers and listeners, re-entrant named events, scenes without a context,
// the stick direction and the registration table.
#include "Common/GameEntity/qGameEntity_testutil.h"

#include <cmath>

#include "Common/Basis/qCamera.h"
#include "Common/Engine/qGameReport.h"
#include "Common/Input/qInputPad.h"
#include "Common/Reflection/qEnumMetaClass.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace qEntitySettingsTest
{
using tLog = std::vector<std::string>;

// Base of the tests that need a scene. The log is a global, so the constructor empties it; entries
// from an earlier test would otherwise break the exact comparisons. The warnings member is
// declared before the scene, so it is built first and destroyed last and is still there while the
// scene is torn down.
struct SettingsFixture : ::testing::Test
{
    SettingsFixture() { g_vsEntityTestLog.clear(); }
    // Runs the PreStart check of the settings and flattens each entry to its level as a number, a
    // space and the text, so that one comparison covers severity, wording and order. A level 2
    // entry thus reads "2 Another component found ...".
    std::vector<std::string> Report(qCEntitySettingsGo const& a_roGo)
    {
        qCGameReport oReport;
        a_roGo.GetEntitySettings().GameCheck(qSGameCheck::PreStart, oReport);
        std::vector<std::string> v;
        for (unsigned int u = 0; u < oReport.GetEntryCount(); ++u)
        {
            qCGameReportEntry const& ro = oReport.GetEntry(u);
            v.push_back(std::to_string(static_cast<int>(ro.m_eLevel)) + " " + ro.m_sMessage.m_sz);
        }
        return v;
    }

    qSEntityTestWarnings m_oWarnings;
    qCEntityTestScene m_oScene;
};

// Lists the entity's components in the order it holds them, with "-" for one without a name. A
// space follows each name, the last one included, so Lock and an unnamed component give "Lock - ".
std::string NamesOf(qCEntity const& a_ro)
{
    std::string s;
    for (unsigned int u = 0; u < a_ro.m_vpCpnts.GetLength(); ++u)
        s += std::string(a_ro.m_vpCpnts[u]->m_sCpntName.GetLength() ? a_ro.m_vpCpnts[u]->m_sCpntName.m_sz : "-") + " ";
    return s;
}
} // namespace qEntitySettingsTest

using namespace qEntitySettingsTest;

// Base is added so that RegisterAll leaves it out and only RegisterSecondLevel brings it in. The
// entity is spawned between the two calls, which puts it in the waiting state that the first half
// of the test looks at.
TEST_F(SettingsFixture, AParentRegisteredLaterKeepsTheEntityWaiting)
{
    qCEntitySettingsGo& roDoor = m_oScene.AddSettingsGo("Door");
    qCEntitySettingsGo& roBase = m_oScene.AddSettingsGo("Base", true);
    qCEntityTestScene::AddParent(roDoor, "Base", true);
    qEntityTestAddRecorder(roDoor.GrabEntitySettings(), "Lock");
    // Same name as Door's own component, but this one starts by itself and Door's does not. The
    // log below has "on ?" and no "on Lock", which shows that Door's version is the one that was
    // built.
    qEntityTestAddRecorder(roBase.GrabEntitySettings(), "Lock", true);
    qEntityTestAddRecorder(roBase.GrabEntitySettings(), nullptr, true);
    m_oScene.RegisterAll();
    EXPECT_FALSE(roDoor.GetEntitySettings().IsAllResolved());
    qCEntity* const p = m_oScene.Spawn(roDoor.GrabEntitySettings(), qCEntitySpawnData());
    EXPECT_TRUE(p->IsWaitingForResolved());
    // A waiting entity holds no components at all, so code that looks one up has to expect none
    // until the settings resolve.
    EXPECT_EQ(p->m_vpCpnts.GetLength(), 0u);
    EXPECT_EQ(qEntityTestTakeLog(), tLog{});

    m_oScene.RegisterSecondLevel();
    EXPECT_TRUE(roDoor.GetEntitySettings().IsAllResolved());
    EXPECT_TRUE(p->IsReady());
    EXPECT_EQ(NamesOf(*p), "Lock - ");
    // The order goes by pass and not by component: both are initialised, then both linked, and
    // only then is anything activated. A component can therefore count on its siblings being
    // initialised when it links.
    EXPECT_EQ(qEntityTestTakeLog(), (tLog{"init Lock", "init ?", "link Lock", "link ?", "on ?"}));

    // Losing the parent stops and unlinks; regaining it builds the
    // components again without keeping the old ones.
    roBase.OnGameUnregister();
    EXPECT_TRUE(p->IsWaitingForResolved());
    // Only the unnamed component was on, so only it logs "off". Nothing is destroyed yet; the old
    // components stay with the entity until it is built again.
    EXPECT_EQ(qEntityTestTakeLog(), (tLog{"off ?", "unlink Lock", "unlink ?"}));
    roBase.OnGameRegister();
    EXPECT_TRUE(p->IsReady());
    EXPECT_EQ(p->m_vpCpnts.GetLength(), 2u);
    // Both old components are destroyed before the first new one is initialised, so a component
    // pointer taken before the loss must not be used after this point.
    EXPECT_EQ(qEntityTestTakeLog(), (tLog{"destroy Lock", "destroy ?", "init Lock", "init ?", "link Lock", "link ?", "on ?"}));
}

// A names B and B names A. Collecting the components has to stop when it comes back to settings
// already on its path, or it would not end.
TEST_F(SettingsFixture, InheritanceCyclesStayUnresolvedAndAreReported)
{
    qCEntitySettingsGo& roA = m_oScene.AddSettingsGo("A");
    qCEntitySettingsGo& roB = m_oScene.AddSettingsGo("B");
    qCEntityTestScene::AddParent(roA, "B");
    qCEntityTestScene::AddParent(roB, "A");
    qEntityTestAddRecorder(roA.GrabEntitySettings(), "Ax");
    qEntityTestAddRecorder(roB.GrabEntitySettings(), "Bx");
    m_oScene.RegisterAll();
    EXPECT_FALSE(roA.GetEntitySettings().IsAllResolved());
    EXPECT_FALSE(roB.GetEntitySettings().IsAllResolved());
    EXPECT_EQ(roA.GetEntitySettings().GetAllEntityCpntSettings().GetLength(), 2u);   // A's, then B's; A not again
    std::vector<std::string> const v = Report(roA);
    // Searched for instead of comparing the whole report, so other entries may stand beside it
    // without failing the test.
    EXPECT_NE(std::find(v.begin(), v.end(), "2 Entity settings inherit from themselves"), v.end());
}

// Duplicates are recognised by name alone. D's "Named" is reached through B and through C but kept
// once, while its unnamed component has no name to be matched by and comes in twice: 1 + 2 = 3.
TEST_F(SettingsFixture, AnUnnamedComponentComesOncePerPath)
{
    // A <- (B, C), B <- D, C <- D: D is walked twice.
    qCEntitySettingsGo& roA = m_oScene.AddSettingsGo("A");
    qCEntitySettingsGo& roB = m_oScene.AddSettingsGo("B");
    qCEntitySettingsGo& roC = m_oScene.AddSettingsGo("C");
    qCEntitySettingsGo& roD = m_oScene.AddSettingsGo("D");
    qCEntityTestScene::AddParent(roA, "B");
    qCEntityTestScene::AddParent(roA, "C");
    qCEntityTestScene::AddParent(roB, "D");
    qCEntityTestScene::AddParent(roC, "D");
    qEntityTestAddRecorder(roD.GrabEntitySettings(), nullptr);
    qEntityTestAddRecorder(roD.GrabEntitySettings(), "Named");
    m_oScene.RegisterAll();
    EXPECT_EQ(roA.GetEntitySettings().GetAllEntityCpntSettings().GetLength(), 3u);   // unnamed twice, named once
    (void)roB;
    (void)roC;
}

// Follows one persistent data object through spawning, script calls and despawning. The entity
// only links to the data; the test creates the object and destroys it at the end.
TEST_F(SettingsFixture, PersistentDataAcrossStartAndStop)
{
    qCEntitySettingsGo& roGo = m_oScene.AddSettingsGo("Door");
    qCEntitySettings& roSettings = roGo.GrabEntitySettings();
    qCEntityTestRecorderSettings* const pLock = qEntityTestAddRecorder(roSettings, "Lock");
    pLock->m_bSavable = true;
    // Makes Bell the sibling that starts when Lock is switched off, which is why the log after
    // Sc_Deactivate has "on Bell" behind "off Lock".
    pLock->m_oOnDeactivatePicker.m_oCpntName.SetName("Bell"_qs);
    qEntityTestAddRecorder(roSettings, "Bell");
    m_oScene.RegisterAll();
    ASSERT_EQ(roSettings.GetSavableEntityCpntSettings().GetLength(), 1u);

    qCEntityCpntPersistentData* const pData = pLock->NewPersistentData();
    pLock->InitPersistentData(*pData);
    // Lock is not set to start by itself, so its fresh data say inactive. Turning the flag on by
    // hand makes the data differ from the settings, and an active Lock after the spawn can then
    // only come from the data.
    EXPECT_FALSE(pData->m_bActivated);
    pData->m_bActivated = true;                             // the save says: active
    qCEntitySpawnData oSpawn;
    oSpawn.m_vpPersistentDatas.AddParam(pData);
    qCEntity* const p = m_oScene.Spawn(roSettings, oSpawn);
    qCEntityTestRecorder* const pCpnt = qEntityTestCpnt(*p, "Lock");
    EXPECT_EQ(pCpnt->GetPersistentData(), pData);
    EXPECT_TRUE(pCpnt->IsActivated());
    qEntityTestTakeLog();

    // Script methods reach the linked component.
    pData->Sc_Deactivate();
    EXPECT_FALSE(pCpnt->IsActivated());
    EXPECT_EQ(qEntityTestTakeLog(), (tLog{"off Lock", "on Bell"}));
    // Switches Lock on again and leaves Bell as it is, so both are on when the entity is despawned
    // and both appear as "off" in the last log.
    pData->Sc_ToggleActivation();
    EXPECT_TRUE(pCpnt->IsActivated());
    EXPECT_TRUE(pData->Sc_IsActivated());
    qEntityTestTakeLog();

    // The stopping pass neither writes the data nor starts the on-deactivate sibling.
    m_oScene.m_pContext->GrabSpawner().DespawnAll();
    // Lock was on when the despawn began and has been switched off by it. The flag is still true,
    // so a save made from these data keeps the state the player left and not the one caused by the
    // shutdown.
    EXPECT_TRUE(pData->m_bActivated);
    EXPECT_EQ(qEntityTestTakeLog(), (tLog{"off Lock", "off Bell", "unlink Lock", "unlink Bell", "destroy Lock", "destroy Bell"}));
    // The data outlive the component. A callback that was still set would lead into a destroyed
    // object when Sc_Activate is called on the next line.
    EXPECT_FALSE(pData->m_oActivationCallback.IsSet());
    pData->Sc_Activate();                                   // nobody listens any more
    // Despawning has left the object alone, so whoever called NewPersistentData has to release it,
    // and only after the entity that links to it has gone.
    qISerializer::_DestroyObject(pData);
}

// Sets up one mistake of each kind and compares the complete report. Adding a message to the check
// or changing the order in which it looks at things therefore fails this test even when each text
// is still right.
TEST_F(SettingsFixture, ValidationTexts)
{
    qCEntitySettingsGo& roGo = m_oScene.AddSettingsGo("Door");
    qCEntitySettings& roSettings = roGo.GrabEntitySettings();
    qEntityTestAddRecorder(roSettings, "Twin");
    qEntityTestAddRecorder(roSettings, "Twin");
    qEntityTestAddRecorder(roSettings, "Off")->m_bEnabled = false;
    qCEntityTestRecorderSettings* const pPick = qEntityTestAddRecorder(roSettings, "Pick");
    pPick->m_oOnActivatePicker.m_oCpntName.SetName("Nobody"_qs);
    pPick->m_oLinkedPicker.m_oCpntName = qGameEntity::ManualNameId();
    // No name is chosen for this picker, so it goes by the class alone. The entity has no
    // publisher settings, and the message names the class that was looked for.
    pPick->m_oOnDeactivatePicker.SetMetaClassFilter(qCTRegisterClass<qCEntityTestPublisherSettings>::ms_pMetaClass, true);
    m_oScene.RegisterAll();
    // Each Twin reports the other, hence the same line twice. Pick's pickers are reported as
    // on-activate, on-deactivate, linked, although the linked one was set up before the
    // on-deactivate one above.
    EXPECT_EQ(Report(roGo), (std::vector<std::string>{
                                "2 Another component found with the same name : Twin",
                                "2 Another component found with the same name : Twin",
                                "0 Off is disabled",
                                "1 Pick is unable to find a cpnt with name 'Nobody'",
                                "2 Pick need a component of type qCEntityTestPublisherSettings",
                                "1 Pick Manual Name is set but is empty.",
                            }));
    // The header joins three sources: the name of the settings object, the class passed as the
    // argument and the component's own name.
    qCEntity* const p = m_oScene.Spawn(roSettings, qCEntitySpawnData());
    EXPECT_EQ(std::string(p->m_vpCpnts[0]->ComputeErrorStringHeader(*qCTRegisterClass<qCEntityTestRecorder>::ms_pMetaClass).m_sz),
              "Door::qCEntityTestRecorder 'Twin' is invalid :");
}

// Two recorders listen to the same source, Knob, under different value ids: one hears whether Knob
// is active, the other hears what it publishes. The later half uses the same entity to check how
// pickers treat empty names and class filters.
TEST_F(SettingsFixture, PickersAndListeners)
{
    qCEntitySettingsGo& roGo = m_oScene.AddSettingsGo("Door");
    qCEntitySettings& roSettings = roGo.GrabEntitySettings();
    qCEntityTestPublisherSettings* const pKnob =
        qCTRegisterClass<qCEntityTestPublisherSettings>::MetaClass()->CreateObjectPtrT<qCEntityTestPublisherSettings>();
    pKnob->m_oCpntId.SetName("Knob"_qs);
    pKnob->m_bAutoActivate = true;
    roSettings.m_vpCpntSettings.AddParam(pKnob);
    qCEntityTestRecorderSettings* const pActivity = qEntityTestAddRecorder(roSettings, "Activity");
    pActivity->m_oListened.m_oCpntId.SetName("Knob"_qs);
    // This id selects the source's activation state. Knob starts by itself, so the listener hears
    // true without a call to Publish.
    pActivity->m_oListened.m_iValueId = static_cast<int>(qIEntityCpnt::c_uIsActiveValueId);
    qCEntityTestRecorderSettings* const pValue = qEntityTestAddRecorder(roSettings, "Value");
    pValue->m_oListened.m_oCpntId.SetName("Knob"_qs);
    pValue->m_oListened.m_iValueId = qCEntityTestPublisher::c_iValueId;
    // The default is a whole number on purpose: the value published later is a Bool, so the check
    // further down shows that the type is replaced together with the value.
    pValue->m_oListened.SetOwnerAndDefaultValue(pValue, 7);
    m_oScene.RegisterAll();
    qCEntity* const p = m_oScene.Spawn(roSettings, qCEntitySpawnData());
    // The starting state reaches a listener at the end of the starting pass.
    tLog const v = qEntityTestTakeLog();
    EXPECT_NE(std::find(v.begin(), v.end(), "value true Activity"), v.end());

    qCEntityTestRecorder* const pRec = qEntityTestCpnt(*p, "Value");
    EXPECT_EQ(pRec->m_oListener.m_oValue.m_iValue, 7);      // the default until the source publishes
    EXPECT_TRUE(pRec->m_oListener.m_bSourceFound);
    // The empty id leaves the class as the only condition, which finds Knob because it is the one
    // publisher in the entity.
    qCEntityTestPublisher* const pPub = p->FindFirstEntityCpntT<qCEntityTestPublisher>(qCHashId(), false);
    pPub->Publish(qCEntityValueUnion(true));
    EXPECT_EQ(pRec->m_oListener.m_oValue.m_eType, qCEntityValueUnion::Bool);   // taken as it comes
    EXPECT_EQ(qEntityTestTakeLog(), tLog{"value true Value"});

    // Set up again after Destroy with no source: the old signal is not heard again.
    pRec->m_oListener.Destroy();
    qCEntityCpntValuePicker oNone;
    pRec->m_oListener.Init(*p, oNone);
    EXPECT_FALSE(pRec->m_oListener.m_bSourceFound);
    pPub->Publish(qCEntityValueUnion(false));
    EXPECT_EQ(qEntityTestTakeLog(), tLog{});

    // Pickers: an empty manual name resolves by the "(Manual Name)" id, which nobody has.
    qCEntityCpntPicker oPicker;
    oPicker.m_oCpntName = qGameEntity::ManualNameId();
    EXPECT_EQ(oPicker.GetCpnt(*p), nullptr);
    oPicker.m_oManualName.SetName("Value"_qs);
    EXPECT_EQ(oPicker.GetCpnt(*p), pRec);
    qCEntityCpntPicker oFirst;
    // Nothing is chosen and no filter is set, so an empty picker means nobody. The
    // SetMetaClassFilter call that follows is what turns empty into the first component.
    EXPECT_EQ(oFirst.GetCpnt(*p), nullptr);
    oFirst.SetMetaClassFilter(qCTRegisterClass<qCEntityTestRecorderSettings>::ms_pMetaClass, true);
    EXPECT_EQ(oFirst.GetCpnt(*p), static_cast<qIEntityCpnt*>(pPub));       // whatever its kind
    // The plain lookup above returns Knob, the first component of the entity, even though the
    // filter names recorders. The typed lookup passes over Knob, because it is no recorder, and
    // stops at Activity, the next in order.
    EXPECT_EQ(oFirst.GetCpntT<qCEntityTestRecorder>(*p), qEntityTestCpnt(*p, "Activity"));
}

// A listener that triggers events from inside its own call must not lose them, and one that
// triggers itself again must not run for ever. ATTACK covers the first case and LOOP the second.
TEST_F(SettingsFixture, NamedEventsFromListenersAreQueued)
{
    qCEntitySettingsGo& roGo = m_oScene.AddSettingsGo("Door");
    m_oScene.RegisterAll();
    qCEntity* const p = m_oScene.Spawn(roGo.GrabEntitySettings(), qCEntitySpawnData());
    struct qSListener
    {
        qCEntity* m_pEntity;
        std::vector<std::string> m_v;
        void On(qCGameNamedEvent const& a_ro)
        {
            m_v.push_back(a_ro.m_oName.m_sName.m_sz);
            if (a_ro.m_oName.m_sName.Equals("ATTACK"_qs))
            {
                m_pEntity->TriggerEvent(qCGameNamedEvent("HIT1"_qs));
                m_pEntity->TriggerEvent(qCGameNamedEvent("HIT2"_qs));
            }
            else if (a_ro.m_oName.m_sName.Equals("LOOP"_qs))
                m_pEntity->TriggerEvent(qCGameNamedEvent("LOOP"_qs));   // would refill without end
        }
    } oListener{p, {}};
    p->m_oNamedEventSignal.Add(&oListener, &qSListener::On);
    p->TriggerEvent(qCGameNamedEvent("ATTACK"_qs));
    EXPECT_EQ(oListener.m_v, (std::vector<std::string>{"ATTACK", "HIT1", "HIT2"}));
    oListener.m_v.clear();
    p->TriggerEvent(qCGameNamedEvent("LOOP"_qs));
    // The event triggered from outside counts as one, and each delivery asks for one more until
    // the limit is reached. With a limit of N the listener runs N + 1 times; the request made by
    // the last run is refused and gives the single warning checked next.
    EXPECT_EQ(oListener.m_v.size(), 1u + qCEntity::c_uMaxQueuedEvents);
    EXPECT_EQ(g_uEntityTestWarnings, 1u);
    // The listener is a local and dies with this function, while the entity lives on in the
    // fixture's scene, so the connection has to go first. A newly built call with the same object
    // and method is enough to find it.
    p->m_oNamedEventSignal.Remove(qCTCall1<qCGameNamedEvent const&>(&oListener, &qSListener::On));
}

// Uses a bare scene and a spawner of its own, without the fixture's scene. Whatever an entity asks
// of a context has to be refused with a warning and leave the entity usable.
TEST_F(SettingsFixture, AScenewithoutContextRefusesQuietly)
{
    qCEntitySettings oSettings;
    qEntityTestAddRecorder(oSettings, "R", true, 7, 3);
    // No game object owns these settings, so the test has to make the calls that one would make:
    // register before the entity is built, and unregister once the spawner has let it go.
    oSettings.OnGameRegister();
    qCGameScene oBare;
    qCSpawner oSpawner;
    oSpawner.m_pScene = &oBare;
    EXPECT_EQ(qGetEntityContext(oBare), nullptr);
    // Built directly, since there is no context whose CreateNewEntity could do it. From
    // AddSpawnableObject on, the spawner looks after it; the test does not delete it.
    qCEntity* const p = new qCEntity(oSettings);
    oSpawner.AddSpawnableObject(*p, qCEntitySpawnData());
    EXPECT_TRUE(qEntityTestCpnt(*p, "R")->IsActivated());  // joining its phases was refused, not fatal
    p->DestroyEntity();
    // The destruction did not leave a message behind in the scene, where nothing would dispatch
    // it.
    EXPECT_EQ(oBare.m_oMessenger.GetCount(), 0u);
    EXPECT_GE(g_uEntityTestWarnings, 4u);                   // three phases and the destruction
    // Comes before OnGameUnregister, because the entity refers to oSettings and has to be gone
    // while the settings are still registered.
    oSpawner.DespawnAll();
    oSettings.OnGameUnregister();
}

TEST(qGameEntityCommon, ViewRelatedStickPosition)
{
    qCCamera oCamera;
    oCamera.SetPos(qCVec3(0.0f, 0.0f, 0.0f));
    oCamera.SetLookAt(qCVec3(0.0f, 0.0f, 10.0f), true);
    qCInputVirtualStickState oStick;
    oStick.m_bForced = true;
    // Holds a forced stick position and the length expected back. Only the length is compared
    // here, as the direction also depends on the camera; that is checked separately below.
    struct
    {
        qCVec2 m_vStick;
        float m_fLength;
    } const aCases[] = {
        {qCVec2(0.3f, 0.4f), 0.0f},                         // on the dead-zone circle of 0.5
        {qCVec2(0.0f, -0.5001f), 0.5001f},                  // just outside: the stick's own length
        {qCVec2(0.0f, 0.0f), 0.0f},
    };
    for (auto const& r : aCases)
    {
        oStick.m_vForcedPosition = r.m_vStick;
        qCVec2 const v = _ComputeViewRelatedPosition(oCamera, oStick, 0.5f);
        // The second case shows that the result is not stretched to start from zero at the dead
        // zone. Stretched, 0.5001 would give (0.5001 - 0.5) / 0.5 = 0.0002, far outside the
        // tolerance around 0.5001.
        EXPECT_NEAR(std::sqrt(v.m_fX * v.m_fX + v.m_fY * v.m_fY), r.m_fLength, 1e-5f);
    }
    oStick.m_vForcedPosition = qCVec2(0.0f, -1.0f);         // stick up: along the camera's flat at-direction
    qCVec3 const d = _GetDirFromInputs(oCamera, oStick, 0.5f);
    qCVec3 const a = oCamera.GetAtDirFlat();
    EXPECT_NEAR(d.m_fX, a.m_fX, 1e-5f);
    EXPECT_NEAR(d.m_fZ, a.m_fZ, 1e-5f);
    // Compared exactly, unlike the other two: the direction has no vertical part, not even a
    // rounding error.
    EXPECT_EQ(d.m_fY, 0.0f);
}

// Pins the id, label, minor version and abstract flag of each class listed. Stored files name a
// class by its id and version, as the hand-written ones below do, so a changed value here means
// that existing data may no longer load as before.
TEST(qGameEntityCommon, Registrations)
{
    struct
    {
        qIMetaClass const* m_pClass;
        unsigned int m_uId;
        char const* m_szLabel;
        unsigned int m_uMinor;
        bool m_bAbstract;
    } const aCases[] = {
        {qCTRegisterClass<qIEntityCpntSettings>::ms_pMetaClass, 207651625, "qIEntityCpntSettings", 3, true},
        {qCTRegisterClass<qIEntityCpnt>::ms_pMetaClass, 207651628, "qIEntityCpnt", 0, true},
        {qCTRegisterClass<qCEntityCpntPersistentData>::ms_pMetaClass, 223463865, "Entity Cpnt Persistent Data", 0, false},
        {qCTRegisterClass<qCEntitySettings>::ms_pMetaClass, 205233578, "Entity Settings", 0, false},
        {qCTRegisterClass<qCEntitySpawnData>::ms_pMetaClass, 45198176, "Entity Spawn Data", 0, false},
        {qCTRegisterClass<qCEntity>::ms_pMetaClass, 85222487, "qCEntity", 0, true},
        {qCTRegisterClass<qCEntitySceneContext>::ms_pMetaClass, 244036451, "qCEntitySceneContext", 0, false},
        {qCTRegisterClass<qCEntityValueUnion>::ms_pMetaClass, 228062179, "Entity Value", 2, false},
        {qCTRegisterClass<qCEntityCpntPicker>::ms_pMetaClass, 228062177, "Entity Cpnt Picker", 0, false},
        {qCTRegisterClass<qCEntityCpntValuePicker>::ms_pMetaClass, 228062178, "Entity Value Picker", 1, false},
        {qCTRegisterClass<qCEntitySettingsGo>::ms_pMetaClass, 207501650, "Entity Settings", 0, false},
        {qCTRegisterClass<qCEntitySettingsGoPtr>::ms_pMetaClass, 231683788, "Entity Settings GoPtr", 0, false},
    };
    for (auto const& r : aCases)
    {
        // Adds the class id to each failure message, since the checks in the loop are the same for
        // all the rows.
        SCOPED_TRACE(r.m_uId);
        // An ASSERT, because the lines after it use the pointer; a class that was not registered
        // ends the test here.
        ASSERT_NE(r.m_pClass, nullptr);
        EXPECT_EQ(r.m_pClass->GetId(), r.m_uId);
        EXPECT_STREQ(r.m_pClass->GetLabel().m_sz, r.m_szLabel);
        // The minor version sits above bit 16, so version 1.3 gives 3. The lower 16 bits are not
        // compared.
        EXPECT_EQ(r.m_pClass->GetVersion().m_uValue >> 16, r.m_uMinor);
        EXPECT_EQ(r.m_pClass->HasFlag(qIMetaItem::c_uFlagAbstract), r.m_bAbstract);
    }
    EXPECT_EQ(qCEntityValueUnion::GetLabel(6).m_sz, std::string("Texture"));
    EXPECT_EQ(qGameEntity::FirstFoundId().m_uId, qCHashId::BuildId("(First found)"_qs, 0));
    EXPECT_STREQ(qGameEntity::GameEntityCategory().m_sLabel.m_sz, "Game Entity");
    EXPECT_STREQ(qIcons::Play.m_sz, "Editor/Icon/Play.png");
}

TEST_F(SettingsFixture, LinkedPairsAndTheStartingPass)
{
    // A and B linked to each other switch together without recursing; A's
    // on-activate sibling C, started during the starting pass, keeps its
    // stored (inactive) persistent data.
    qCEntitySettingsGo& roGo = m_oScene.AddSettingsGo("Pair");
    qCEntitySettings& roSettings = roGo.GrabEntitySettings();
    // Each names the other, so a switch of one comes back to where it started. The chain ends
    // because that component is already in the wanted state.
    qEntityTestAddRecorder(roSettings, "A")->m_oLinkedPicker.m_oCpntName.SetName("B"_qs);
    qEntityTestAddRecorder(roSettings, "B")->m_oLinkedPicker.m_oCpntName.SetName("A"_qs);
    // S starts by itself and takes C with it, so C becomes active during the starting pass
    // although neither its settings nor its data ask for it.
    qCEntityTestRecorderSettings* const pStarter = qEntityTestAddRecorder(roSettings, "S", true);
    pStarter->m_oOnActivatePicker.m_oCpntName.SetName("C"_qs);
    qEntityTestAddRecorder(roSettings, "C")->m_bSavable = true;
    m_oScene.RegisterAll();
    // C is the only savable component of the four, so index 0 is C's settings.
    qCEntityCpntPersistentData* const pData = roSettings.GetSavableEntityCpntSettings()[0]->NewPersistentData();
    roSettings.GetSavableEntityCpntSettings()[0]->InitPersistentData(*pData);
    qCEntitySpawnData oSpawn;
    oSpawn.m_vpPersistentDatas.AddParam(pData);
    qCEntity* const p = m_oScene.Spawn(roSettings, oSpawn);
    EXPECT_TRUE(qEntityTestCpnt(*p, "C")->IsActivated());
    EXPECT_FALSE(pData->m_bActivated);
    qEntityTestTakeLog();

    qIEntityCpnt::SafeActivate(qEntityTestCpnt(*p, "A"));
    // One entry for each side, with the component that was called first in front. Switching B off
    // below gives the reverse order, so the link works in both directions.
    EXPECT_EQ(qEntityTestTakeLog(), (tLog{"on A", "on B"}));
    qIEntityCpnt::SafeDeactivate(qEntityTestCpnt(*p, "B"));
    EXPECT_EQ(qEntityTestTakeLog(), (tLog{"off B", "off A"}));
    qIEntityCpnt::SafeDeactivate(qEntityTestCpnt(*p, "C"));     // outside the passes: written
    EXPECT_FALSE(pData->m_bActivated);
    // The data have been false up to here. The change to true shows that a switch made outside the
    // starting and stopping passes is written.
    qIEntityCpnt::SafeActivate(qEntityTestCpnt(*p, "C"));
    EXPECT_TRUE(pData->m_bActivated);
    m_oScene.m_pContext->GrabSpawner().DespawnAll();
    qISerializer::_DestroyObject(pData);
}

// A picker with a class filter and no name takes the first match, and the report says how sure
// that choice is: one candidate gives a level 1 note with its name, several give a level 2 entry
// with the count.
TEST_F(SettingsFixture, FirstFoundPickerTexts)
{
    qCEntitySettingsGo& roGo = m_oScene.AddSettingsGo("Kinds");
    qCEntitySettings& roSettings = roGo.GrabEntitySettings();
    qCEntityTestRecorderSettings* const pOne = qEntityTestAddRecorder(roSettings, "One");
    pOne->m_oLinkedPicker.SetMetaClassFilter(qCTRegisterClass<qCEntityTestPublisherSettings>::ms_pMetaClass, true);
    qCEntityTestRecorderSettings* const pMany = qEntityTestAddRecorder(roSettings, "Many");
    pMany->m_oLinkedPicker.SetMetaClassFilter(qCTRegisterClass<qCEntityTestRecorderSettings>::ms_pMetaClass, true);
    qCEntityTestPublisherSettings* const pKnob =
        qCTRegisterClass<qCEntityTestPublisherSettings>::MetaClass()->CreateObjectPtrT<qCEntityTestPublisherSettings>();
    pKnob->m_oCpntId.SetName("Knob"_qs);
    roSettings.m_vpCpntSettings.AddParam(pKnob);
    m_oScene.RegisterAll();
    // Many looks for recorders and there are two, One and Many itself: the component that owns the
    // picker is counted too. One looks for a publisher and finds only Knob.
    EXPECT_EQ(Report(roGo), (std::vector<std::string>{
                                "1 One have automatically found a cpnt of type qCEntityTestPublisherSettings (Knob).",
                                "2 Many has found to many component of type qCEntityTestRecorderSettings (2 found)",
                            }));
}

TEST_F(SettingsFixture, PlacementLevelSignalsAndSmallServices)
{
    qCEntitySettingsGo& roGo = m_oScene.AddSettingsGo("Mover");
    m_oScene.RegisterAll();
    qCEntity* const p = m_oScene.Spawn(roGo.GrabEntitySettings(), qCEntitySpawnData());
    // Counts calls for each signal. The three level signals share one counter, so 3 at the end
    // stands for the start, the stop and the call after the stop together.
    struct qSCounts
    {
        int m_iMoved = 0, m_iTurned = 0, m_iTeleported = 0, m_iLevel = 0;
        void Moved(qCVec3 const&) { ++m_iMoved; }
        void Turned(qCQuaternion const&) { ++m_iTurned; }
        void Teleported(qCEntity&) { ++m_iTeleported; }
        void Level(qCEntitySceneContext&) { ++m_iLevel; }
    } o;
    p->m_oPositionChangedSignal.Add(&o, &qSCounts::Moved);
    p->m_oOrientationChangedSignal.Add(&o, &qSCounts::Turned);
    p->m_oTeleportSignal.Add(&o, &qSCounts::Teleported);
    // Setting the values the entity already has must stay silent; listeners may rely on being
    // called only for a real change.
    p->SetPosition(p->GetPosition());                        // no change, no signal
    p->SetOrientation(p->GetOrientation());
    EXPECT_EQ(o.m_iMoved + o.m_iTurned, 0);
    p->SetPosition(qCVec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(o.m_iMoved, 1);
    // The scene node follows in the same call, so nothing has to wait for a frame to see the new
    // place.
    EXPECT_EQ(p->m_oNode.GetTranslation(), qCVec3(0.0f, 1.0f, 0.0f));
    p->SetVelocity(qCVec3(1.0f, 0.0f, 0.0f));
    p->Teleport(p->GetPosition(), p->GetOrientation());      // in place: still signalled, velocity zeroed
    EXPECT_EQ(o.m_iTeleported, 1);
    // Still 1 from the SetPosition above: a teleport to the same place raises its own signal but
    // not the one for a changed position.
    EXPECT_EQ(o.m_iMoved, 1);
    EXPECT_EQ(p->GetVelocity(), qCVec3(0.0f, 0.0f, 0.0f));

    qCEntitySceneContext& roContext = *m_oScene.m_pContext;
    roContext.m_oLevelStartSignal.Add(&o, &qSCounts::Level);
    roContext.m_oLevelPreStopSignal.Add(&o, &qSCounts::Level);
    roContext.m_oLevelPostStopSignal.Add(&o, &qSCounts::Level);
    roContext.LevelStart();
    EXPECT_TRUE(roContext.m_bLevelStarted);
    roContext.LevelPreStop();                                // despawns the context's own entities
    EXPECT_TRUE(roContext.GrabSpawner().IsEmpty());
    roContext.LevelPostStop();
    EXPECT_FALSE(roContext.m_bLevelStarted);
    EXPECT_EQ(o.m_iLevel, 3);

    // Persistent data match by id and class; its script methods carry their ids.
    qCEntityCpntPersistentData oA, oB;
    oA.m_oCpntId.SetName("Lock"_qs);
    oB.m_oCpntId.SetName("Lock"_qs);
    EXPECT_TRUE(oA.IsMatching(oB));
    oB.m_oCpntId.SetName("Other"_qs);
    EXPECT_FALSE(oA.IsMatching(oB));
    // The registered pointer has the interface type, so it is cast to the concrete class before
    // methods are looked up; the ASSERT covers a failed cast.
    qCMetaClass const* const pData = dynamic_cast<qCMetaClass const*>(qCTRegisterClass<qCEntityCpntPersistentData>::ms_pMetaClass);
    ASSERT_NE(pData, nullptr);
    for (unsigned int u : {8106u, 8107u, 8108u, 8109u})
        EXPECT_NE(pData->FindMethod(u, false), nullptr) << u;

    // A settings pointer shows its target's name only.
    qCEntitySettingsGoPtr oPtr;
    oPtr.m_oGoPtr.SetTargetName("level:Base"_qs);
    qCTString<char> sShort;
    oPtr.BuildShortName(sShort);
    // The part up to the colon is dropped, so "level:Base" is shown as "Base".
    EXPECT_STREQ(sShort.m_sz, "Base");
}

// A picker answers as the lookup by its resolved id always did, whichever of
// its names are set and whether empty means the first component.
TEST_F(SettingsFixture, PickersAnswerAsTheLookupByTheirId)
{
    qCEntitySettingsGo& roGo = m_oScene.AddSettingsGo("Door");
    qCEntitySettings& roSettings = roGo.GrabEntitySettings();
    qEntityTestAddRecorder(roSettings, "A");
    qEntityTestAddRecorder(roSettings, "B");
    m_oScene.RegisterAll();
    qCEntity* const p = m_oScene.Spawn(roSettings, qCEntitySpawnData());
    ASSERT_EQ(p->m_vpCpnts.GetLength(), 2u);

    qCHashId const oNone;
    qCHashId const oB(qCTStr<char>("B"), 0);
    qCHashId const oZed(qCTStr<char>("Zed"), 0);
    // Nothing chosen, a name that exists, a name nobody has, and the id that hands the choice over
    // to the manual name. With three manual names and both meanings of empty this makes 4 * 3 * 2
    // = 24 cases.
    qCHashId const* const apChosen[] = {&oNone, &oB, &oZed, &qGameEntity::ManualNameId()};
    qCHashId const* const apManual[] = {&oNone, &oB, &oZed};
    unsigned int uFound = 0;
    for (qCHashId const* pChosen : apChosen)
        for (qCHashId const* pManual : apManual)
            for (bool bEmptyIsFirst : {false, true})
            {
                SCOPED_TRACE(std::string(pChosen->m_sName.m_sz) + " / " + pManual->m_sName.m_sz + (bEmptyIsFirst ? " / first" : ""));
                qCEntityCpntPicker oPicker;
                oPicker.m_oCpntName = *pChosen;
                oPicker.m_oManualName = *pManual;
                oPicker.SetEmptyIsFirstFound(bEmptyIsFirst);
                qCHashId const& roId = oPicker.GetHashId();
                // States the rule a picker has to follow. Id 0 with the flag off is nobody; in all
                // other cases the lookup decides, and for id 0 it returns the first component, A.
                // Choosing B returns component B whatever the flag says.
                qIEntityCpnt* const pExpected =
                    !bEmptyIsFirst && roId.m_uId == 0 ? nullptr : p->FindFirstEntityCpntT<qIEntityCpnt>(roId, false);
                EXPECT_EQ(oPicker.GetCpnt(*p), pExpected);
                uFound += pExpected != nullptr;
            }
    // If no case expected a component, all 24 comparisons would pass with null on both sides; this
    // makes sure that some of them found one.
    EXPECT_GT(uFound, 0u);
}

namespace qEntitySettingsTest
{
// A recorder component settings object at the current minors, named a_szName.
std::string RecorderObject(char const* a_szName)
{
    // The class numbers C13, C14 and C15 are positions in the class table of the file that embeds
    // this text: the three pickers, the value picker and the value inside it. Moving a class in
    // that table means changing the numbers here as well.
    return std::string("{\ns|=") + a_szName
           + "\nb|=1\nb|=0\nb|=0\nb|=1\ns|=\n=C13\n{\ns|=\ns|=\n}\n=C13\n{\ns|=\ns|=\n}\n=C13\n{\ns|=\ns|=\n}\ni|=0\ni|=0\n"
             "=C14\n{\ns|=\ni|=-1\n=C15\n{\ni|=0\nf|=0\ni|=0\nb|=0\nf|=0\nf|=0\nf|=0\nf|r=1\nf|g=1\nf|b=1\nf|a=1\ns|=\ns|=\ns|=\n}\n}\n}\n";
}
} // namespace qEntitySettingsTest

// Files written by hand: an entity settings game object (its placement, then
// the settings: parents P1 and P2, then the components A and B), and spawn
// data (position, direction, velocity, then the persistent data of A, on, and
// of B, off). Each field has its own value, so two read in each other's place fail.
TEST(qEntitySettingsStored, HandWrittenSettingsObjectAndSpawnData)
{
    // The class table comes first, each line with id, version and base class. The four separate
    // objects follow, and the main object refers to them by index: &0 and &1 are the parents, &2
    // and &3 the components. The counts at the top have to agree with the lists.
    std::string const sGo =
        "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=16\n"
        "*Class0=qCEntitySettingsGo[207501650](1.0)<[5488622]\n*Class1=qCPosRotGo[5488622](1.1)<[6034]\n"
        "*Class2=qCGameObject[6034](1.11)<[6033]\n*Class3=qIGameObject[6033](1.0)<[45427]\n"
        "*Class4=qIGameComposite[45427](1.0)<[45428]\n*Class5=qIGameAtom[45428](1.1)<[836570]\n"
        "*Class6=qISynchronizable[836570](1.1)<[1941868]\n*Class7=qISerializable[1941868](1.0)\n"
        "*Class8=qCEntitySettings[205233578](1.0)<[205152176]\n*Class9=qCSpawnableSettings[205152176](1.0)<[1941868]\n"
        "*Class10=qCEntitySettingsGoPtr[231683788](1.0)<[1941868]\n"
        "*Class11=qCEntityTestRecorderSettings[920960](1.0)<[207651625]\n"
        "*Class12=qIEntityCpntSettings[207651625](1.3)<[1941868]\n*Class13=qCEntityCpntPicker[228062177](1.0)<[1941868]\n"
        "*Class14=qCEntityCpntValuePicker[228062178](1.1)<[1941868]\n*Class15=qCEntityValueUnion[228062179](1.2)<[1941868]\n"
        "*Objects=4\n*SingleObject0=C10\n*SingleObject1=C10\n*SingleObject2=C11\n*SingleObject3=C11\n"
        "SingleObject0=C10\n{\ni|=2\ns|=level:P1\n}\nSingleObject1=C10\n{\ni|=2\ns|=level:P2\n}\n"
        "SingleObject2=C11\n" + RecorderObject("A") + "SingleObject3=C11\n" + RecorderObject("B") +
        "Object=C0\n{\nb|SyncAllowed=0\ns|=Door\ns|=\nb|=0\nb|=1\nb|=1\nb|=1\nu|=0\nu|=0\nb|=0\n"
        "f|=1\nf|=2\nf|=3\nf|=0\nf|=0.6\nf|=0\nf|=0.8\n"
        "=C8\n{\n// typeof(_qCVector)\nu|Vector.Length=2\nVector[0]=&0\nVector[1]=&1\n"
        "// typeof(_qCVector)\nu|Vector.Length=2\nVector[0]=&2\nVector[1]=&3\n}\n}\n";
    qCEntitySettingsGo* const pGo = qCTRegisterClass<qCEntitySettingsGo>::MetaClass()->CreateObjectPtrT<qCEntitySettingsGo>();
    // The checks below index into what was loaded, so a failed load stops the test here.
    ASSERT_TRUE(qTestLoadText(sGo, *pGo));
    EXPECT_STREQ(pGo->GetGoName().m_sz, "Door");
    EXPECT_EQ(pGo->GetInitialPos(), qCVec3(1.0f, 2.0f, 3.0f));
    // The stored rotation is (0, 0.6, 0, 0.8), which already has length 1 since 0.36 + 0.64 = 1.
    EXPECT_EQ(pGo->GetInitialRot().m_fY, 0.6f);
    qCEntitySettings const& roSettings = pGo->GetEntitySettings();
    ASSERT_EQ(roSettings.m_vpParents.GetLength(), 2u);
    // Only the stored target name is checked. There is no scene in this test, so the parents
    // themselves are not looked up.
    EXPECT_STREQ(roSettings.m_vpParents[0]->m_oGoPtr.GetTargetName().m_sz, "level:P1");
    EXPECT_STREQ(roSettings.m_vpParents[1]->m_oGoPtr.GetTargetName().m_sz, "level:P2");
    ASSERT_EQ(roSettings.m_vpCpntSettings.GetLength(), 2u);
    EXPECT_STREQ(roSettings.m_vpCpntSettings[0]->GetCpntId().m_sName.m_sz, "A");
    EXPECT_STREQ(roSettings.m_vpCpntSettings[1]->GetCpntId().m_sName.m_sz, "B");
    EXPECT_FALSE(roSettings.m_vpCpntSettings[1]->m_bAutoActivate);
    EXPECT_TRUE(roSettings.m_vpCpntSettings[1]->m_bEditorFlag);
    qISerializer::_DestroyObject(pGo);

    // Same layout as above with two separate objects, each a component name followed by its
    // activation flag. The nine numbers of the main object are three vectors in a row.
    std::string const sSpawn = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=4\n"
                               "*Class0=qCEntitySpawnData[45198176](1.0)<[205152173]\n*Class1=qCSpawnData[205152173](1.0)<[1941868]\n"
                               "*Class2=qISerializable[1941868](1.0)\n*Class3=qCEntityCpntPersistentData[223463865](1.0)<[1941868]\n"
                               "*Objects=2\n*SingleObject0=C3\n*SingleObject1=C3\nSingleObject0=C3\n{\ns|=A\nb|=1\n}\n"
                               "SingleObject1=C3\n{\ns|=B\nb|=0\n}\nObject=C0\n{\nf|=1\nf|=2\nf|=3\nf|=4\nf|=5\nf|=6\nf|=7\nf|=8\nf|=9\n"
                               "// typeof(_qCVector)\nu|Vector.Length=2\nVector[0]=&0\nVector[1]=&1\n}\n";
    qCEntitySpawnData oData;
    ASSERT_TRUE(qTestLoadText(sSpawn, oData));
    EXPECT_EQ(oData.m_v3Position, qCVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(oData.m_v3Direction, qCVec3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(oData.m_v3Velocity, qCVec3(7.0f, 8.0f, 9.0f));
    ASSERT_EQ(oData.m_vpPersistentDatas.GetLength(), 2u);
    EXPECT_STREQ(oData.m_vpPersistentDatas[0]->m_oCpntId.m_sName.m_sz, "A");
    EXPECT_TRUE(oData.m_vpPersistentDatas[0]->m_bActivated);
    EXPECT_STREQ(oData.m_vpPersistentDatas[1]->m_oCpntId.m_sName.m_sz, "B");
    EXPECT_FALSE(oData.m_vpPersistentDatas[1]->m_bActivated);
    // Releases the two objects that loading created. In the tests that build their data by hand,
    // the creator destroys them instead.
    oData.FreeLoadedPersistentDatas();
}

// The spawn direction turns the entity about +Y; one with no heading (zero,
// NaN, infinite) leaves it facing as constructed, never with a NaN orientation.
TEST_F(SettingsFixture, SpawnDirectionsWithoutAHeadingKeepTheIdentity)
{
    qCEntitySettingsGo& roGo = m_oScene.AddSettingsGo("Facing");
    m_oScene.RegisterAll();
    // Expects |y| = sin and |w| = cos of half the turn from +Z, the direction an entity faces as
    // constructed. +X is a quarter turn, so half of it is 0.7853982 and both are about 0.7071. -Z
    // is a half turn, giving 1 and 0, and its length of 2 shows that the direction need not be
    // normalised. The row with 1e-4 is too short to count as a heading.
    struct
    {
        qCVec3 m_vDirection;
        float m_fAbsY, m_fAbsW;
    } const aCases[] = {
        {qCVec3(1.0f, 0.0f, 0.0f), std::sin(0.7853982f), std::cos(0.7853982f)},
        {qCVec3(0.0f, 0.0f, -2.0f), 1.0f, 0.0f},
        {qCVec3(0.0f, 0.0f, 0.0f), 0.0f, 1.0f},
        {qCVec3(1e-4f, 0.0f, 1e-4f), 0.0f, 1.0f},
        {qCVec3(NAN, 0.0f, 1.0f), 0.0f, 1.0f},
        {qCVec3(INFINITY, 0.0f, 0.0f), 0.0f, 1.0f},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(testing::Message() << r.m_vDirection.m_fX << " " << r.m_vDirection.m_fZ);
        qCEntitySpawnData oData;
        oData.m_v3Direction = r.m_vDirection;
        qCEntity* const p = m_oScene.Spawn(roGo.GrabEntitySettings(), oData);
        qCQuaternion const& q = p->GetOrientation();
        // A quaternion and its negative describe the same rotation, so the signs are left out of
        // the comparison.
        EXPECT_NEAR(std::fabs(q.m_fY), r.m_fAbsY, 1e-5f);
        EXPECT_NEAR(std::fabs(q.m_fW), r.m_fAbsW, 1e-5f);
        EXPECT_EQ(q.m_fX, 0.0f);
        EXPECT_EQ(q.m_fZ, 0.0f);
        // The node has to carry the same rotation from the start, or the entity would be drawn
        // facing another way than it reports.
        EXPECT_EQ(p->m_oNode.m_qRotation, q);
    }
    m_oScene.m_pContext->GrabSpawner().DespawnAll();
}

// An entity that despawns itself at once while its settings tell their
// entities they lost resolution leaves that call: every other entity of the
// settings still hears it and stops.
TEST_F(SettingsFixture, AnEntityLeavingDuringTheResolutionCallSkipsNoOther)
{
    qCEntitySettingsGo& roDoor = m_oScene.AddSettingsGo("Door");
    qCEntitySettingsGo& roBase = m_oScene.AddSettingsGo("Base", true);
    qCEntityTestScene::AddParent(roDoor, "Base", true);
    qEntityTestAddRecorder(roDoor.GrabEntitySettings(), "Lock", true);
    m_oScene.RegisterAll();
    m_oScene.RegisterSecondLevel();
    // Without resolved settings the entities would be spawned without components, and the lookup
    // of Lock below would have nothing to find.
    ASSERT_TRUE(roDoor.GetEntitySettings().IsAllResolved());
    std::vector<qCEntity*> vp;
    for (int i = 0; i < 3; ++i)
        vp.push_back(m_oScene.Spawn(roDoor.GrabEntitySettings(), qCEntitySpawnData()));
    qCEntity* const pFirst = vp[0];
    // Lock is active from the start, so losing the parent switches it off and runs this function
    // in the middle of the call that goes round the entities. Despawning at once takes the first
    // entity out of the list being walked.
    qEntityTestCpnt(*pFirst, "Lock")->m_fOnDeactivate = [pFirst](qCEntityTestRecorder&) { pFirst->Despawn(true); };
    roBase.OnGameUnregister();
    EXPECT_TRUE(vp[1]->IsWaitingForResolved());
    EXPECT_TRUE(vp[2]->IsWaitingForResolved());
    // Three were spawned and one left by itself. The other two are still held by the spawner,
    // waiting.
    EXPECT_EQ(m_oScene.m_pContext->GrabSpawner().ComputeSpawned(), 2u);
    // Runs one more frame with the waiting entities after the removal. PreGameUpdate handles 0.03
    // s as a single step, as it is less than the fixed step of 0.04 s.
    m_oScene.Frame(0.03f);
    m_oScene.m_pContext->GrabSpawner().DespawnAll();
}
