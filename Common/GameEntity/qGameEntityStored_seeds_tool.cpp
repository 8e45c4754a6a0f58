// Writes the seed corpus of the entity library's stored-object fuzz target:
// settings game objects with nested parents and component settings (every
// base flag, pickers, a value picker), text and binary; the component
// settings base at its older minors 0 to 2, value unions of every kind at
// minors 0 to 2, value pickers at minors 0 and 1, persistent and spawn data,
// settings pointers, spawners, sectors and states, locators, graphic-object
// settings, animatic player settings and the animatic-node base (the test
// kind) at minors 0 and 1 with a timeline, the animation components' seeds
// (qEntityAnimationSeeds_testutil.h), and the UI, light and spawner
// components and window descriptions (qEntityCpntUi_seeds.h), and the FX
// component's setups and settings at every minor and unknown kinds. Run by
// scripts/object-file-seeds.sh; commit the folder.
//   qGameEntityStored_seeds <corpus folder>
#include <cstdio>
#include <string>

#include "Common/GameEntity/qGameEntityStored_fuzz.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Cinematic/qFloatRampCineBloc.h"
#include "Common/GameEntity/qEntityAnimatic_testutil.h"
#include "Common/GameEntity/qEntityAnimationSeeds_testutil.h"
#include "Common/GameEntity/qEntityCpnt3dGraphicObject.h"
#include "Common/GameEntity/qEntityCpntFx.h"
#include "Common/GameEntity/qEntityCpntGameplay_seeds.h"
#include "Common/GameEntity/qEntityCpntPerception_seeds.h"
#include "Common/GameEntity/qEntityCpntUi_seeds.h"
#include "Common/GameEntity/qEntityCpntAnimaticPlayer.h"
#include "Common/GameEntity/qEntitySectorGo.h"
#include "Common/GameEntity/qEntitySpawnerGo.h"
#include "Common/GameEntity/qGameEntityLogic_seeds.h"
#include "Common/Serialization/qObjectFile_seeds.h"

// Builds sample objects in memory, saves them into the corpus folder and loads the bytes back to
// see that they are accepted. StoredSeedsBoth does this for the present format, in text and
// binary, through StoredSeedsCheck. Seeds of older minors come from the saved text: fields are cut
// out or put in and a version tag is lowered, so these edits depend on the order in which
// Serialize writes and on class numbers such as =C5. The class start-up at the top of main must
// run before the first object is created.
qIMPLEMENT_CLASS(qCStoredFuzzCpntSettings);
qIMPLEMENT_CLASS(qCStoredFuzzCpnt);
qIMPLEMENT_CLASS(qCEntityTestAnimaticSettings);
qIMPLEMENT_CLASS(qCEntityTestAnimatic);
qIMPLEMENT_CLASS(qCEntityTestCineBloc);

namespace
{
// Loads the bytes into a fresh T made by its meta class and compares the result with a_bMustLoad.
// A mismatch gives a line such as "seed value-minor1 does not load" on stderr and nothing else:
// the seed is already written by then, and main still returns 0.
template <class T>
void StoredSeedsCheck(std::string const& a_sName, std::string const& a_sBytes, bool a_bMustLoad)
{
    T* const p = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
    bool const bLoaded = LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(a_sBytes.data()), a_sBytes.size(), *p);
    if (bLoaded != a_bMustLoad)
        std::fprintf(stderr, "seed %s %s\n", a_sName.c_str(), bLoaded ? "loads" : "does not load");
    qISerializer::_DestroyObject(p);
}

// T is taken from the static type of the argument and is also the class StoredSeedsCheck creates,
// so pass the object as its concrete class and not through a base reference. One name gives two
// files, .ot for text and .ob for binary, and both must load.
template <class T>
void StoredSeedsBoth(std::string const& a_sFolder, std::string const& a_sName, T& a_roObject)
{
    std::string const sText = SaveText(a_roObject);
    std::string const sBinary = SaveBinary(a_roObject);
    Write(a_sFolder, a_sName + ".ot", sText);
    Write(a_sFolder, a_sName + ".ob", sBinary);
    StoredSeedsCheck<T>(a_sName, sText, true);
    StoredSeedsCheck<T>(a_sName + " (binary)", sBinary, true);
}

