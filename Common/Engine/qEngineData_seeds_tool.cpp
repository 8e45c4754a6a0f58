// Writes the seed corpus of the engine library's object-file fuzz target:
// game objects our own savers wrote (text and binary), older minors, pointer
// versions, a long name and sync names that meet the refusals; signals of
// nested conditional and random calls, probes with combiners of every test
// kind, and the older forms of signals, calls, probes and delegates. Run by
// scripts/object-file-seeds.sh; commit the folder.
//   qEngineData_seeds <corpus folder>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "Common/Engine/q2dWindowDesc_fuzz.h"
#include "Common/Engine/qC3dLightParticleRenderer.h"
#include "Common/Engine/qC3dSubParticleRenderer.h"
#include "Common/Engine/qI3dMeshParticleRenderer.h"
#include "Common/Engine/qC3dTrailParticleRenderer.h"
#include "Common/Engine/qEngineData_fuzz.h"
#include "Common/Engine/qEngineParticleEffectors.h"
#include "Common/Engine/qEngineRuntime_fuzz.h"
#include "Common/Engine/qGameLevel_fuzz.h"
#include "Common/Engine/qGameSave_fuzz.h"
#include "Common/Engine/qMonoStateStore.h"
#include "Common/Engine/qMultiStateStore.h"
#include "Common/Engine/qParticleEffectorForces.h"
#include "Common/Engine/qParticleEffectorLooks.h"
#include "Common/Engine/qParticleEffectorTurns.h"
#include "Common/Engine/qPhysics_fuzz.h"
#include "Common/Engine/qWorldGameCalls.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/q2dGraphPlug.h"
#include "Common/Ui/q2dLabelDesc.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

// Each writer builds objects in memory, saves them as text and binary, and writes the bytes to the
// folder under a name that tells the case. Older and damaged forms come from the saved text by
// swapping exact lines or version tags, so the field values set on the objects double as search
// marks: change a value and the patterns that look for it must follow. main runs the kernel's init
// functions before any writer, since objects are made through their meta-classes. Most load checks
// only print to stderr and go on; RuntimeSeedsWrite ends the program instead.
qIMPLEMENT_CLASS(qCEngineDataGo);
qIMPLEMENT_CLASS(qCEngineDataOtherGo);
// The fuzz target implements the same six classes in its own source, so a class added to the
// shared fuzz headers has to be implemented in both programs.
qIMPLEMENT_CLASS(qCEngineRuntimeFuzzRuntime);
qIMPLEMENT_CLASS(qCEngineRuntimeFuzzSettings);
qIMPLEMENT_CLASS(qCEngineRuntimeFuzzGroup);
qIMPLEMENT_CLASS(qCEngineRuntimeFuzzAchievements);

namespace
{
// The physics classes as their savers write them, with the third content
// switch off and on, at older minors, and with the values that must be
// refused or survived: radius 0, NaN and negative mass, a bar of no point.
std::string EngineSeedsPhysicsText(qISerializable& a_ro, bool a_bThird)
{
    // The object is saved into memory, not to disk, because several callers rewrite lines of the
    // text before it becomes a file.
    qCMemoryTextStream oStream;
    qCTextSaver oSaver;
    // Set before Open, so that the whole save, from its first byte, is made with the same switch.
    oSaver.m_bSaveGroup3 = a_bThird;
    if (!oSaver.Open(oStream) || !oSaver.ProcessObjectAndPointers(a_ro, "Object"))
        std::fprintf(stderr, "seeds: a physics save failed\n");
    // Taken as a C string, which ends at the first zero byte; that suits text, while the binary
    // form below needs its explicit length.
    return oStream.m_sContent.m_sz;
}

std::string EngineSeedsPhysicsBinary(qISerializable& a_ro, bool a_bThird)
{
    qCMemoryBinaryStream oStream;
    qCBinarySaver oSaver;
    oSaver.m_bSaveGroup3 = a_bThird;
    if (!oSaver.Open(oStream) || !oSaver.ProcessObjectAndPointers(a_ro, "Object"))
        std::fprintf(stderr, "seeds: a physics save failed\n");
    // Built from pointer and length, because binary data holds zero bytes that would cut a C
    // string short. After a failed save this returns whatever was written up to then.
    return std::string(reinterpret_cast<char const*>(oStream.m_vContent.m_ptData), oStream.m_vContent.GetLength());
}

void EngineSeedsPhysicsWrite(std::string const& a_sFolder, std::string const& a_sName, qISerializable& a_ro)
{
    // Four files for each object: the name "emitter" gives physics-emitter.txt and .bin with the
    // switch off, then physics-emitter-third.txt and .bin with it on.
    for (bool const bThird : {false, true})
    {
        std::string const sSuffix = bThird ? "-third" : "";
        Write(a_sFolder, "physics-" + a_sName + sSuffix + ".txt", EngineSeedsPhysicsText(a_ro, bThird));
        Write(a_sFolder, "physics-" + a_sName + sSuffix + ".bin", EngineSeedsPhysicsBinary(a_ro, bThird));
    }
}

// The same with a_rf NaN. The text saver refuses NaN, so the text is saved
// with a finite stand-in that is then written over by "nan": the loader still
// meets the NaN. a_rf is left NaN.
void EngineSeedsPhysicsWriteNan(std::string const& a_sFolder, std::string const& a_sName, qISerializable& a_ro, float& a_rf)
{
    for (bool const bThird : {false, true})
    {
        std::string const sSuffix = bThird ? "-third" : "";
        // Set again on each turn, since the turn before left the field NaN. The number serves as a
        // mark: no other field of the object may be saved as 4321, or its line could be taken for
        // this one.
        a_rf = 4321.0f;
        Write(a_sFolder, "physics-" + a_sName + sSuffix + ".txt", Replace(EngineSeedsPhysicsText(a_ro, bThird), "=4321\n", "=nan\n"));
        // The binary file needs no such detour: the field really is NaN when it is saved.
        a_rf = std::numeric_limits<float>::quiet_NaN();
        Write(a_sFolder, "physics-" + a_sName + sSuffix + ".bin", EngineSeedsPhysicsBinary(a_ro, bThird));
    }
}

void WritePhysicsSeeds(std::string const& a_sFolder)
{
    // One sphere is changed step by step through this function, so each later seed also carries
    // the values set before it.
    qCDynamicSphere oSphere;
    oSphere.m_vPosition = qCVec3(0.0f, 1.0f, 0.0f);
    oSphere.m_fRadius = 0.25f;
    oSphere.m_uFlags = 3;
    oSphere.SetEnabled(true);
    EngineSeedsPhysicsWrite(a_sFolder, "dynamic-sphere", oSphere);
    // Saved with the third switch off, as the common source of the two older minors. Minor 0 loses
    // the line "u|=3", which the flags value 3 above gives; minor 1 keeps it and differs from the
    // current text in its version tag alone.
    std::string const sSphere = EngineSeedsPhysicsText(oSphere, false);
    Write(a_sFolder, "physics-dynamic-sphere-minor0.txt",
          Replace(Replace(sSphere, "qIPhysicalObject[5901](1.2)", "qIPhysicalObject[5901](1.0)"), "u|=3\n", ""));
    Write(a_sFolder, "physics-dynamic-sphere-minor1.txt", Replace(sSphere, "qIPhysicalObject[5901](1.2)", "qIPhysicalObject[5901](1.1)"));
    oSphere.m_fRadius = 0.0f;
    EngineSeedsPhysicsWrite(a_sFolder, "dynamic-sphere-radius0", oSphere);
    // This leaves the radius NaN; the next line must set it again before the sphere is saved
    // another time.
    EngineSeedsPhysicsWriteNan(a_sFolder, "dynamic-sphere-radius-nan", oSphere, oSphere.m_fRadius);
    // Greater than zero, so a plain test for 0 lets it pass, yet its square, 1e-60, is below the
    // smallest float and becomes 0.
    oSphere.m_fRadius = 1e-30f;
    EngineSeedsPhysicsWrite(a_sFolder, "dynamic-sphere-radius-tiny", oSphere);
    qCStaticSphere oStatic;
    oStatic.m_vCentre = qCVec3(0.0f, 0.5f, 0.0f);
    EngineSeedsPhysicsWrite(a_sFolder, "static-sphere", oStatic);
    qCStaticOBox oBox;
    oBox.m_oLocalBounds = qCBox3(qCVec3(-1.0f), qCVec3(1.0f));
    EngineSeedsPhysicsWrite(a_sFolder, "static-box", oBox);
    // One NaN in the first cell of the transform. The box keeps it afterwards, so this has to stay
    // the last seed made from oBox.
    EngineSeedsPhysicsWriteNan(a_sFolder, "static-box-nan", oBox, oBox.m_mTransform.m_af[0][0]);
    qCStaticOCylinder oCylinder;
    oCylinder.m_fTop = 2.0f;
    EngineSeedsPhysicsWrite(a_sFolder, "static-cylinder", oCylinder);
    qCGrindBar oBar;
    // Saved before any point is added, to get the line of no point; the same bar then gets two
    // points, 2 apart along x, for the ordinary case.
    EngineSeedsPhysicsWrite(a_sFolder, "grind-bar-empty", oBar);
    oBar.m_oLine.AddPoint(qCVec3(-1.0f, 1.0f, 0.0f));
    oBar.m_oLine.AddPoint(qCVec3(1.0f, 1.0f, 0.0f));
    EngineSeedsPhysicsWrite(a_sFolder, "grind-bar", oBar);
    qCPhysicEmitter oEmitter;
    oEmitter.m_fSphereRadius = 0.2f;
    EngineSeedsPhysicsWrite(a_sFolder, "emitter", oEmitter);
    // Two bad values in one seed: a radius of 0 and a lifetime below zero.
    oEmitter.m_fSphereRadius = 0.0f;
    oEmitter.m_fLifetime = -1.0f;
    EngineSeedsPhysicsWrite(a_sFolder, "emitter-radius0", oEmitter);
    qCObjectEmitter oObjectEmitter;
    EngineSeedsPhysicsWrite(a_sFolder, "object-emitter", oObjectEmitter);
    // A sphere whose stored agent kind names another shape, or none.
    std::string sKind = EngineSeedsPhysicsText(oSphere, true);
    Write(a_sFolder, "physics-dynamic-sphere-kind-box.txt", Replace(sKind, "i|=0\n", "i|=1\n"));
    Write(a_sFolder, "physics-dynamic-sphere-kind-huge.txt", Replace(sKind, "i|=0\n", "i|=-7\n"));
}

template <class T>
T& EngineSeedsCall(qCGameCallSignal& a_roSignal)
{
    return *static_cast<T*>(a_roSignal.CreateCall(*qCTRegisterClass<T>::ms_pMetaClass));
}

template <class T>
T* EngineSeedsTest()
{
    return qCTRegisterClass<T>::ms_pMetaClass->template CreateObjectPtrT<T>();
}

// A delegate on the object itself ("Door") or on the other kind.
template <class T>
T* EngineSeedsDelegateTest(char const* a_szTarget, unsigned int a_uMethod)
{
    T* const p = EngineSeedsTest<T>();
    // The target is stored as a name and the method as an id; nothing is looked up here. A wrong
    // name or id therefore shows only once the saved object is loaded and its test is asked.
    p->m_oDelegate.m_oTarget.SetTargetName(qCTStr<char>(a_szTarget));
    p->m_oDelegate.m_uMethodId = a_uMethod;
    return p;
}

// A combiner of every test kind, with a nested negated AND combiner.
qIGameTest* EngineSeedsCombiner()
{
    // Builds a tree: the outer combiner holds a bool, an int and a float delegate test and an
    // inner combiner, which in turn holds two input tests. Each call makes a new tree, since a
    // test is given away to the probe that uses it.
    qCCombinerGameTest* const pOr = EngineSeedsTest<qCCombinerGameTest>();
    // 920403 is Sc_IsOpen of qCEngineDataGo, which answers a bool, and 920404 on the next line is
    // Sc_GetFlags, which answers an unsigned int.
    pOr->TryUse(*EngineSeedsDelegateTest<qCBoolGoDelegateGameTest>("level:Door", 920403));
    pOr->TryUse(*EngineSeedsDelegateTest<qCIntGoDelegateGameTest>("level:Door", 920404));
    qCFloatGoDelegateGameTest* const pFloat = EngineSeedsDelegateTest<qCFloatGoDelegateGameTest>("level:Door", 22442414);
    // A sub-object id other than the one the other delegates keep, so that the field is also
    // stored with a set value.
    pFloat->m_oDelegate.m_iSubObjectId = 3;
    pOr->TryUse(*pFloat);
    qCCombinerGameTest* const pAnd = EngineSeedsTest<qCCombinerGameTest>();
    pAnd->m_bAnd = true;
    pAnd->m_bNegate = true;
    // One input test with a second key and an event kind of its own, and after it one left as
    // constructed, so both the set and the default fields are stored.
    qCInputTesterGameTest* const pInput = EngineSeedsTest<qCInputTesterGameTest>();
    pInput->m_uSecondKey = 94;
    pInput->m_uEventKind = 2;
    pAnd->TryUse(*pInput);
    pAnd->TryUse(*EngineSeedsTest<qCInputTesterGameTest>());
    pOr->TryUse(*pAnd);
    return pOr;
}

// Log calls, a conditional call whose success signal holds a random call
// whose entry holds another conditional call, and a delayed disabled call.
void EngineSeedsFillSignal(qCEngineDataGo& a_roObject)
{
    // The finished signal holds three calls in this order: a log call, the conditional call, and
    // the late log call. Everything else hangs below the conditional call, on its success or its
    // failure signal.
    qCLogGameCall& roLog = EngineSeedsCall<qCLogGameCall>(a_roObject.m_oSignal);
    roLog.m_sMsg = "opened"_qs;
    roLog.m_eLevel = qSLogLevel::Warn;
    qCConditionalGameCall& roCond = EngineSeedsCall<qCConditionalGameCall>(a_roObject.m_oSignal);
    // The conditional call's probe gets a combiner of its own; WriteLogicSeeds builds a second one
    // for the object's probe.
    roCond.m_oProbe.SetTest(EngineSeedsCombiner());
    qCRandomGameCall& roRandom = EngineSeedsCall<qCRandomGameCall>(roCond.m_oSignalSuccess);
    // The first entry has a weight of 3 and no call in its signal; the second keeps its default
    // weight and holds the inner conditional call. A random choice can thus end in nothing or go
    // one level deeper.
    roRandom.AddEntry().m_fProbability = 3.0f;
    qCRandomGameCallEntry& roEntry = roRandom.AddEntry();
    qCConditionalGameCall& roInner = EngineSeedsCall<qCConditionalGameCall>(roEntry.m_oSignal);
    roInner.m_oProbe.SetTest(EngineSeedsDelegateTest<qCBoolGoDelegateGameTest>("level:Door", 920403));
    // The fuzz target moves the scene time on by 0.5 three times, 1.5 in all, so a delay of 0.25
    // falls due at the first step if this branch is taken.
    EngineSeedsCall<qCLogGameCall>(roInner.m_oSignalFailure).m_fDelay = 0.25f;
    EngineSeedsCall<qCLogGameCall>(roCond.m_oSignalFailure).m_sMsg = "closed"_qs;
    qCLogGameCall& roLate = EngineSeedsCall<qCLogGameCall>(a_roObject.m_oSignal);
    // A delay of 1 would also fall due within those 1.5, but the call is disabled, which covers
    // the two fields together.
    roLate.m_fDelay = 1.0f;
    roLate.m_bEnable = false;
}

void EngineSeedsCheck(std::string const& a_sName, std::string const& a_sBytes)
{
    // Loads into a fresh object, so nothing left from the saved one can hide a field that was not
    // read. A failure is only reported: the seed is already on disk and the run goes on.
    qCEngineDataGo oObject;
    if (!LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(a_sBytes.data()), a_sBytes.size(), oObject))
        std::fprintf(stderr, "seed %s does not load\n", a_sName.c_str());
}