// Adds a component settings object to the entity's list and returns it so the caller can set more
// fields. A null a_szName leaves the component id as it was created, which gives a component
// without a name. In a_iNumber the low byte is the step update priority and bit 0x100 makes the
// component deactivate itself on activation.
qCStoredFuzzCpntSettings* StoredSeedsCpnt(qCEntitySettings& a_ro, char const* a_szName, int a_iNumber)
{
    qCStoredFuzzCpntSettings* const p = qCTRegisterClass<qCStoredFuzzCpntSettings>::MetaClass()->CreateObjectPtrT<qCStoredFuzzCpntSettings>();
    if (a_szName)
        p->m_oCpntId.SetName(qCTStr<char>(a_szName));
    p->m_iNumber = a_iNumber;
    a_ro.m_vpCpntSettings.AddParam(p);
    return p;
}

// The FX component: a setup at minors 1 and 0 (the values cut) and cut
// short; settings whose setups have attachment kinds -1 and 5 beside the
// known ones; and a settings object running them on an entity.
void StoredSeedsFx(std::string const& a_sFolder)
{
    qCEntityCpntFxSetup oSetup;
    oSetup.m_eAttach = qSFxAttach::WorldNode;
    oSetup.m_oVfxSettings.SetTargetName("level:Fx"_qs);
    // Only the second locator gets a name, so the last "s|=Hand" in the saved text marks the end
    // of the locator list for the cut below.
    oSetup.m_vLocators.SetLength(2, true);
    oSetup.m_vLocators[1].m_sLocatorName = "Hand"_qs;
    oSetup.m_oPositionValue.m_oDefaultValue.SetValue(qCVec3(1.0f, 2.0f, 3.0f));
    StoredSeedsBoth(a_sFolder, "fx-setup-minor1", oSetup);
    std::string const sText = SaveText(oSetup);
    // The values start at the first class 4 block after the locator name. Searching from there
    // skips earlier blocks of that class. If the name is not in the text, rfind gives npos, find
    // then gives npos too, and both cut seeds are left out.
    size_t const uValues = sText.find("=C4\n{", sText.rfind("s|=Hand"));
    if (uValues != std::string::npos)
    {
        // The text is kept up to the values, and the added brace closes the setup's own block,
        // which the cut took away. The tag goes from 1.1 to 1.0 so that the loader does not expect
        // the values.
        std::string const sMinor0 = Replace(sText.substr(0, uValues) + "}\n", "[214760588](1.1)", "[214760588](1.0)");
        Write(a_sFolder, "fx-setup-minor0.ot", sMinor0);
        StoredSeedsCheck<qCEntityCpntFxSetup>("fx-setup-minor0", sMinor0, true);
        // The same cut with the tag still at 1.1: the text announces values that it does not hold.
        // No result is checked for this seed.
        Write(a_sFolder, "fx-setup-short.ot", sText.substr(0, uValues) + "}\n");
    }

    qCEntitySettingsGo* const pGo = qCTRegisterClass<qCEntitySettingsGo>::MetaClass()->CreateObjectPtrT<qCEntitySettingsGo>();
    pGo->SetGoName("Fx"_qs);
    qCEntityCpntFxSettings* const pFx = qCTRegisterClass<qCEntityCpntFxSettings>::MetaClass()->CreateObjectPtrT<qCEntityCpntFxSettings>();
    pFx->m_oCpntId.SetName("Fx"_qs);
    pFx->m_bAutoActivate = true;
    // One setup for each listed kind, all in the same settings object. Only kind 2 sets
    // m_bNoFollow.
    for (int iKind : {-1, 0, 2, 4, 5})
    {
        qCEntityCpntFxSetup* const p = qCTRegisterClass<qCEntityCpntFxSetup>::MetaClass()->CreateObjectPtrT<qCEntityCpntFxSetup>();
        p->m_eAttach = iKind;
        p->m_bNoFollow = iKind == 2;
        p->m_oVfxSettings.SetTargetName("level:Missing"_qs);
        p->m_vLocators.SetLength(1, true);
        pFx->m_vSetups.AddParam(p);
    }
    StoredSeedsBoth(a_sFolder, "fx-settings-kinds", *pFx);
    // pFx has been saved on its own and now joins the component list of pGo, so the second seed
    // holds the same settings inside an entity. From here only pGo is destroyed.
    pGo->GrabEntitySettings().m_vpCpntSettings.AddParam(pFx);
    StoredSeedsBoth(a_sFolder, "settings-go-fx", *pGo);
    qISerializer::_DestroyObject(pGo);
}
} // namespace