void WriteLogicSeeds(std::string const& a_sFolder)
{
    qCEngineDataGo oObject;
    // The name has to be "Door": the delegates above target it, and ResolveGo answers the object
    // itself when the name asked for equals its own.
    oObject.SetGoName("Door"_qs);
    EngineSeedsFillSignal(oObject);
    oObject.m_oProbe.SetTest(EngineSeedsCombiner());
    std::string const sText = SaveText(oObject);
    Write(a_sFolder, "logic.ot", sText);
    Write(a_sFolder, "logic.ob", SaveBinary(oObject));
    // Only the text form is loaded back; the binary one is written unchecked.
    EngineSeedsCheck("logic", sText);

    // The older forms, on one call, one probe test and one delegate each.
    qCEngineDataGo oSmall;
    oSmall.SetGoName("Door"_qs);
    // One call and one test, so each line to be changed below is easy to single out. The delay 0.5
    // gives the line "f|Delay=0.5" that minor 0 of the call has to lose.
    EngineSeedsCall<qCLogGameCall>(oSmall.m_oSignal).m_fDelay = 0.5f;
    // The id 1273886 comes back in the patterns below, so the two must change together.
    oSmall.m_oProbe.SetTest(EngineSeedsDelegateTest<qCIntGoDelegateGameTest>("level:Door", 1273886));
    std::string const sSmall = SaveText(oSmall);
    // Each row undoes what a later version added: the call loses its delay, the test its negate
    // switch, and the probe's pointer to a test is written out as the delegate's own fields. Saved
    // pointers go by number: &0 is the log call and &1 the delegate test, so turning Test=&1 into
    // Test=&0 makes the probe point at a call.
    struct
    {
        char const* m_szName;
        std::string m_sText;
    } const aOld[] = {
        {"call-minor-0", Replace(Replace(sSmall, "qIGameCall[8235](1.1)", "qIGameCall[8235](1.0)"), "f|Delay=0.5\n", "")},
        {"probe-minor-0", Replace(Replace(sSmall, "qCGameProbe[8219](1.1)", "qCGameProbe[8219](1.0)"), "Test=&1\n",
                                  "u|=3\nu|=1273886\ni|=-1\nu|=2\ns|=level:Door\nb|=0\n")},
        {"test-minor-0", Replace(Replace(sSmall, "qIGameTest[8238](1.1)", "qIGameTest[8238](1.0)"), "b|Negate=0\n", "")},
        {"file-1.8", Replace(Replace(OldTextObjectFile(sSmall, "1.8"), "u|=3\nu|=1273886\ni|=-1\n", "u|=1273886\n"),
                             "s|=level:Door\nb|=0\n", "s|=level:Door\n")},
        {"file-1.7", Replace(Replace(Replace(Replace(OldTextObjectFile(sSmall, "1.7"), "u|Version=1\n", ""), "u|=1\nb|=0\n", ""),
                                     "u|=3\nu|=1273886\ni|=-1\n", "u|=1273886\n"),
                             "s|=level:Door\nb|=0\n", "s|=level:Door\n")},
        // A probe whose stored test is a call: refused.
        {"probe-test-is-call", Replace(sSmall, "Test=&1\n", "Test=&0\n")},
    };
    for (auto const& r : aOld)
    {
        Write(a_sFolder, std::string(r.m_szName) + ".ot", r.m_sText);
        // The one row that must be refused is written but not checked; a load failure there is the
        // wanted answer.
        if (std::string(r.m_szName) != "probe-test-is-call")
            EngineSeedsCheck(r.m_szName, r.m_sText);
    }
}
} // namespace

namespace
{
// A level of two objects, a graph with a node per object, plugs of several
// kinds and a connector, and an extra object.
// A level reference with a fixed id, so that the seeds come out the same on
// every run (a new one would be random).
void EngineSeedsSetupId(qCResourceUniqueId& a_roId, char const* a_szStream, unsigned int a_uSeed)
{
    // SetupNew fills in the reference and a new id; the four words are then overwritten, and the
    // order matters, as the other way round the random id would win.
    a_roId.SetupNew(qCResourceRef("Levels"_qs, qCTStr<char>(a_szStream), nullptr));
    // The seed goes into the first and the last word: seed 2 gives 0x5EED0002 and 2. Every
    // reference within one level file needs its own seed, or two of them would share an id; 1, 2
    // and 3 are in use.
    a_roId.m_oId.m_u32Val1 = 0x5EED0000u + a_uSeed;
    a_roId.m_oId.m_u32Val2 = 0x12345678u;
    a_roId.m_oId.m_u32Val3 = 0x9ABCDEF0u;
    a_roId.m_oId.m_u32Val4 = a_uSeed;
}

// Fills a level that touches each of its lists: game objects, graph nodes with plugs, a connector
// and one extra object. The 1.x forms in WriteLevelSeeds are cut out of this level's text, so
// adding something here can shift what they look for.
void EngineSeedsFillLevel(qCGameLevel& a_roLevel)
{
    qCGoGraphNodeObject* apNodes[2] = {};
    for (unsigned int u = 0; u < 2; ++u)
    {
        qCEngineDataGo* const pObject = EngineSeedsTest<qCEngineDataGo>();
        // The first object is "Door_1" and the second "Door"; the second one is also marked as
        // excluded from the prefab.
        pObject->SetGoName(u ? "Door"_qs : "Door_1"_qs);
        pObject->SetExcludedFromPrefab(u == 1);
        a_roLevel.AddGameObject(*pObject);
        apNodes[u] = EngineSeedsTest<qCGoGraphNodeObject>();
        // Plugs are added before the nodes are joined, because the connector below takes the first
        // plug of each list by index.
        apNodes[u]->_AddPlugIn(*EngineSeedsTest<qC2dGraphPlugColor>(), "tint"_qs);
        apNodes[u]->_AddPlugOut(*EngineSeedsTest<qC2dGraphPlugMatrix4>(), "frame"_qs);
        apNodes[u]->SetObject(*pObject);
        a_roLevel.GetGoGraph()->AddNode(*apNodes[u], ""_qs);
    }
    a_roLevel.GetGoGraph()->AddNode(*EngineSeedsTest<qCNoteGraphNode>(), "note"_qs);
    // Joins the first node's "frame" output to the second node's "tint" input, after both nodes
    // are in the graph.
    a_roLevel.GetGoGraph()->AddConnector(apNodes[0]->m_vpOutPlugs[0], apNodes[1]->m_vpInPlugs[0]);
    qCGameLevelLinks* const pExtra = EngineSeedsTest<qCGameLevelLinks>();
    // The extra object is itself a links object with one reference, so the file holds links inside
    // the level and, in some seeds, links beside it.
    EngineSeedsSetupId(pExtra->m_vOthers.Add(), "Extra.level.ot", 1);
    a_roLevel.AddExtraObject(*pExtra);
}

std::string EngineSeedsLevelFile(qCGameLevel* a_pLevel, qCGameLevelIdentifier* a_pId, qCGameLevelLinks* a_pLinks,
                                 bool a_bBinary)
{
    // A null pointer leaves that part out of the file. The serializer is used directly, as it
    // takes the three parts separately.
    if (a_bBinary)
    {
        qCMemoryBinaryStream oStream;
        qCBinarySaver oSaver;
        if (!oSaver.Open(oStream) || !qCGameLevel::_ProcessSerializer(oSaver, a_pLevel, a_pId, a_pLinks))
            std::fprintf(stderr, "a level did not save\n");
        // Length taken from the vector, since the bytes contain zeros.
        return std::string(reinterpret_cast<char const*>(oStream.m_vContent.m_ptData), oStream.m_vContent.GetLength());
    }
    qCMemoryTextStream oStream;
    qCTextSaver oSaver;
    if (!oSaver.Open(oStream) || !qCGameLevel::_ProcessSerializer(oSaver, a_pLevel, a_pId, a_pLinks))
        std::fprintf(stderr, "a level did not save\n");
    return std::string(oStream.m_sContent.m_sz, oStream.m_sContent.GetLength());
}

void EngineSeedsCheckLevel(std::string const& a_sName, std::string const& a_sBytes, unsigned int a_uAsk)
{
    // Three fresh targets are always passed; a_uAsk tells which parts to ask for, with the bits
    // used for writing: 1 the identifier, 2 the links, 4 the level.
    qCGameLevel oLevel;
    qCGameLevelIdentifier oId;
    qCGameLevelLinks oLinks;
    if (!LoadLevelFileBytes(reinterpret_cast<uint8_t const*>(a_sBytes.data()), a_sBytes.size(), a_uAsk, oLevel, oId,
                            oLinks))
        std::fprintf(stderr, "seed %s does not load\n", a_sName.c_str());
}

void WriteLevelSeeds(std::string const& a_sFolder)
{
    qCGameLevel oLevel;
    qCGameLevelIdentifier oId;
    qCGameLevelLinks oLinks;
    EngineSeedsFillLevel(oLevel);
    // The identifier's seed is 2 and the sibling's below is 3; the extra object inside the level
    // already has 1.
    EngineSeedsSetupId(oId.m_oIdentifier, "Forest.level.ot", 2);
    oId.UiSetLevelShortId("Forest"_qs);
    EngineSeedsSetupId(oLinks.m_vSiblings.Add(), "Lake.level.ot", 3);
    // Every combination of parts, in both encodings.
    for (unsigned int uParts = 0; uParts < 8; ++uParts)
        for (bool bBinary : {false, true})
        {
            // The name carries the bits: 5 is 4 + 1, so level-5.ot holds the level and its
            // identifier but no links, and level-0 holds no part at all. Eight sets in two
            // encodings make 16 files.
            std::string const sName = "level-" + std::to_string(uParts) + (bBinary ? ".ob" : ".ot");
            std::string const sBytes = EngineSeedsLevelFile(uParts & 4 ? &oLevel : nullptr, uParts & 1 ? &oId : nullptr,
                                                            uParts & 2 ? &oLinks : nullptr, bBinary);
            Write(a_sFolder, sName, sBytes);
            // The same bits are passed for reading, so each file is asked for exactly the parts it
            // was written with.
            EngineSeedsCheckLevel(sName, sBytes, uParts);
        }
    // Older level versions, and a file of format 1.3 that holds only the level.
    std::string const sLevel = EngineSeedsLevelFile(&oLevel, nullptr, nullptr, false);
    // The text that opens the list of extra objects: a vector of length 1 and the start of its
    // first pointer. It matches because EngineSeedsFillLevel adds exactly one extra object; with
    // two, the length line would differ and the search would fail.
    std::string const sTail = "// typeof(_qCVector)\nu|Vector.Length=1\nVector[0]=&";
    // Searched from the end, as vectors of length 1 may also occur earlier in the text.
    size_t const uExtras = sLevel.rfind(sTail);
    std::string const sBody = sLevel.substr(0, uExtras);        // up to the graph pointer
    // The last pointer before the extra objects is the one to the graph. Version 1.1 is cut in
    // front of it, version 1.2 keeps it.
    size_t const uGraph = sBody.rfind("=&");
    // The 1.3 file: one object of a kind without components.
    qCGameLevel oSmallLevel;
    // The other game-object class is used on purpose: qCEngineDataGo would bring its components,
    // signal and probe into the file.
    qCEngineDataOtherGo* const pOther = EngineSeedsTest<qCEngineDataOtherGo>();
    pOther->SetGoName("Door"_qs);
    oSmallLevel.AddGameObject(*pOther);
    std::string const sSmall = EngineSeedsLevelFile(&oSmallLevel, nullptr, nullptr, false);
    // The cuts remove the end of the level's block, so each row adds its own closing brace again.
    // For 1.5, just the last two characters go, the brace and its line end, to make room for one
    // more line before it.
    struct
    {
        char const* m_szName;
        std::string m_sText;
    } const aOld[] = {
        {"level-v1.1.ot", Replace(sBody.substr(0, uGraph), "qCGameLevel[5776](1.6)", "qCGameLevel[5776](1.1)")
                              + "u|m_vpBlocs=0\n}\n"},
        {"level-v1.2.ot", Replace(sBody, "qCGameLevel[5776](1.6)", "qCGameLevel[5776](1.2)") + "u|m_vpBlocs=0\n}\n"},
        {"level-v1.2-bloc.ot", Replace(sBody, "qCGameLevel[5776](1.6)", "qCGameLevel[5776](1.2)")
                                   + "u|m_vpBlocs=1\nVector[0]=NULL\n}\n"},
        {"level-v1.5.ot", Replace(sLevel.substr(0, sLevel.size() - 2), "qCGameLevel[5776](1.6)", "qCGameLevel[5776](1.5)")
                              + "u|=0\n}\n"},
        {"level-file-1.3.ot", OldTextObjectFile(Replace(sSmall, "u|=1\nb|=0\nb|=0\nb|=1\n", ""), "1.3")},
    };
    for (auto const& r : aOld)
    {
        Write(a_sFolder, r.m_szName, r.m_sText);
        // The seed whose list of blocs holds a null is written without being asked to load; the
        // others are read back as a level alone, which is bit 4.
        if (std::string(r.m_szName) != "level-v1.2-bloc.ot")
            EngineSeedsCheckLevel(r.m_szName, r.m_sText, 4);
    }
    // A state buffer with a null entry, and a level resource's stored form.
    qCGoStateBuffer oBuffer;
    oBuffer.m_vpGoStates.AddParam(nullptr);
    Write(a_sFolder, "states.ot", SaveText(oBuffer));
    Write(a_sFolder, "states.ob", SaveBinary(oBuffer));
    qCGameStream oStream;
    oStream.m_sSourcePath = "Levels/Forest.level.ot"_qs;
    // The whole level with its identifier and links is saved as binary inside the stream object,
    // so the next two files hold one saved file nested within another.
    oLevel.SaveToBinaryStream(oStream.m_oStream, true, &oId, &oLinks);
    Write(a_sFolder, "game-stream.ob", SaveBinary(oStream));
    Write(a_sFolder, "game-stream.ot", SaveText(oStream));
}
// Input display descriptions at every minor, with long texts of bytes past
// ASCII and scales that are not numbers; description levels with two
// description objects, none, and one cut inside its root element.
std::string WindowDescSeedsLevel(unsigned int a_uObjects)
{
    qCGameLevel oLevel;
    for (unsigned int u = 0; u < a_uObjects; ++u)
    {
        // Each object gets the same small tree: ROOT holds FRAME, and FRAME holds LABEL and KEYS,
        // so that three element classes are stored, two of them below a nested parent. With
        // a_uObjects 0 the loop is skipped and the level has no object.
        qC2dWindowDescGo* const p = q2dGraphCreate<qC2dWindowDescGo>();
        p->SetGoName(qCTStr<char>(u == 0 ? "First" : "Second"));
        p->m_oRootElement.m_sName = "ROOT"_qs;
        qC2dElementDesc* const pFrame = p->m_oRootElement.NewChild(*qCTRegisterClass<qC2dElementDesc>::MetaClass());
        pFrame->m_sName = "FRAME"_qs;
        pFrame->NewChild(*qCTRegisterClass<qC2dLabelDesc>::MetaClass())->m_sName = "LABEL"_qs;
        pFrame->NewChild(*qCTRegisterClass<qCUIGameInputDisplayDesc>::MetaClass())->m_sName = "KEYS"_qs;
        oLevel.AddGameObject(*p);
    }
    qCMemoryBinaryStream oStream;
    if (!oLevel.SaveToBinaryStream(oStream, false, nullptr, nullptr))
        std::fprintf(stderr, "seeds: a description level save failed\n");
    return std::string(reinterpret_cast<char const*>(oStream.m_vContent.m_ptData), oStream.m_vContent.GetLength());
}

void WindowDescSeedsCheck(std::string const& a_sName, std::string const& a_sBytes)
{
    // The seeds go through the target's own reading: a crash shows here first.
    FuzzWindowDescBytes(reinterpret_cast<uint8_t const*>(a_sBytes.data()), a_sBytes.size());
    (void)a_sName;
}

void WriteWindowDescSeeds(std::string const& a_sFolder)
{
    // The values are set to differ from one another, such as 0.75 and 0.25 for the two scales, so
    // that fields read in the wrong order would show.
    qCUIGameInputDisplayDesc oDesc;
    oDesc.m_sName = "KEYS"_qs;
    oDesc.m_sInputId = "Hero Jump"_qs;
    oDesc.m_fOneKeyScale = 0.75f;
    oDesc.m_fTwoKeysScale = 0.25f;
    oDesc.m_bForceKeyboard = true;
    oDesc.m_cPictureColor = qCColor(0.5f, 0.25f, 1.0f, 0.75f);
    oDesc.m_sTextStyleName = "Keys"_qs;
    std::string const sText = SaveText(oDesc);
    Write(a_sFolder, "input-display.ot", sText);
    Write(a_sFolder, "input-display.ob", SaveBinary(oDesc));
    // Only the version tag goes down from 1.5 to 1.0 through 1.4; the fields stay those of 1.5, so
    // the older readers meet lines they do not expect.
    for (unsigned int u = 0; u <= 4; ++u)
        Write(a_sFolder, "input-display-minor" + std::to_string(u) + ".ot",
              Replace(sText, "qCUIGameInputDisplayDesc[208256771](1.5)",
                      "qCUIGameInputDisplayDesc[208256771](1." + std::to_string(u) + ")"));
    std::string sLong;
    // Every third byte is 'k' and the others run from 0x80 to 0xFE: index 1 gives 0x81, index 2
    // gives 0x82, index 3 is 'k' again. None is zero, so the conversion through c_str below keeps
    // all 300 bytes, and the mix is not valid UTF-8.
    for (unsigned int u = 0; u < 300; ++u)
        sLong += static_cast<char>(u % 3 == 0 ? 'k' : 0x80 + (u % 0x7F));
    oDesc.m_sInputId = qCTStr<char>(sLong.c_str());
    oDesc.m_sTextStyleName = qCTStr<char>(sLong.c_str());
    Write(a_sFolder, "input-display-long.ob", SaveBinary(oDesc));
    Write(a_sFolder, "input-display-long.ot", SaveText(oDesc));
    // The input id goes back to a short text, while the style name stays the long one.
    oDesc.m_sInputId = "Hero Jump"_qs;
    oDesc.m_fOneKeyScale = std::numeric_limits<float>::quiet_NaN();
    oDesc.m_fTwoKeysScale = -std::numeric_limits<float>::infinity();
    // Written as binary only, since the text saver refuses NaN.
    Write(a_sFolder, "input-display-nonfinite.ob", SaveBinary(oDesc));
    struct
    {
        char const* m_szName;
        std::string m_sBytes;
    } const aLevels[] = {
        {"desc-level-two.ob", WindowDescSeedsLevel(2)},
        {"desc-level-none.ob", WindowDescSeedsLevel(0)},
        {"desc-level-cut.ob", WindowDescSeedsLevel(1)},
    };
    for (auto const& r : aLevels)
    {
        // The cut level stops halfway through its one object's root element.
        std::string const sBytes =
            std::string(r.m_szName) == "desc-level-cut.ob" ? r.m_sBytes.substr(0, r.m_sBytes.size() * 2 / 3) : r.m_sBytes;
        // Read before it is written: a seed that crashes the reader stops the tool here and never
        // reaches the folder.
        WindowDescSeedsCheck(r.m_szName, sBytes);
        Write(a_sFolder, r.m_szName, sBytes);
    }
}

// Game saves with and without a master, in both encodings, and links alone:
// duplicates, a level its own sibling and dependency, many links to one level.
void WriteSaveSeeds(std::string const& a_sFolder)
{
    for (bool bMaster : {false, true})
    {
        // A fresh save on each turn, so the empty one and the one with a master level share
        // nothing.
        qCGameSave oSave;
        if (bMaster)
            oSave.m_vMasterLevels.AddParam(qCResourceRef("Levels"_qs, "Forest.level.ot"_qs, nullptr));
        std::string const sName = bMaster ? "save-master" : "save-empty";
        std::string const sText = SaveText(oSave);
        std::string const sBinary = SaveBinary(oSave);
        Write(a_sFolder, sName + ".ot", sText);
        Write(a_sFolder, sName + ".ob", sBinary);
        // Both encodings are read back, and the number of master levels has to match too, 1 or 0;
        // a load that answers true but loses the list is reported as well.
        for (std::string const* p : {&sText, &sBinary})
        {
            qCGameSave oRead;
            if (!LoadGameSaveBytes(reinterpret_cast<uint8_t const*>(p->data()), p->size(), oRead) ||
                oRead.m_vMasterLevels.GetLength() != (bMaster ? 1u : 0u))
                std::fprintf(stderr, "seed %s does not read back\n", sName.c_str());
        }
        // The same text with another class id in the brackets, made once, from the save that has
        // something in it to lose.
        if (bMaster)
            Write(a_sFolder, "save-old-id.ot", Replace(sText, "[199100135]", "[112423385]"));
    }
    qCGameLevelLinks oLinks;
    // One reference used three times: twice as a sibling and once as a dependency. The references
    // are set directly, without going through EngineSeedsSetupId.
    qCResourceRef const oSelf("Levels"_qs, "Self.level.ot"_qs, nullptr);
    oLinks.m_vSiblings.Add().m_oRef = oSelf;
    oLinks.m_vSiblings.Add().m_oRef = oSelf;
    oLinks.m_vDependencies.Add().m_oRef = oSelf;
    Write(a_sFolder, "links-self.ot", SaveText(oLinks));
    Write(a_sFolder, "links-self.ob", SaveBinary(oLinks));
    // Comes on top of the self links, so the file lists 1001 dependencies, 1000 of them to the
    // same level.
    for (unsigned int u = 0; u < 1000; ++u)
        oLinks.m_vDependencies.Add().m_oRef = qCResourceRef("Levels"_qs, "D.level.ot"_qs, nullptr);
    Write(a_sFolder, "links-many.ob", SaveBinary(oLinks));
}
// A level of an object, a mono store (and its minor 0), a multi store and apply
// objects with more states and slots than targets, with fewer slots, and one
// read back and saved again; a game save with both entry kinds and a null record.
void WriteStateStoreSeeds(std::string const& a_sFolder)
{
    // The stores and the apply objects all refer to this one level's objects by name, so the names
    // Door, Mono and Multi must stay as the targets below spell them.
    qCGameLevel oLevel;
    qCEngineDataGo* const pDoor = EngineSeedsTest<qCEngineDataGo>();
    pDoor->SetGoName("Door"_qs);
    oLevel.AddGameObject(*pDoor);
    qCMonoStateStoreGo* const pMono = EngineSeedsTest<qCMonoStateStoreGo>();
    pMono->SetGoName("Mono"_qs);
    // The restriction to L1 goes with the three entries that follow: one target in that level, one
    // in the scene and one in another level, L2.
    pMono->m_sRestrictToLevel = "L1"_qs;
    for (char const* sz : {"L1:Door", "scene:Door", "L2:Door"})
    {
        qCMonoStateStoreGoEntry* const pEntry = EngineSeedsTest<qCMonoStateStoreGoEntry>();
        pEntry->m_pTarget.SetTargetName(qCTStr<char>(sz));
        // The entry is told its store and also put into the store's list; both sides are set by
        // hand here, as the list is filled directly.
        pEntry->SetParent(pMono);
        pMono->m_vpEntries.AddParam(pEntry);
    }
    oLevel.AddGameObject(*pMono);
    qCMultiStateStoreGo* const pMulti = EngineSeedsTest<qCMultiStateStoreGo>();
    pMulti->SetGoName("Multi"_qs);
    oLevel.AddGameObject(*pMulti);
    struct
    {
        char const* m_szName;
        unsigned int m_uTargets;
        unsigned int m_uStates;
        // Slots of each state, set apart from the number of targets: "More" has 1 target but 3
        // states of 4 slots, "Fewer" has 3 targets but 2 states of 1 slot, and "None" has 2
        // targets and no state.
        unsigned int m_uSlots;
    } const aApplies[] = {{"More", 1, 3, 4}, {"Fewer", 3, 2, 1}, {"None", 2, 0, 0}};
    for (auto const& r : aApplies)
    {
        qCMultiStateApplyGo* const pApply = EngineSeedsTest<qCMultiStateApplyGo>();
        pApply->SetGoName(qCTStr<char>(r.m_szName));
        pApply->m_oStore.SetTargetName("scene:Multi"_qs);
        // Index 1 is the multi store and every other index the door, so "Fewer" gets Door, Multi,
        // Door, with one target listed twice. The cast gives both branches the common base type
        // that the conditional expression needs.
        for (unsigned int u = 0; u < r.m_uTargets; ++u)
            pApply->AddTarget(u == 1 ? static_cast<qCGameObject&>(*pMulti) : *pDoor);
        for (unsigned int u = 0; u < r.m_uStates; ++u)
        {
            qCStateApplyState* const pState = EngineSeedsTest<qCStateApplyState>();
            pState->m_pOwner = pApply;
            // The slots are null, so the states have a length but no stored content.
            for (unsigned int v = 0; v < r.m_uSlots; ++v)
                pState->m_oState.m_vpGoStates.AddParam(nullptr);
            pApply->m_vpStates.AddParam(pState);
        }
        oLevel.AddGameObject(*pApply);
    }
    std::string const sText = EngineSeedsLevelFile(&oLevel, nullptr, nullptr, false);
    Write(a_sFolder, "stores.ot", sText);
    Write(a_sFolder, "stores.ob", EngineSeedsLevelFile(&oLevel, nullptr, nullptr, true));
    // The 4 asks for the level alone, which is the one part the file was written with.
    EngineSeedsCheckLevel("stores", sText, 4);
    // Minor 0 has no restriction yet, so its line goes along with the version tag.
    Write(a_sFolder, "stores-mono-minor-0.ot",
          Replace(Replace(sText, "qCMonoStateStoreGo[112478780](1.1)", "qCMonoStateStoreGo[112478780](1.0)"),
                  "s|RestrictToLevel=L1\n", ""));
    // Read back and saved again, without synchronizing.
    qCGameLevel oRead;
    qCGameLevelIdentifier oId;
    qCGameLevelLinks oLinks;
    // The objects saved here came from a file, not from the code above, so this seed also shows
    // what loading leaves in a store before anything runs.
    if (LoadLevelFileBytes(reinterpret_cast<uint8_t const*>(sText.data()), sText.size(), 4, oRead, oId, oLinks))
        Write(a_sFolder, "stores-resaved.ob", EngineSeedsLevelFile(&oRead, nullptr, nullptr, true));
    else
        std::fprintf(stderr, "seed stores does not read back\n");

    qCGameSave oSave;
    qCMultiStateSaveEntry* const pMultiEntry = EngineSeedsTest<qCMultiStateSaveEntry>();
    pMultiEntry->m_oStore.SetTargetName("scene:Multi"_qs);
    // Picks a state by index and records it; nothing here needs the level, as the store is known
    // by its name alone.
    pMultiEntry->m_uSavedState = 1;
    pMultiEntry->SetParent(&oSave.m_oStateSave);
    oSave.m_oStateSave.m_vpMultiEntries.AddParam(pMultiEntry);
    qCMonoStateSaveEntry* const pMonoEntry = EngineSeedsTest<qCMonoStateSaveEntry>();
    pMonoEntry->m_oStore.SetTargetName("scene:Mono"_qs);
    pMonoEntry->SetParent(&oSave.m_oStateSave);
    // Two items for a store with three entries: L2:Door has no record in the save.
    for (char const* sz : {"L1:Door", "scene:Door"})
    {
        qCMonoStateSaveEntryItem* const pItem = EngineSeedsTest<qCMonoStateSaveEntryItem>();
        pItem->m_oTarget.SetTargetName(qCTStr<char>(sz));
        pItem->SetParent(pMonoEntry);
        pMonoEntry->m_vpItems.AddParam(pItem);
    }
    oSave.m_oStateSave.m_vpMonoEntries.AddParam(pMonoEntry);
    std::string const sSave = SaveText(oSave);
    Write(a_sFolder, "save-states.ot", sSave);
    Write(a_sFolder, "save-states.ob", SaveBinary(oSave));
    // Read back from text, and the mono entry has to be there too. The multi entry is not counted.
    qCGameSave oCheck;
    if (!LoadGameSaveBytes(reinterpret_cast<uint8_t const*>(sSave.data()), sSave.size(), oCheck)
        || oCheck.m_oStateSave.m_vpMonoEntries.GetLength() != 1)
        std::fprintf(stderr, "seed save-states does not read back\n");
    // The world calls in a signal.
    qCEngineDataGo oCalls;
    oCalls.SetGoName("Door"_qs);
    qCBasicTeleportCall& roTeleport = EngineSeedsCall<qCBasicTeleportCall>(oCalls.m_oSignal);
    // "Door" is the object's own name and "Other" the name ResolveGo answers with the object of
    // the other class, so both ends of the teleport can be found.
    roTeleport.m_pObject.SetTargetName("Door"_qs);
    roTeleport.m_pDestination.SetTargetName("Other"_qs);
    roTeleport.m_bApplyRotation = false;
    // Two calls of the same class, the first without a level reference and the second with one.
    EngineSeedsCall<qCSetMasterLevelGameCall>(oCalls.m_oSignal);
    EngineSeedsCall<qCSetMasterLevelGameCall>(oCalls.m_oSignal).SetLevelRef(
        qCTResourceRef<qCGameStream>("Levels"_qs, "Forest.level.ot"_qs));
    qCMultiStateCall& roProgress = EngineSeedsCall<qCMultiStateCall>(oCalls.m_oSignal);
    // The name leads to the object itself, which is a qCEngineDataGo and not a state store, so the
    // stored target type and the object found do not agree.
    roProgress.m_oStore.SetTargetName("Door"_qs);
    roProgress.m_uStateIndex = 1;
    roProgress.m_bApplyNow = true;
    std::string const sCalls = SaveText(oCalls);
    Write(a_sFolder, "world-calls.ot", sCalls);
    Write(a_sFolder, "world-calls.ob", SaveBinary(oCalls));
    EngineSeedsCheck("world-calls", sCalls);
    // A multi entry where a record should be: refused by the owned-pointer reader.
    Write(a_sFolder, "save-states-wrong-entry.ot",
          Replace(sSave, "qCMonoStateSaveEntry[112484232]", "qCMultiStateSaveEntry[112055925]"));
}
} // namespace