int main(int a_iArgc, char** a_aszArgv)
{
    // The folder is the only argument. Any other count ends with code 2 before the class start-up
    // and before a file is written.
    if (a_iArgc != 2)
    {
        std::fprintf(stderr, "usage: qGameEntityStored_seeds <corpus folder>\n");
        return 2;
    }
    // The start-up functions are sorted first and then all invoked. The meta classes that
    // CreateObjectPtrT uses below depend on this, so no object may be created above these two
    // lines.
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true);
    std::string const sFolder = a_aszArgv[1];

    // A settings object that inherits from itself and from a missing one.
    qCEntitySettingsGo* const pGo = qCTRegisterClass<qCEntitySettingsGo>::MetaClass()->CreateObjectPtrT<qCEntitySettingsGo>();
    pGo->SetGoName("Door"_qs);
    for (char const* sz : {"level:Self", "scene:Missing"})
    {
        qCEntitySettingsGoPtr* const p = qCTRegisterClass<qCEntitySettingsGoPtr>::MetaClass()->CreateObjectPtrT<qCEntitySettingsGoPtr>();
        p->m_oGoPtr.SetTargetName(qCTStr<char>(sz));
        pGo->GrabEntitySettings().m_vpParents.AddParam(p);
    }
    // 0x105 splits into priority 5 (0x105 & 0xFF) and the set bit 0x100, so this component
    // connects to the step update at 5 and then calls AutoDeactivate.
    qCStoredFuzzCpntSettings* const pLock = StoredSeedsCpnt(pGo->GrabEntitySettings(), "Lock", 0x105);
    pLock->m_bAutoActivate = true;
    pLock->m_bSavable = true;
    pLock->m_sEditorText = "note"_qs;
    pLock->m_oOnActivatePicker.m_oCpntName.SetName("Knob"_qs);
    // This picker takes the other route to a component: its name is the id from ManualNameId, and
    // the wanted name stands in m_oManualName.
    pLock->m_oLinkedPicker.m_oCpntName = qGameEntity::ManualNameId();
    pLock->m_oLinkedPicker.m_oManualName.SetName("Lock"_qs);
    pLock->m_oValue.m_oCpntId.SetName("Knob"_qs);
    pLock->m_oValue.m_iValueId = 265454378;
    pLock->m_oValue.m_oDefaultValue.SetValue(true);
    // Number 7 gives priority 7 with bit 0x100 clear, so Knob does not call AutoDeactivate itself.
    qCStoredFuzzCpntSettings* const pKnob = StoredSeedsCpnt(pGo->GrabEntitySettings(), "Knob", 7);
    pKnob->m_oOnActivatePicker.m_oCpntName.SetName("Lock"_qs);   // a cycle of one-shots
    pKnob->m_oOnDeactivatePicker.m_oCpntName.SetName("Knob"_qs);
    pKnob->m_bSavable = true;
    StoredSeedsCpnt(pGo->GrabEntitySettings(), nullptr, 3)->m_bEnabled = false;
    StoredSeedsBoth(sFolder, "settings-go", *pGo);

    // The component settings base at its older minors: fields added later
    // are absent, dropped ones present.
    std::string const sGo = SaveText(*pGo);
    // For u = 0 each component block gets two dropped bools and loses its editor text, for u = 1
    // it gets the two bools, and for u = 2 only one. The base's class line then reads 1.0, 1.1 or
    // 1.2 instead of 1.3.
    for (unsigned int u = 0; u < 3; ++u)
    {
        std::string const sName = "settings-go-base-minor" + std::to_string(u);
        // 11 must be the number under which this text stores qCStoredFuzzCpntSettings. If a change
        // to the object above shifts the class numbers, change it here as well, or the edits no
        // longer meet the component blocks.
        std::string const sOlder = qEntityStoredOlderBase(sGo, "=C11\n{\n", u);
        Write(sFolder, sName + ".ot", sOlder);
        StoredSeedsCheck<qCEntitySettingsGo>(sName, sOlder, true);
    }
    qISerializer::_DestroyObject(pGo);

    // The values follow from the kind number: u = 2 assigns 1.0 to the float and -2 to the
    // integer. The label of the kind becomes part of the file name, so labels must differ for each
    // kind to keep its own seed.
    for (unsigned int u = 0; u < qCEntityValueUnion::Count; ++u)
    {
        qCEntityValueUnion oValue;
        oValue.m_eType = static_cast<qCEntityValueUnion::EType>(u);
        oValue.m_fValue = 0.5f * static_cast<float>(u);
        oValue.m_iValue = -static_cast<int>(u);
        oValue.m_sValue = "text"_qs;
        StoredSeedsBoth(sFolder, "value-" + std::string(qCEntityValueUnion::GetLabel(u).m_sz), oValue);
    }
    qCEntityValueUnion oString(qCTStr<char>("abc"));
    // Minor 1 has no texture reference (its two strings), minor 0 no string either.
    std::string const sString = SaveText(oString);
    std::string const sMinor1 = Replace(Replace(sString, "qCEntityValueUnion[228062179](1.2)", "qCEntityValueUnion[228062179](1.1)"),
                                        "s|=\ns|=\ns|=abc\n", "s|=abc\n");
    // Starts from the minor 1 text, so the tag to lower is already 1.1 and the texture strings are
    // gone. Only the string line is left to remove.
    std::string const sMinor0 = Replace(Replace(sMinor1, "(1.1)", "(1.0)"), "s|=abc\n", "");
    Write(sFolder, "value-minor1.ot", sMinor1);
    Write(sFolder, "value-minor0.ot", sMinor0);
    StoredSeedsCheck<qCEntityValueUnion>("value-minor1", sMinor1, true);
    StoredSeedsCheck<qCEntityValueUnion>("value-minor0", sMinor0, true);

    qCEntityCpntValuePicker oPicker;
    oPicker.m_oCpntId.SetName("Knob"_qs);
    oPicker.m_iValueId = 1;
    oPicker.m_oDefaultValue.SetValue(qCVec3(1.0f, 2.0f, 3.0f));
    StoredSeedsBoth(sFolder, "value-picker", oPicker);
    // Minor 0 has no default value: the embedded union goes.
    std::string sPicker0 = Replace(SaveText(oPicker), "qCEntityCpntValuePicker[228062178](1.1)", "qCEntityCpntValuePicker[228062178](1.0)");
    // The first class 2 block is the embedded union. The erase runs from its "=C2" line through
    // the first "}\n" after it, where the +2 takes in the brace and its newline. This holds as
    // long as the union has no nested block, whose brace would end the cut too early.
    std::size_t const uUnion = sPicker0.find("=C2\n{");
    if (uUnion != std::string::npos)
        sPicker0.erase(uUnion, sPicker0.find("}\n", uUnion) + 2 - uUnion);
    Write(sFolder, "value-picker-minor0.ot", sPicker0);
    StoredSeedsCheck<qCEntityCpntValuePicker>("value-picker-minor0", sPicker0, true);

    qCEntityCpntPersistentData oData;
    oData.m_oCpntId.SetName("Lock"_qs);
    oData.m_bActivated = true;
    StoredSeedsBoth(sFolder, "persistent-data", oData);

    qCEntitySpawnData oSpawn;
    oSpawn.m_v3Position = qCVec3(1.0f, 0.0f, 2.0f);
    oSpawn.m_v3Direction = qCVec3(1.0f, 0.0f, 0.0f);
    // oData lives on the stack and is only lent to this list, which is why the list is emptied
    // again after the two saves and before oSpawn goes out of scope.
    oSpawn.m_vpPersistentDatas.AddParam(&oData);
    Write(sFolder, "spawn-data.ot", SaveText(oSpawn));
    Write(sFolder, "spawn-data.ob", SaveBinary(oSpawn));
    oSpawn.m_vpPersistentDatas.Clear();

    qCEntitySettingsGoPtr oPtr;
    oPtr.m_oGoPtr.SetTargetName("level:Base"_qs);
    StoredSeedsBoth(sFolder, "settings-ptr", oPtr);

    // Sectors of each extent kind.
    for (int i = 0; i < 4; ++i)
    {
        // Each kind gets a new sector, so no extent carries over from the round before. For i = 0
        // no setter is called and the extent stays as created.
        qCEntitySectorGo* const pSector = qCTRegisterClass<qCEntitySectorGo>::MetaClass()->CreateObjectPtrT<qCEntitySectorGo>();
        pSector->SetGoName("S"_qs);
        if (i == 1)
            pSector->m_oExtent.SetSphere(2.0f);
        else if (i == 2)
            pSector->m_oExtent.SetCylinder(1.0f, 3.0f);
        else if (i == 3)
            pSector->m_oExtent.SetCone(0.5f, 1.0f);
        StoredSeedsBoth(sFolder, "sector-" + std::to_string(i), *pSector);
        qISerializer::_DestroyObject(pSector);
    }

    // A spawner naming the sector, inheriting a settings object, with own
    // components, starting data (one matching, one not) and a destroyed call list.
    qCEntitySpawnerGo* const pSpawner = qCTRegisterClass<qCEntitySpawnerGo>::MetaClass()->CreateObjectPtrT<qCEntitySpawnerGo>();
    pSpawner->SetGoName("Sp"_qs);
    // Names the sector "S" that the seeds above store, so the two kinds of seed fit together.
    pSpawner->m_oEntitySector.SetTargetName("level:S"_qs);
    pSpawner->SetInitialPos(qCVec3(2.0f, 0.0f, 3.0f));
    {
        qCEntitySettingsGoPtr* const p = qCTRegisterClass<qCEntitySettingsGoPtr>::MetaClass()->CreateObjectPtrT<qCEntitySettingsGoPtr>();
        p->m_oGoPtr.SetTargetName("level:Crate"_qs);
        pSpawner->GrabEntitySettings().m_vpParents.AddParam(p);
    }
    qCStoredFuzzCpntSettings* const pSaved = StoredSeedsCpnt(pSpawner->GrabEntitySettings(), "Lamp", 7);
    pSaved->m_bSavable = true;
    pSaved->m_bAutoActivate = true;
    StoredSeedsCpnt(pSpawner->GrabEntitySettings(), nullptr, 3)->m_bSavable = true;
    for (char const* sz : {"Lamp", "Ghost"})
    {
        qCEntityCpntPersistentData* const p =
            qCTRegisterClass<qCEntityCpntPersistentData>::MetaClass()->CreateObjectPtrT<qCEntityCpntPersistentData>();
        p->m_oCpntId.SetName(qCTStr<char>(sz));
        p->m_bActivated = true;
        pSpawner->m_vStartingPersistentDatas.AddParam(p);
    }
    StoredSeedsBoth(sFolder, "spawner", *pSpawner);
    // The same object is changed and saved again: spawner-reset keeps the parent, components and
    // starting data of the first seed and differs in these three settings.
    pSpawner->m_bResetOnLoad = true;
    pSpawner->m_bSpawnOnStart = false;
    pSpawner->m_oEntitySector.SetTargetName(""_qs);
    StoredSeedsBoth(sFolder, "spawner-reset", *pSpawner);
    qISerializer::_DestroyObject(pSpawner);

    // Spawner states: with data, and reset-on-load.
    qCEntitySpawnerGoState oState;
    for (char const* sz : {"Lamp", "Ghost"})
    {
        qCEntityCpntPersistentData* const p =
            qCTRegisterClass<qCEntityCpntPersistentData>::MetaClass()->CreateObjectPtrT<qCEntityCpntPersistentData>();
        p->m_oCpntId.SetName(qCTStr<char>(sz));
        oState.m_vPersistentDatas.AddParam(p);
    }
    oState.m_bSpawnRequested = false;
    StoredSeedsBoth(sFolder, "spawner-state", oState);
    qCEntitySpawnerGoState oReset;
    oReset.m_bResetOnLoad = true;
    StoredSeedsBoth(sFolder, "spawner-state-reset", oReset);

    // A locator, also under its old class name; graphic-object settings at
    // minor 3 and, cut down from its text, minors 2 (no visible value), 1 (no
    // colour either) and 0 (no anim node either).
    qC3dGraphicObjectCpntLocator oLocator;
    oLocator.m_oGraphicObject.m_oCpntName.SetName("Body"_qs);
    oLocator.m_sLocatorName = "Tip"_qs;
    oLocator.m_m4Offset.SetRow(3, qCVec3(0.0f, 1.0f, 0.0f));
    StoredSeedsBoth(sFolder, "locator", oLocator);
    std::string sOld = SaveText(oLocator);
    // The search includes the bracket, but the 28 replaced characters are just the class name, so
    // the class id after it stays. If the name were missing, replace would get npos and throw
    // std::out_of_range.
    sOld.replace(sOld.find("qC3dGraphicObjectCpntLocator["), 28, "qCAnimaticMeshLocator");
    Write(sFolder, "locator-old-name.ot", sOld);
    StoredSeedsCheck<qC3dGraphicObjectCpntLocator>("locator-old-name", sOld, true);

    qCEntityCpnt3dGraphicObjectSettings* const pGfx =
        qCTRegisterClass<qCEntityCpnt3dGraphicObjectSettings>::MetaClass()->CreateObjectPtrT<qCEntityCpnt3dGraphicObjectSettings>();
    pGfx->m_oCpntId.SetName("Gfx"_qs);
    pGfx->m_rrGeometry = qCTResourceRef<qCGeometry>("Models"_qs, "Box.qgeo"_qs);
    pGfx->m_fBaseScale = 2.0f;
    pGfx->m_oLocator = oLocator;
    pGfx->m_oColorValue.m_oCpntId.SetName("Pub"_qs);
    pGfx->m_oColorValue.m_iValueId = 1;
    pGfx->m_oAnimNode.m_oCpntName.SetName("Walk"_qs);
    StoredSeedsBoth(sFolder, "graphic-object", *pGfx);
    std::string const sGfx = SaveText(*pGfx);
    qISerializer::_DestroyObject(pGfx);
    // Gives the position of the a_iNth match, counted from 1. At least that many matches must
    // exist, because npos also means "start at the beginning" for the next round.
    auto const nth = [&sGfx](char const* a_sz, int a_iNth) {
        size_t u = std::string::npos;
        for (int i = 0; i < a_iNth; ++i)
            u = sGfx.find(a_sz, u == std::string::npos ? 0 : u + 1);
        return u;
    };
    // After the shared fields the text holds the colour value (second class 5 block), the visible
    // value (third), the anim node (last class 3 block) and the closing brace. The array index is
    // the minor: 0 joins the text before the colour to the brace, 1 joins it to the anim node, and
    // 2 keeps the colour and skips only the visible value.
    size_t const uAnim = sGfx.rfind("\n=C3\n"), uEnd = sGfx.rfind("\n}");
    std::string const asMinors[3] = {sGfx.substr(0, nth("\n=C5\n", 2)) + sGfx.substr(uEnd),
                                     sGfx.substr(0, nth("\n=C5\n", 2)) + sGfx.substr(uAnim),
                                     sGfx.substr(0, nth("\n=C5\n", 3)) + sGfx.substr(uAnim)};
    for (int i = 0; i < 3; ++i)
    {
        std::string s = asMinors[i];
        // 16 is the length of the whole tag, id and version together. The id in the search keeps
        // other classes at 1.3 unchanged.
        s.replace(s.find("[262619161](1.3)"), 16, "[262619161](1." + std::to_string(i) + ")");
        Write(sFolder, "graphic-object-minor" + std::to_string(i) + ".ot", s);
        StoredSeedsCheck<qCEntityCpnt3dGraphicObjectSettings>("graphic-object-minor" + std::to_string(i), s, true);
    }

    // Animatic player settings; the animatic-node base (through the test kind)
    // with a timeline holding a bloc that fires an event and a "MOVE_ANIM"
    // ramp, at minor 1 and, without its start reference, minor 0.
    qCEntityCpntAnimaticPlayerSettings* const pPlayer = qAnimaticTestNew<qCEntityCpntAnimaticPlayerSettings>();
    pPlayer->m_oCpntId.SetName("Player"_qs);
    pPlayer->m_bAutoActivate = true;
    StoredSeedsBoth(sFolder, "animatic-player", *pPlayer);
    qCEntityTestAnimaticSettings* const pWalk = qAnimaticTestNew<qCEntityTestAnimaticSettings>();
    pWalk->m_oCpntId.SetName("Walk"_qs);
    pWalk->m_bSavable = true;
    pWalk->m_bLoop = true;
    pWalk->m_oAnimaticStartTimeRef.m_oCpntName.SetName("Walk"_qs);
    pWalk->m_oCinematic.m_fDuration = 1.0f;
    qAnimaticTestAddBloc<qCEntityTestCineBloc>(pWalk->m_oCinematic, "Rec", 0.0f, 0.5f)->m_sEvent = "STEP"_qs;
    qAnimaticTestAddBloc<qCBasicFloatRampCineBloc>(pWalk->m_oCinematic, "MOVE_ANIM", 0.0f, 1.0f);
    StoredSeedsBoth(sFolder, "animatic-node", *pWalk);
    std::string sWalk0 = SaveText(*pWalk);
    {
        size_t uRef = std::string::npos;
        for (int i = 0; i < 6; ++i)
            uRef = sWalk0.find("\n=C5\n", uRef == std::string::npos ? 0 : uRef + 1);
        // After the loop uRef is the sixth class 5 block, the start reference. The erase takes the
        // newline before it through its closing brace, so the lines around it join cleanly. A new
        // field of that class stored earlier would shift the count of six.
        sWalk0.erase(uRef, sWalk0.find("\n}", uRef + 1) + 2 - uRef);
        sWalk0 = Replace(sWalk0, "[264351039](1.1)", "[264351039](1.0)");
        Write(sFolder, "animatic-node-minor0.ot", sWalk0);
        StoredSeedsCheck<qCEntityTestAnimaticSettings>("animatic-node-minor0", sWalk0, true);
    }
    // A settings object putting them together: model, player, node.
    qCEntitySettingsGo* const pRig = qCTRegisterClass<qCEntitySettingsGo>::MetaClass()->CreateObjectPtrT<qCEntitySettingsGo>();
    pRig->SetGoName("Rig"_qs);
    qCEntityCpnt3dGraphicObjectSettings* const pBody = qAnimaticTestNew<qCEntityCpnt3dGraphicObjectSettings>();
    pBody->m_oCpntId.SetName("Body"_qs);
    pBody->m_bAutoActivate = true;
    // The body names the player by its component id, so this name must match the one given to
    // pPlayer above.
    pBody->m_oAnimNode.m_oCpntName.SetName("Player"_qs);
    // The casts give the braced list one element type; with three different pointer types the loop
    // would not compile.
    for (qIEntityCpntSettings* p : {static_cast<qIEntityCpntSettings*>(pBody), static_cast<qIEntityCpntSettings*>(pPlayer),
                                    static_cast<qIEntityCpntSettings*>(pWalk)})
        pRig->GrabEntitySettings().m_vpCpntSettings.AddParam(p);
    StoredSeedsBoth(sFolder, "settings-go-animatic", *pRig);
    // Stands for the body, the player and the node as well, which are in its component list and
    // are not destroyed one by one.
    qISerializer::_DestroyObject(pRig);
    // These writers put their seeds into the same folder, so seed names must be distinct across
    // them and the names used above.
    qEntityLogicWriteSeeds(sFolder);
    qEntityCpntPerceptionSeeds::WriteAll(sFolder);
    qEntityAnimationSeeds::WriteAll(sFolder);
    qEntityCpntGameplaySeeds::WriteAll(sFolder);
    qEntityCpntUiSeeds::WriteAll(sFolder);
    StoredSeedsFx(sFolder);
    return 0;
}