// Each object saved as text and binary, checked to load back, with its
// binary form also cut after every 32-bit word.
template <class T>
void RuntimeSeedsWrite(std::string const& a_sFolder, std::string const& a_sName, T& a_roObject, bool a_bCuts)
{
    std::string const sText = SaveText(a_roObject), sBinary = SaveBinary(a_roObject);
    // Loaded into objects built by default, so T needs a default constructor, and whatever the
    // caller set must come from the bytes.
    T oText, oBinary;
    if (!LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(sText.data()), sText.size(), oText) ||
        !LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(sBinary.data()), sBinary.size(), oBinary))
    {
        std::fprintf(stderr, "runtime seed %s does not load back\n", a_sName.c_str());
        // Stricter than the other checks: the tool ends here, before either file of this object is
        // written, so only objects that are meant to load may be passed in.
        std::exit(1);
    }
    Write(a_sFolder, a_sName + ".ot", sText);
    Write(a_sFolder, a_sName + ".ob", sBinary);
    if (a_bCuts)
        for (size_t u = 4; u < sBinary.size(); u += 4)
            Write(a_sFolder, a_sName + "-cut" + std::to_string(u) + ".ob", sBinary.substr(0, u));
}

// Halo settings of every minor, advanced parameter sets of every format
// version and one past it, out-of-range and NaN angles and sizes.
void WriteLensFlareSeeds(std::string const& a_sFolder)
{
    qCHaloLensFlareSettings oHalo;
    // A reference that gives just the material class and no resource, so the load check in
    // RuntimeSeedsWrite does not depend on a material file.
    oHalo.m_rrMaterial = qCResourceRef(qCTRegisterClass<qCMaterial>::MetaClass());
    // The size 2 is the mark for the NaN seed below, which looks for the line "f|=2".
    oHalo.m_fSize = 2.0f;
    RuntimeSeedsWrite(a_sFolder, "lens-halo", oHalo, true);
    std::string const sHalo = SaveText(oHalo);
    // The tag alone changes, as in the input display seeds: the reader of an older minor gets the
    // text of 1.3.
    for (char const* szMinor : {"0", "1", "2"})
        Write(a_sFolder, std::string("lens-halo-1.") + szMinor + ".ot",
              Replace(sHalo, "qCHaloLensFlareSettings[132508267](1.3)",
                      std::string("qCHaloLensFlareSettings[132508267](1.") + szMinor + ")"));
    Write(a_sFolder, "lens-halo-nan.ot", Replace(sHalo, "f|=2\n", "f|=nan\n"));
    qCHaloLensFlareSettings oDefault;       // the sample lens material, not there to load
    // Written directly and not through RuntimeSeedsWrite, which would stop the tool if the load
    // were refused.
    Write(a_sFolder, "lens-halo-default-material.ot", SaveText(oDefault));
    qCAdvancedLensFlareSettings oAdvanced;
    oAdvanced.m_oParam.m_rrMaterial = qCResourceRef(qCTRegisterClass<qCMaterial>::MetaClass());
    // Angle 1.5 and half height 0.25 are found again below by their lines, so neither may equal
    // another field of the set.
    oAdvanced.m_oParam.m_fEmissionAngleMax = 1.5f;
    oAdvanced.m_oParam.m_fScreenHalfHeight = 0.25f;
    RuntimeSeedsWrite(a_sFolder, "lens-advanced", oAdvanced, true);
    std::string const sAdvanced = SaveText(oAdvanced);
    // The format version is a number inside the data, apart from the class tag. 5 is the current
    // one, 6 is one past it, and 4294967295 is the largest 32-bit value, where adding 1 gives 0.
    for (char const* szVersion : {"0", "1", "2", "3", "4", "6", "4294967295"})
        Write(a_sFolder, std::string("lens-advanced-v") + szVersion + ".ot",
              Replace(sAdvanced, "u|=5\n", std::string("u|=") + szVersion + "\n"));
    Write(a_sFolder, "lens-advanced-angle-0.ot", Replace(sAdvanced, "f|=1.5\n", "f|=0\n"));
    Write(a_sFolder, "lens-advanced-angle-nan.ot", Replace(sAdvanced, "f|=1.5\n", "f|=nan\n"));
    Write(a_sFolder, "lens-advanced-height-huge.ot", Replace(sAdvanced, "f|=0.25\n", "f|=1e+30\n"));
    // A material reference the program has never heard of.
    qCAdvancedLensFlareSettings oMissing;
    oMissing.m_oParam.m_rrMaterial = qCTResourceRef<qCMaterial>("samples"_qs, "NoSuchLens.mat.ot"_qs);
    Write(a_sFolder, "lens-advanced-missing-material.ot", SaveText(oMissing));
}

// Particle effect settings at each minor version, and one whose emitter list
// holds a setting of another kind (must not load).
void WriteParticleEffectSeeds(std::string const& a_sFolder)
{
    qC3dParticleEffectSetting oEffect;
    oEffect.m_bPreWarm = true;
    oEffect.m_uSeed = 7;
    RuntimeSeedsWrite(a_sFolder, "particle-effect", oEffect, true);
    std::string const sEffect = SaveText(oEffect);
    // The current version is 1.4 and already written above; these four change the tag and keep
    // every field.
    for (char const* szMinor : {"0", "1", "2", "3"})
        Write(a_sFolder, std::string("particle-effect-1.") + szMinor + ".ot",
              Replace(sEffect, "qC3dParticleEffectSetting[81621757](1.4)",
                      std::string("qC3dParticleEffectSetting[81621757](1.") + szMinor + ")"));
    qC3dParticleEffectSetting oForeign;
    // The list takes a lens flare setting when filled in memory, so the saved file is well formed
    // and wrong only in the kind of its entry.
    oForeign.m_oEmitSettings.AddSetting(
        *qCTRegisterClass<qCHaloLensFlareSettings>::MetaClass()->CreateObjectPtrT<qCHaloLensFlareSettings>());
    Write(a_sFolder, "particle-effect-foreign-emitter.ot", SaveText(oForeign));
    Write(a_sFolder, "particle-effect-foreign-emitter.ob", SaveBinary(oForeign));
}

template <class T>
T& ParticleSeedNew()
{
    return *qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
}

// Effects holding one emitter of each kind and billboard renderers: every
// kind's minor versions, the renderer's former class name and minor 0, and
// NaN and infinite rates, lives, sizes and durations.
void WriteParticleKindSeeds(std::string const& a_sFolder)
{
    qC3dParticleEffectSetting oEffect;
    qC3dParticleEmitterPointSettings& rPoint = ParticleSeedNew<qC3dParticleEmitterPointSettings>();
    // The numbers of this emitter are the marks for the seeds further down: rate 30, burst 3,
    // duration 0.5, life up to 0.75 and size up to 0.375. The other emitters use the rates 20, 40
    // and 50 to keep clear of them.
    rPoint.m_fEmissionRate = 30.0f;
    rPoint.m_uEmissionBurst = 3;
    rPoint.m_uEmissionBurstBias = 2;
    rPoint.m_fEmissionDuration = 0.5f;
    rPoint.m_oLife = qCFloatInterval{0.25f, 0.75f};
    rPoint.m_oSize = qCFloatInterval{0.125f, 0.375f};
    rPoint.m_fRandomRadius = 0.25f;
    rPoint.m_bInterpolateBetweenFrames = true;
    oEffect.m_oEmitSettings.AddSetting(rPoint);
    qC3dParticleEmitterBoxSettings& rBox = ParticleSeedNew<qC3dParticleEmitterBoxSettings>();
    rBox.m_fEmissionRate = 20.0f;
    oEffect.m_oEmitSettings.AddSetting(rBox);
    qC3dParticleEmitterCylinderSettings& rCylinder = ParticleSeedNew<qC3dParticleEmitterCylinderSettings>();
    rCylinder.m_fEmissionRate = 40.0f;
    rCylinder.m_vSpeed = qCVec3(1, 2, 3);
    rCylinder.m_bCorrolarPosition = true;
    oEffect.m_oEmitSettings.AddSetting(rCylinder);
    qC3dParticleEmitterSphereSettings& rSphere = ParticleSeedNew<qC3dParticleEmitterSphereSettings>();
    rSphere.m_fEmissionRate = 50.0f;
    // A radius of 0 with emission from the inside, not from the surface: every particle has the
    // centre as its one possible place.
    rSphere.m_fRadius = 0.0f;
    rSphere.m_bOnSurface = false;
    oEffect.m_oEmitSettings.AddSetting(rSphere);
    qI3dBillboardParticleRendererSettings& rBillboard = ParticleSeedNew<qI3dBillboardParticleRendererSettings>();
    // The path is stored as a reference; other than in the lens flare seeds, a named material is
    // wanted here.
    rBillboard.m_rrMaterial = qCTResourceRef<qCMaterial>("samples"_qs, "Materials/default_particle.mat.ot"_qs);
    oEffect.m_oRenderSettings.AddSetting(rBillboard);
    RuntimeSeedsWrite(a_sFolder, "particle-kinds", oEffect, true);
    std::string const s = SaveText(oEffect);
    struct qSVersion
    {
        char const* m_szName;
        char const* m_szCurrent;
        std::vector<char const*> m_vOlder;
    };
    // Each row names a class as its current tag is saved, and the older minors to put in its
    // place. The emitter row is the shared base part, so its tag occurs once for each emitter in
    // the effect.
    qSVersion const aVersions[] = {
        {"emitter", "qI3dParticleEmitterSetting[79480026](1.10)", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
        {"point", "qC3dParticleEmitterPointSettings[79481082](1.4)", {"0", "1", "2", "3"}},
        {"sphere", "qC3dParticleEmitterSphereSettings[79622928](1.1)", {"0"}},
        {"billboard", "qI3dBillboardParticleRendererSettings[79647733](1.1)", {"0"}},
    };
    for (qSVersion const& r : aVersions)
    {
        std::string const sCurrent = r.m_szCurrent;
        // Cuts behind the last dot, so "(1.10)" becomes "(1." and minor 9 then gives "(1.9)".
        // Searching from the end also works for a minor of two digits.
        std::string const sStem = sCurrent.substr(0, sCurrent.rfind('.') + 1);
        for (char const* szMinor : r.m_vOlder)
            Write(a_sFolder, std::string("particle-") + r.m_szName + "-1." + szMinor + ".ot",
                  Replace(s, sCurrent, sStem + szMinor + ")"));
    }
    Write(a_sFolder, "particle-billboard-former-name.ot",
          Replace(s, "qI3dBillboardParticleRendererSettings[79647733](1.1)", "qI3dParticleRendererBillboardSettings[79647733](1.1)"));
    // Five values for four fields, 20 files. 1e+30 and -1 are ordinary floats, so a test for
    // finite numbers lets them through.
    for (char const* szValue : {"nan", "inf", "-inf", "1e+30", "-1"})
    {
        std::string const sValue = std::string("f|=") + szValue + "\n";
        Write(a_sFolder, std::string("particle-rate-") + szValue + ".ot", Replace(s, "f|=30\n", sValue));
        // 0.75 is the second value of the life interval and 0.375 that of the size interval, so
        // with -1 the life runs from 0.25 to -1, an interval turned round.
        Write(a_sFolder, std::string("particle-life-") + szValue + ".ot", Replace(s, "f|=0.75\n", sValue));
        Write(a_sFolder, std::string("particle-duration-") + szValue + ".ot", Replace(s, "f|=0.5\n", sValue));
        Write(a_sFolder, std::string("particle-size-") + szValue + ".ot", Replace(s, "f|=0.375\n", sValue));
    }
    // 4000000000 still fits an unsigned 32-bit number, whose largest is 4294967295, but not a
    // signed one.
    Write(a_sFolder, "particle-burst-huge.ot", Replace(s, "u|=3\n", "u|=4000000000\n"));
}

// Mesh, light and sub-effect renderers: the mesh settings at each minor, with
// flag counts 0, 5 and 0xFFFFFFFF and the former class name; the light
// settings at minors 0 and 1; sub-effects nested 1 to 5 deep; NaN and
// infinite sizes and axes.
void WriteParticleRendererKindSeeds(std::string const& a_sFolder)
{
    qC3dParticleEffectSetting oEffect;
    qI3dMeshParticleRendererSettings& rMesh = ParticleSeedNew<qI3dMeshParticleRendererSettings>();
    rMesh.m_rrGeometry = qCTResourceRef<qCGeometry>("KModels"_qs, "Decor/Sample_Cube.fbx"_qs);
    rMesh.m_bOrientWithSpeed = true;
    rMesh.m_vRotationAxis = qCVec3(0.0f, 0.25f, 1.0f);
    rMesh.m_oColorId.SetName("u_tint"_qs);
    rMesh.m_oLifeId.SetName("u_life"_qs);
    // Two of the four flags are set and two stay as constructed. They are saved as 1 for True, 0
    // for False and 2 for each flag not set, after the count 4, which is the run of lines sFlags
    // looks for.
    rMesh.m_aShaderUserFlag[0] = qCTriBool::True;
    rMesh.m_aShaderUserFlag[1] = qCTriBool::False;
    oEffect.m_oRenderSettings.AddSetting(rMesh);
    qC3dLightParticleRendererSettings& rLight = ParticleSeedNew<qC3dLightParticleRendererSettings>();
    // Radius 2.5, inner ratio 0.125 and count 3 are looked up by their lines below, as is the 0.25
    // in the mesh's rotation axis.
    rLight.m_fRadiusFactor = 2.5f;
    rLight.m_fInnerRadiusRatio = 0.125f;
    rLight.m_iMaxLightCount = 3;
    rLight.m_bDeferred = false;
    oEffect.m_oRenderSettings.AddSetting(rLight);
    RuntimeSeedsWrite(a_sFolder, "particle-renderers", oEffect, true);
    std::string const s = SaveText(oEffect);
    std::string const sMesh = "qI3dMeshParticleRendererSettings[79652064](1.4)";
    for (char const* szMinor : {"0", "1", "2", "3"})
        Write(a_sFolder, std::string("particle-mesh-1.") + szMinor + ".ot",
              Replace(s, sMesh, std::string("qI3dMeshParticleRendererSettings[79652064](1.") + szMinor + ")"));
    Write(a_sFolder, "particle-mesh-former-name.ot",
          Replace(s, sMesh, "qI3dParticleRendererMeshSettings[79652064](1.4)"));
    std::string const sFlags = "u|=4\nu|=1\nu|=0\nu|=2\nu|=2\n";
    // In the text seeds the flags follow the count: none for 0 and five for 5. The huge count has
    // one flag behind it, so the reader runs out of flags long before the count is reached.
    Write(a_sFolder, "particle-mesh-flags-0.ot", Replace(s, sFlags, "u|=0\n"));
    Write(a_sFolder, "particle-mesh-flags-5.ot", Replace(s, sFlags, "u|=5\nu|=1\nu|=0\nu|=2\nu|=2\nu|=1\n"));
    Write(a_sFolder, "particle-mesh-flags-huge.ot", Replace(s, sFlags, "u|=4294967295\nu|=1\n"));
    std::string const sBinary = SaveBinary(oEffect);
    // The binary count sits before the four flags 1, 0, 2, 2.
    std::string const sWords = Word(4) + Word(1) + Word(0) + Word(2) + Word(2);
    // If the run of words is not found, no file is written and nothing is reported.
    for (unsigned int uCount : {0u, 5u, 0xFFFFFFFFu})
        if (size_t const u = sBinary.find(sWords); u != std::string::npos)
        {
            std::string sCount = sBinary;
            // Only the count changes and the file keeps its size. With 0 the four flags are left
            // over for the fields that follow, and with 5 the word behind the flags is taken for a
            // flag.
            sCount.replace(u, 4, Word(uCount));
            Write(a_sFolder, "particle-mesh-flags-" + std::to_string(uCount) + ".ob", sCount);
        }
    std::string const sLight = "qC3dLightParticleRendererSettings[114431041](1.2)";
    for (char const* szMinor : {"0", "1"})
        Write(a_sFolder, std::string("particle-light-1.") + szMinor + ".ot",
              Replace(s, sLight, std::string("qC3dLightParticleRendererSettings[114431041](1.") + szMinor + ")"));
    for (char const* szValue : {"nan", "inf", "-inf"})
    {
        std::string const sValue = std::string("f|=") + szValue + "\n";
        Write(a_sFolder, std::string("particle-light-radius-") + szValue + ".ot", Replace(s, "f|=2.5\n", sValue));
        Write(a_sFolder, std::string("particle-light-inner-") + szValue + ".ot", Replace(s, "f|=0.125\n", sValue));
        Write(a_sFolder, std::string("particle-mesh-axis-") + szValue + ".ot", Replace(s, "f|=0.25\n", sValue));
    }
    Write(a_sFolder, "particle-light-count-negative.ot", Replace(s, "i|=3\n", "i|=-5\n"));
    // Sub-effects, each inside the previous one's effect; past three deep the load fails.
    for (unsigned int uDepth = 1; uDepth <= 5; ++uDepth)
    {
        qC3dParticleEffectSetting oNested;
        // p points at the innermost sub-effect throughout. It is filled after being added to the
        // list, which counts on the list holding this very object and not a copy.
        qC3dSubParticleRendererSettings* p = &ParticleSeedNew<qC3dSubParticleRendererSettings>();
        oNested.m_oRenderSettings.AddSetting(*p);
        p->m_bForceAttachToWorld = true;
        // The first sub-effect exists already, so the loop adds uDepth - 1 more: for depth 3 it
        // runs with u = 1 and 2.
        for (unsigned int u = 1; u < uDepth; ++u)
        {
            qC3dSubParticleRendererSettings* const pInner = &ParticleSeedNew<qC3dSubParticleRendererSettings>();
            p->m_oParticleSetting.m_oRenderSettings.AddSetting(*pInner);
            p = pInner;
        }
        qC3dParticleEmitterPointSettings& rPoint = ParticleSeedNew<qC3dParticleEmitterPointSettings>();
        rPoint.m_oSize = qCFloatInterval{0.125f, 0.375f};
        // After the loop p is the deepest one, so the only emitter sits at the bottom and the
        // effects above it have none.
        p->m_oParticleSetting.m_oEmitSettings.AddSetting(rPoint);
        std::string const sName = "particle-sub-depth" + std::to_string(uDepth);
        std::string const sText = SaveText(oNested);
        // Written without RuntimeSeedsWrite, since depths 4 and 5 are meant to fail and would end
        // the tool there.
        Write(a_sFolder, sName + ".ot", sText);
        Write(a_sFolder, sName + ".ob", SaveBinary(oNested));
        // The older minor and the odd sizes are made from the single level alone, which does load.
        if (uDepth == 1)
        {
            Write(a_sFolder, "particle-sub-1.0.ot",
                  Replace(sText, "qC3dSubParticleRendererSettings[114442595](1.1)",
                          "qC3dSubParticleRendererSettings[114442595](1.0)"));
            for (char const* szValue : {"nan", "inf", "-inf"})
                Write(a_sFolder, std::string("particle-sub-size-") + szValue + ".ot",
                      Replace(sText, "f|=0.375\n", std::string("f|=") + szValue + "\n"));
        }
    }
}

// An effect with one emitter and every effector setting (distinct values to
// aim at): each kind at each minor (the force field's minor 0 with the ramp
// it dropped), NaN and infinite forces, times and sizes, an emitter setting
// where an effector setting belongs, and each setting on its own.
void WriteParticleEffectorSeeds(std::string const& a_sFolder)
{
    qC3dParticleEffectSetting oEffect;
    qC3dParticleEmitterPointSettings& rPoint = ParticleSeedNew<qC3dParticleEmitterPointSettings>();
    rPoint.m_fEmissionRate = 12.0f;
    rPoint.m_oLife = qCFloatInterval{0.5f, 1.0f};
    oEffect.m_oEmitSettings.AddSetting(rPoint);
    // Every effector goes into this list in a fixed order. Settings made inline keep their
    // defaults; those with a name get a value that a later pattern looks for.
    qCParticleModifiersSettings& rList = oEffect.m_oEffectorSettings;
    qC3dParticleEffectorGravityPointSettings& rGravity = ParticleSeedNew<qC3dParticleEffectorGravityPointSettings>();
    // The marks 6.25, 9.5, 0.3125, 0.625, 2.75, 1.25 and 1.875 differ from one another and are
    // exact in binary, so each is saved as it is written here; 0.3125 is 5/16.
    rGravity.m_fForce = 6.25f;
    rList.AddSetting(rGravity);
    qC3dParticleEffectorForceFieldSettings& rField = ParticleSeedNew<qC3dParticleEffectorForceFieldSettings>();
    rField.m_v3Force = qCVec3(0.0f, -9.5f, 0.0f);
    rField.m_bLocal = true;
    rList.AddSetting(rField);
    qC3dParticleEffectorRandomForceSettings& rRandom = ParticleSeedNew<qC3dParticleEffectorRandomForceSettings>();
    rRandom.m_fAverageTime = 0.3125f;
    rRandom.m_v3Force = qCVec3(1.0f, 2.0f, 3.0f);
    rRandom.m_fRotationSpeed = 1.5f;
    rRandom.m_fRotationSpeedBias = 0.5f;
    rList.AddSetting(rRandom);
    rList.AddSetting(ParticleSeedNew<qC3dParticleEffectorForcePositionSettings>());
    rList.AddSetting(ParticleSeedNew<qC3dParticleEffectorForceSpeedNormSettings>());
    qC3dParticleEffectorDampingSettings& rDamping = ParticleSeedNew<qC3dParticleEffectorDampingSettings>();
    rDamping.m_fForce = 0.625f;
    rDamping.m_bApplyY = false;
    rList.AddSetting(rDamping);
    rList.AddSetting(ParticleSeedNew<qC3dParticleEffectorMoveToOriginSettings>());
    rList.AddSetting(ParticleSeedNew<qC3dParticleEffectorApplyParentSpeedSettings>());
    rList.AddSetting(ParticleSeedNew<qC3dParticleEffectorCollisionPlaneSettings>());
    qC3dParticleEffectorConstraintZoneSettings& rZone = ParticleSeedNew<qC3dParticleEffectorConstraintZoneSettings>();
    rZone.m_oExtent.SetBox(qCVec3(2.0f, 3.0f, 4.0f));
    rList.AddSetting(rZone);
    rList.AddSetting(ParticleSeedNew<qC3dParticleEffectorColorConstantSettings>());
    rList.AddSetting(ParticleSeedNew<qC3dParticleEffectorColorRampSettings>());
    rList.AddSetting(ParticleSeedNew<qC3dParticleEffectorAlphaRampSettings>());
    rList.AddSetting(ParticleSeedNew<qC3dParticleEffectorSubImageIndexSettings>());
    qC3dParticleEffectorSizeConstantSettings& rSize = ParticleSeedNew<qC3dParticleEffectorSizeConstantSettings>();
    rSize.m_fSize = 2.75f;
    rList.AddSetting(rSize);
    qC3dParticleEffectorSizeRampSettings& rSizeRamp = ParticleSeedNew<qC3dParticleEffectorSizeRampSettings>();
    rSizeRamp.m_fAspectRatio = 1.25f;
    rList.AddSetting(rSizeRamp);
    rList.AddSetting(ParticleSeedNew<qC3dParticleEffectorFadeWithLifeSettings>());
    rList.AddSetting(ParticleSeedNew<qC3dParticleEffectorApplyParentColorSettings>());
    rList.AddSetting(ParticleSeedNew<qC3dParticleEffectorFadeNearCamSettings>());
    rList.AddSetting(ParticleSeedNew<qC3dParticleEffectorOrientWithSpeedSettings>());
    qC3dParticleEffectorForceOrientSettings& rOrient = ParticleSeedNew<qC3dParticleEffectorForceOrientSettings>();
    rOrient.m_bLocalOnInit = true;
    rList.AddSetting(rOrient);
    qC3dParticleEffectorRandomOrientSettings& rTurn = ParticleSeedNew<qC3dParticleEffectorRandomOrientSettings>();
    rTurn.m_v3AngleMax = qCVec3(1.0f, 2.0f, 3.0f);
    rList.AddSetting(rTurn);
    qC3dParticleEffectorSelfRotateSettings& rSpin = ParticleSeedNew<qC3dParticleEffectorSelfRotateSettings>();
    rSpin.m_fSpeed = 1.875f;
    rList.AddSetting(rSpin);
    // No cuts here: with over twenty settings, one file for every word would swamp the folder.
    RuntimeSeedsWrite(a_sFolder, "particle-effectors", oEffect, false);
    std::string const s = SaveText(oEffect);
    // Cut after every word: a small list, so that the cuts stay few.
    qC3dParticleEffectSetting oSmall;
    qC3dParticleEffectorRandomForceSettings& rSmallRandom = ParticleSeedNew<qC3dParticleEffectorRandomForceSettings>();
    // An average time of 0 in a seed that still has to load, or RuntimeSeedsWrite ends the tool.
    rSmallRandom.m_fAverageTime = 0.0f;
    oSmall.m_oEffectorSettings.AddSetting(rSmallRandom);
    oSmall.m_oEffectorSettings.AddSetting(ParticleSeedNew<qC3dParticleEffectorSizeRampSettings>());
    RuntimeSeedsWrite(a_sFolder, "particle-effectors-small", oSmall, true);
    // Each kind of version 1.1 at minor 0: its later fields are then read as
    // the next setting's, which the reader must survive; the force field's
    // proper minor 0 carries a float ramp in place of its switch.
    for (char const* szClass :
         {"qC3dParticleEffectorApplyParentSpeedSettings[114445298]", "qC3dParticleEffectorDampingSettings[116200116]",
          "qC3dParticleEffectorForceFieldSettings[79442187]", "qC3dParticleEffectorForceOrientSettings[136803776]",
          "qC3dParticleEffectorForcePositionSettings[216731616]", "qC3dParticleEffectorRandomForceSettings[143407326]",
          "qC3dParticleEffectorSizeRampSettings[79641475]"})
    {
        std::string const sClass = szClass;
        // Takes the part between the common prefix, 20 characters, and "Settings[": for the
        // damping class that ends at 27, so 7 characters, "Damping", are left for the file name.
        std::string const sName = sClass.substr(std::string("qC3dParticleEffector").size(),
                                                sClass.find("Settings[") - std::string("qC3dParticleEffector").size());
        Write(a_sFolder, "particle-effector-" + sName + "-1.0.ot", Replace(s, sClass + "(1.1)", sClass + "(1.0)"));
    }
    // An effect with the force field alone, so the inserted ramp cannot be mixed up with lines of
    // another setting.
    qC3dParticleEffectSetting oField;
    qC3dParticleEffectorForceFieldSettings& rOld = ParticleSeedNew<qC3dParticleEffectorForceFieldSettings>();
    rOld.m_v3Force = qCVec3(0.0f, -9.5f, 0.0f);
    rOld.m_bLocal = true;
    oField.m_oEffectorSettings.AddSetting(rOld);
    std::string const sField = SaveText(oField);
    std::string const sRamp = "u|=0\nf|=0\nf|=1\n// typeof(_qCVector)\nu|Vector.Length=2\nf|=0\nf|=1\nf|=1\nf|=1\n";
    // The pattern is the force's y and z followed by the switch, -9.5, 0 and 1. The two numbers
    // are put back and the switch gives way to the ramp, so m_bLocal has to be true above for the
    // line to be found.
    std::string const sFieldOld = Replace(Replace(sField, "qC3dParticleEffectorForceFieldSettings[79442187](1.1)",
                                                  "qC3dParticleEffectorForceFieldSettings[79442187](1.0)"),
                                          "f|=-9.5\nf|=0\nb|=1\n", "f|=-9.5\nf|=0\n" + sRamp);
    Write(a_sFolder, "particle-effector-ForceField-1.0-ramp.ot", sFieldOld);
    qC3dParticleEffectSetting oCheck;
    // Counting the effectors catches a load that answers true but drops the force field.
    if (!LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(sFieldOld.data()), sFieldOld.size(), oCheck) ||
        oCheck.m_oEffectorSettings.GetCount() != 1)
        std::fprintf(stderr, "seed particle-effector-ForceField-1.0-ramp does not load\n");
    // Forces, times and sizes out of the finite.
    for (char const* szValue : {"nan", "inf", "-inf", "0", "-1", "1e+30"})
    {
        // Starts at the equals sign, without the type letter, and the patterns below do the same.
        // Six values for seven fields give 42 files.
        std::string const sValue = std::string("=") + szValue + "\n";
        std::string const sSuffix = std::string("-") + szValue + ".ot";
        Write(a_sFolder, "particle-effector-gravity" + sSuffix, Replace(s, "=6.25\n", sValue));
        Write(a_sFolder, "particle-effector-field" + sSuffix, Replace(s, "=-9.5\n", sValue));
        Write(a_sFolder, "particle-effector-average-time" + sSuffix, Replace(s, "=0.3125\n", sValue));
        Write(a_sFolder, "particle-effector-damping" + sSuffix, Replace(s, "=0.625\n", sValue));
        Write(a_sFolder, "particle-effector-size" + sSuffix, Replace(s, "=2.75\n", sValue));
        Write(a_sFolder, "particle-effector-aspect" + sSuffix, Replace(s, "=1.25\n", sValue));
        Write(a_sFolder, "particle-effector-spin" + sSuffix, Replace(s, "=1.875\n", sValue));
    }
    // An emitter setting in the effector list: the group's load fails.
    qC3dParticleEffectSetting oForeign;
    // A box emitter is a valid setting as such and saves without trouble; it is the list it sits
    // in that makes the file wrong.
    oForeign.m_oEffectorSettings.AddSetting(ParticleSeedNew<qC3dParticleEmitterBoxSettings>());
    Write(a_sFolder, "particle-effector-foreign.ot", SaveText(oForeign));
    Write(a_sFolder, "particle-effector-foreign.ob", SaveBinary(oForeign));
}

// An effect with a trail renderer: its minors 0 and 1, NaN and infinite
// lengths, persistences, size factors and fronts.
void WriteTrailRendererSeeds(std::string const& a_sFolder)
{
    qC3dParticleEffectSetting oEffect;
    oEffect.m_oEmitSettings.AddSetting(ParticleSeedNew<qC3dParticleEmitterPointSettings>());
    qC3dTrailParticleRendererSettings& rTrail = ParticleSeedNew<qC3dTrailParticleRendererSettings>();
    rTrail.m_rrMaterial = qCTResourceRef<qCMaterial>("samples"_qs, "Materials/default_particle.mat.ot"_qs);
    // Length 2.5, front 3, persistence 1.5 and size factor 0.75 are the marks for the patterns
    // below; the emitter is left at its defaults.
    rTrail.m_fSegmentLengthMax = 2.5f;
    rTrail.m_v3TrailFront = qCVec3(0, 0, 3);
    rTrail.m_fPersistence = 1.5f;
    rTrail.m_fSizeFactor = 0.75f;
    oEffect.m_oRenderSettings.AddSetting(rTrail);
    RuntimeSeedsWrite(a_sFolder, "particle-trail", oEffect, true);
    std::string const s = SaveText(oEffect);
    // Minor 0 loses the size factor line, so this text has the fields that go with its tag; the
    // current minor 1 is the particle-trail seed itself.
    Write(a_sFolder, "particle-trail-1.0.ot",
          Replace(Replace(s, "qC3dTrailParticleRendererSettings[133007409](1.1)", "qC3dTrailParticleRendererSettings[133007409](1.0)"),
                  "f|=0.75\n", ""));
    // Besides the values that are not finite, 0 and -1 cover a segment length and a persistence
    // without extent or below zero.
    for (char const* szValue : {"nan", "inf", "-inf", "0", "-1"})
    {
        std::string const sValue = std::string("f|=") + szValue + "\n";
        Write(a_sFolder, std::string("particle-trail-segment-") + szValue + ".ot", Replace(s, "f|=2.5\n", sValue));
        Write(a_sFolder, std::string("particle-trail-persistence-") + szValue + ".ot", Replace(s, "f|=1.5\n", sValue));
        Write(a_sFolder, std::string("particle-trail-size-") + szValue + ".ot", Replace(s, "f|=0.75\n", sValue));
        Write(a_sFolder, std::string("particle-trail-front-") + szValue + ".ot", Replace(s, "f|=3\n", sValue));
    }
}

void WriteRuntimeSeeds(std::string const& a_sFolder)
{
    // These writers share no state, so their order only decides how far the tool gets when
    // RuntimeSeedsWrite ends it.
    WriteParticleEffectorSeeds(a_sFolder);
    WriteLensFlareSeeds(a_sFolder);
    WriteParticleEffectSeeds(a_sFolder);
    WriteParticleKindSeeds(a_sFolder);
    WriteParticleRendererKindSeeds(a_sFolder);
    WriteTrailRendererSeeds(a_sFolder);
    qCEngineRuntimeFuzzGroup oGroup;
    // Two settings, so the saved vector has length 2 and the pointers &0 and &1 that the patterns
    // below rely on.
    for (int i : {3, -4})
    {
        qCEngineRuntimeFuzzSettings* const p =
            qCTRegisterClass<qCEngineRuntimeFuzzSettings>::MetaClass()->CreateObjectPtrT<qCEngineRuntimeFuzzSettings>();
        p->m_iValue = i;
        oGroup.AddSetting(*p);
    }
    RuntimeSeedsWrite(a_sFolder, "rs-group", oGroup, true);
    std::string const sGroup = SaveText(oGroup);
    std::string const sLength = "u|Vector.Length=2\n";
    // Puts a block in front of the real length: a number in the place of the length, then two
    // class records, each a name with two numbers. The true length line follows, so the entries
    // can still be read after the block.
    std::string const sBlock = Replace(sGroup, sLength,
                                       "u|Vector.Length=2864386321\ns|ClassName=qCTVector\nu|=1\nu|=2\n"
                                       "s|ClassName=qISerializable\nu|=1\nu|=2\n" + sLength);
    std::string sBlockFramed = sBlock;
    // The block form also needs an end line just before the last closing brace, hence the search
    // from the end.
    sBlockFramed.insert(sBlockFramed.rfind('}'), "u|End=0\n");
    Write(a_sFolder, "rs-group-block.ot", sBlockFramed);
    // Two damaged blocks: one names a class that does not exist, and the next leaves out the two
    // numbers of its second record, so the length line stands where a number is due.
    Write(a_sFolder, "rs-group-block-unknown.ot", Replace(sBlockFramed, "ClassName=qCTVector", "ClassName=qCNoSuchType"));
    Write(a_sFolder, "rs-group-block-short.ot",
          Replace(sBlockFramed, "s|ClassName=qISerializable\nu|=1\nu|=2\n", "s|ClassName=qISerializable\n"));
    // The file still holds two entries; only the length claims more, so a reader that makes room
    // for the claimed number first would ask for far too much memory.
    Write(a_sFolder, "rs-group-long.ot", Replace(sGroup, sLength, "u|Vector.Length=1000001\n"));
    Write(a_sFolder, "rs-group-huge.ot", Replace(sGroup, sLength, "u|Vector.Length=4294967295\n"));
    // Here length and content agree: both pointer lines go together with the length.
    Write(a_sFolder, "rs-group-empty.ot", Replace(Replace(Replace(sGroup, sLength, "u|Vector.Length=0\n"),
                                                          "Vector[0]=&0\n", ""), "Vector[1]=&1\n", ""));

    qCEngineRuntimeFuzzAchievements oAchievements;
    oAchievements.m_oAchievement.m_oState = qCTriBool(true);
    oAchievements.m_oAchievement.m_bCompletedLocally = true;
    oAchievements.m_oMgr.m_vsCompleted.AddParam("First");
    oAchievements.m_oMgr.m_vsCompleted.AddParam("Second");
    RuntimeSeedsWrite(a_sFolder, "achievements", oAchievements, true);
    // The pattern is version 2, state 1 and the flag for completed locally. Version 1 keeps the
    // state and has no flag, so its line is dropped; both values must be set to true above for the
    // lines to match.
    Write(a_sFolder, "achievements-v1.ot", Replace(SaveText(oAchievements), "u|=2\nu|=1\nb|=1\n", "u|=1\nu|=1\n"));

    qCAchievedBool oBool(qCAchievement("B"));
    oBool.m_bAchieved = true;
    RuntimeSeedsWrite(a_sFolder, "achieved-bool", oBool, false);
    qCAchievedUInt oUInt(qCAchievement("U"), 10);
    // A value partly on the way, 7 with 10 given to the constructor, and likewise 1.25 with 2.0
    // below.
    oUInt.m_uCurrent = 7;
    RuntimeSeedsWrite(a_sFolder, "achieved-uint", oUInt, false);
    qCAchievedFloat oFloat(qCAchievement("F"), 2.0f);
    oFloat.m_fCurrent = 1.25f;
    RuntimeSeedsWrite(a_sFolder, "achieved-float", oFloat, false);
    qCLiveStatUInt oStatUInt("Kills", 1);
    oStatUInt.m_uCurrent = 12;
    RuntimeSeedsWrite(a_sFolder, "livestat-uint", oStatUInt, false);
    qCLiveStatFloat oStatFloat("Time", 2);
    oStatFloat.m_fCurrent = 3.5f;
    RuntimeSeedsWrite(a_sFolder, "livestat-float", oStatFloat, false);

    qCEditorMemoTreeViewStatus oTree;
    oTree.m_oFirst.AddOrSet("Root", true);
    oTree.m_oSecond.AddOrSet("Other", false);
    RuntimeSeedsWrite(a_sFolder, "memo-tree", oTree, true);
    // An empty tree gives two short lists of length 0, a text that can be matched as a whole.
    // Minor 0 has one list in place of the two, with a number as its key, here 7.
    qCEditorMemoTreeViewStatus oEmptyTree;
    Write(a_sFolder, "memo-tree-minor0.ot",
          Replace(Replace(SaveText(oEmptyTree), "(1.1)", "(1.0)"), "=C2\n{\nu|=0\n}\n=C2\n{\nu|=0\n}\n",
                  "=C2\n{\nu|=1\nu|Key=7\nb|Value=1\n}\n"));
    qCEditorMemoCamera oCamera;
    for (unsigned int u = 0; u < 8; ++u)
        oCamera.m_avPlacements[u] = qCVec3(float(u), 1.0f, -float(u));
    RuntimeSeedsWrite(a_sFolder, "memo-camera", oCamera, true);
    std::string sCamera = Replace(SaveText(oCamera), "(1.1)", "(1.0)");
    // Finds the placement with u = 2, which begins after the six floats of placements 0 and 1.
    // Everything from there to the closing brace is erased, so minor 0 is left with two
    // placements.
    size_t const uSixth = sCamera.find("f|=2\nf|=1\nf|=-2\n");
    if (uSixth != std::string::npos)
        sCamera.erase(uSixth, sCamera.rfind('}') - uSixth);
    Write(a_sFolder, "memo-camera-minor0.ot", sCamera);
}

int main(int a_iArgc, char** a_aszArgv)
{
    if (a_iArgc != 2)
    {
        std::fprintf(stderr, "usage: qEngineData_seeds <corpus folder>\n");
        return 2;
    }
    // The init functions set up the meta-classes through which nearly every object here is made;
    // the fuzz target starts with the same two calls.
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true);
    std::string const sFolder = a_aszArgv[1];
    // The strictest writer goes first: if one of its objects does not load back, the tool ends
    // with 1 and the other groups are not written.
    WriteRuntimeSeeds(sFolder);
    WritePhysicsSeeds(sFolder);
    // One row for each base object: its seed name, its own name, the name of its sync parent
    // (empty for none) and whether it has a heap component. "Door" as the parent of Door resolves
    // to the object itself, and "Other" to an object of another class.
    struct
    {
        char const* m_szName;
        char const* m_szObject;
        char const* m_szSync;
        bool m_bHeap;
    } const aCases[] = {
        {"plain", "Door", "", false},
        {"heap-sync", "Door", "scene:Frame", true},
        {"sync-self", "Door", "Door", true},
        {"sync-other-kind", "Door", "Other", false},
    };
    for (auto const& r : aCases)
    {
        qCEngineDataGo oObject;
        oObject.SetGoName(qCTStr<char>(r.m_szObject));
        // Flags with a mixed bit pattern, 0x5A, so that a lost or shifted bit would show.
        oObject.SetGameFlags(0x5A);
        oObject.m_oTransformed.SetFollowGoTransform(true);
        oObject.m_oSentence.m_oSentence.Set("Texts"_qs, "Menu~LTK.xls"_qs, "B"_qs);
        if (r.m_bHeap)
        {
            qCGoComponent* const pHeap = qCTRegisterClass<qITransformedGoCpt>::ms_pMetaClass->CreateObjectPtrT<qITransformedGoCpt>();
            // The pointer and the component list must both know the component, under the name
            // "Heap" that Serialize uses; the fuzz target aborts if the one found by that name is
            // not m_pHeap.
            oObject.m_pHeap = pHeap;
            oObject.AddOwnedComponent(*pHeap, "Heap"_qs);
        }
        if (r.m_szSync[0])
        {
            oObject.SetSyncEnabled(true);
            // The pointer's type is narrowed to this class, which is what makes "Other" an object
            // of the wrong kind.
            oObject.GrabSyncParentPtr().SpecializeTargetType(*oObject.GetMetaClass());
            oObject.GrabSyncParentPtr().SetTargetName(qCTStr<char>(r.m_szSync));
        }
        std::string const sText = SaveText(oObject);
        Write(sFolder, std::string(r.m_szName) + ".ot", sText);
        Write(sFolder, std::string(r.m_szName) + ".ob", SaveBinary(oObject));
        // The variants come from this case alone, since it has both a heap component and a sync
        // pointer to be read in their older forms.
        if (std::string(r.m_szName) != "heap-sync")
            continue;
        // Older minors of the game object and of the components, and pointer versions.
        for (char const* szMinor : {"1", "2", "7", "9", "10"})
            Write(sFolder, std::string("minor-") + szMinor + ".ot",
                  Replace(sText, "qCGameObject[6034](1.11)", std::string("qCGameObject[6034](1.") + szMinor + ")"));
        for (char const* szMinor : {"0", "1", "2"})
            Write(sFolder, std::string("component-minor-") + szMinor + ".ot",
                  Replace(sText, "qCGoComponent[3845428](1.3)", std::string("qCGoComponent[3845428](1.") + szMinor + ")"));
        for (char const* szVersion : {"0", "1", "3", "-1"})
            Write(sFolder, std::string("pointer-v") + szVersion + ".ot",
                  Replace(sText, "i|=2\n", std::string("i|=") + szVersion + "\n"));
        // 70000 characters are more than a 16-bit length, at most 65535, can count.
        Write(sFolder, "long-name.ot", Replace(sText, "s|=Door\n", "s|=" + std::string(70000, 'n') + "\n"));
        // The tag stays current and only the id of the parent class in the brackets changes.
        Write(sFolder, "old-parent.ot", Replace(sText, "qCGameObject[6034](1.11)<[6033]", "qCGameObject[6034](1.11)<[1941868]"));
    }
    WriteLogicSeeds(sFolder);
    WriteLevelSeeds(sFolder);
    WriteSaveSeeds(sFolder);
    WriteStateStoreSeeds(sFolder);
    WriteWindowDescSeeds(sFolder);
    // Also reached when a check has printed that a seed does not load, so a clean exit code alone
    // does not prove the corpus good; read stderr too.
    return 0;
}
