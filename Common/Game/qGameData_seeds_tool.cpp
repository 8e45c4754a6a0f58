// Writes the seed corpus of the game library's object-file fuzz target:
// conditions our own savers wrote (text and binary) whose signals hold
// delegate calls (on the condition itself, on another kind, on a missing
// sub-object, without a method) and a conditional call, and the older forms
// of the condition, the calls and the delegates; each positioned kind (the
// extent with each volume), the dummy's minor 0, the platform profile
// selector (and its old id) and the spawning records. Run by
// scripts/object-file-seeds.sh; commit the folder.
//   qGameData_seeds <corpus folder>
#include <cstdio>
#include <string>

#include "Common/Engine/qGameCallKinds.h"
#include "Common/Game/qGameData_fuzz.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

qIMPLEMENT_CLASS(qCGameDataGo);
qIMPLEMENT_CLASS(qCGameDataOtherGo);
qIMPLEMENT_CLASS(qCGameDataPosRotGo);
qIMPLEMENT_CLASS(qCGameDataMatrixGo);
qIMPLEMENT_CLASS(qCGameDataExtentGo);

namespace
{
qCGoDelegateCall& GameSeedsDelegateCall(qCGameCallSignal& a_roSignal, char const* a_szTarget, unsigned int a_uMethod)
{
    qCGoDelegateCall& ro = *static_cast<qCGoDelegateCall*>(
        a_roSignal.CreateCall(*qCTRegisterClass<qCGoDelegateCall>::ms_pMetaClass));
    ro.m_oDelegate.m_oTarget.SetTargetName(qCTStr<char>(a_szTarget));
    ro.m_oDelegate.m_uMethodId = a_uMethod;
    return ro;
}

template <class T>
void GameSeedsCheckAs(std::string const& a_sName, std::string const& a_sBytes)
{
    T oObject;
    if (!LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(a_sBytes.data()), a_sBytes.size(), oObject))
        std::fprintf(stderr, "seed %s does not load\n", a_sName.c_str());
}

// Text and binary, each checked to load as the kind it was saved from.
template <class T>
void GameSeedsBoth(std::string const& a_sFolder, std::string const& a_sName, T& a_roObject)
{
    std::string const sText = SaveText(a_roObject);
    std::string const sBinary = SaveBinary(a_roObject);
    Write(a_sFolder, a_sName + ".ot", sText);
    Write(a_sFolder, a_sName + ".ob", sBinary);
    GameSeedsCheckAs<T>(a_sName, sText);
    GameSeedsCheckAs<T>(a_sName + " (binary)", sBinary);
}

void GameSeedsPositioned(std::string const& a_sFolder)
{
    qCLocalTransformGo oLocal;
    oLocal.SetGoName("Driver"_qs);
    oLocal.SetInitialPos(qCVec3(0.0f, 1.0f, 0.0f));
    oLocal.m_pLocalTransformedGo.SetTargetName("scene:Driver"_qs);
    oLocal.m_v3InitLocalTranslation = qCVec3(1.0f, 0.0f, 0.0f);
    oLocal.m_qInitLocalRotation.SetFromEuler(qCVec3(0.0f, 1.5707964f, 0.0f));
    oLocal.m_bActiveOnStart = true;
    GameSeedsBoth(a_sFolder, "local-transform", oLocal);

    qCQuaternion qRot;
    qRot.SetFromEuler(qCVec3(0.1f, 0.7f, -0.3f));
    qCGameDataPosRotGo oPosRot;
    oPosRot.SetGoName("Placed"_qs);
    oPosRot.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    oPosRot.SetInitialRot(qRot);
    GameSeedsBoth(a_sFolder, "posrot", oPosRot);
    qCGameDataMatrixGo oMatrix;
    oMatrix.SetInitialRot(qRot);
    qCMatrix4 mScaled;
    mScaled.SetOrientation(qRot, qCVec3(2.0f, 1.0f, 0.5f));
    mScaled.SetRow(3, qCVec3(-4.0f, 0.0f, 9.0f));
    oMatrix.SetInitialMatrix(mScaled);
    GameSeedsBoth(a_sFolder, "matrix", oMatrix);
    qCGameDataExtentGo oExtent;
    oExtent.SetInitialMatrix(mScaled);
    GameSeedsBoth(a_sFolder, "extent-box", oExtent);
    oExtent.m_oExtent.SetSphere(2.0f);
    GameSeedsBoth(a_sFolder, "extent-sphere", oExtent);
    oExtent.m_oExtent.SetCylinder(1.0f, 3.0f);
    GameSeedsBoth(a_sFolder, "extent-cylinder", oExtent);
    oExtent.m_oExtent.SetCone(0.4f, 2.0f);
    GameSeedsBoth(a_sFolder, "extent-cone", oExtent);
    qCDummyGo oDummy;
    oDummy.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    oDummy.m_oTexture.Set("Textures"_qs, "marker.png"_qs);
    oDummy.m_cColor = qColors::Cyan;
    GameSeedsBoth(a_sFolder, "dummy", oDummy);
    // Minor 0: the position-rotation part only.
    qCDummyGo oPlainDummy;
    oPlainDummy.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    std::string sMinor0 = Replace(SaveText(oPlainDummy), "qCDummyGo[104859708](1.1)", "qCDummyGo[104859708](1.0)");
    sMinor0.erase(sMinor0.find("f|=1\nf|=2\nf|=3\nf|=0\nf|=0\nf|=0\nf|=1\n") + 7 * 5);
    Write(a_sFolder, "dummy-minor-0.ot", sMinor0);
    GameSeedsCheckAs<qCDummyGo>("dummy-minor-0", sMinor0);

    qCPlatformProfileSelector oSelector;
    oSelector.m_uProfileMask = 0x8421;
    GameSeedsBoth(a_sFolder, "selector", oSelector);
    std::string const sSelector = SaveText(oSelector);
    Write(a_sFolder, "selector-old-id.ot", Replace(sSelector, "[270037719]", "[250675239]"));
    Write(a_sFolder, "selector-wide-mask.ot", Replace(sSelector, "u|=33825\n", "u|=327681\n"));
    qCSpawnableSettings oSettings;
    GameSeedsBoth(a_sFolder, "spawnable-settings", oSettings);
    qCSpawnData oData;
    GameSeedsBoth(a_sFolder, "spawn-data", oData);
}

void GameSeedsCheck(std::string const& a_sName, std::string const& a_sBytes)
{
    qCGameDataGo oObject;
    if (!LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(a_sBytes.data()), a_sBytes.size(), oObject))
        std::fprintf(stderr, "seed %s does not load\n", a_sName.c_str());
}
} // namespace

int main(int a_iArgc, char** a_aszArgv)
{
    if (a_iArgc != 2)
    {
        std::fprintf(stderr, "usage: qGameData_seeds <corpus folder>\n");
        return 2;
    }
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true);
    std::string const sFolder = a_aszArgv[1];

    qCGameDataGo oCondition;
    oCondition.SetGoName("Cond"_qs);
    qCBoolGoDelegateGameTest* const pTest = qCTRegisterClass<qCBoolGoDelegateGameTest>::ms_pMetaClass->CreateObjectPtrT<qCBoolGoDelegateGameTest>();
    pTest->m_oDelegate.m_oTarget.SetTargetName("level:Cond"_qs);
    pTest->m_oDelegate.m_uMethodId = 920803;
    oCondition.m_oProbe.SetTest(pTest);
    GameSeedsDelegateCall(oCondition.m_oCallTrue, "level:Cond", 8243).m_fDelay = 0.5f;    // triggers itself again
    GameSeedsDelegateCall(oCondition.m_oCallTrue, "level:Other", 1273886);
    GameSeedsDelegateCall(oCondition.m_oCallTrue, "level:Cond", 8243).m_oDelegate.m_iSubObjectId = 2;
    qCConditionalGameCall& roCond = *static_cast<qCConditionalGameCall*>(
        oCondition.m_oCallTrue.CreateCall(*qCTRegisterClass<qCConditionalGameCall>::ms_pMetaClass));
    GameSeedsDelegateCall(roCond.m_oSignalSuccess, "level:Cond", 8243);
    GameSeedsDelegateCall(oCondition.m_oCallFalse, "level:Cond", 0);
    std::string const sText = SaveText(oCondition);
    Write(sFolder, "condition.ot", sText);
    Write(sFolder, "condition.ob", SaveBinary(oCondition));
    GameSeedsCheck("condition", sText);

    // The older forms, on one delegate call.
    qCGameDataGo oSmall;
    oSmall.SetGoName("Cond"_qs);
    GameSeedsDelegateCall(oSmall.m_oCallTrue, "level:Cond", 920803).m_fDelay = 0.5f;
    std::string const sSmall = SaveText(oSmall);
    size_t const uFalse = sSmall.find("u|Version=1\n", sSmall.find("u|Version=1\n") + 1);
    std::string sMinor0 = Replace(sSmall, "qCConditionGo[8240](1.1)", "qCConditionGo[8240](1.0)");
    sMinor0.erase(uFalse, sSmall.find("=C", uFalse) - uFalse);     // the false signal, up to the probe
    struct
    {
        char const* m_szName;
        std::string m_sText;
    } const aOld[] = {
        {"condition-minor-0", sMinor0},
        {"call-minor-0", Replace(Replace(sSmall, "qIGameCall[8235](1.1)", "qIGameCall[8235](1.0)"), "f|Delay=0.5\n", "")},
        {"file-1.8", Replace(Replace(OldTextObjectFile(sSmall, "1.8"), "u|=3\nu|=920803\ni|=-1\n", "u|=920803\n"),
                             "s|=level:Cond\nb|=0\n", "s|=level:Cond\n")},
    };
    for (auto const& r : aOld)
    {
        Write(sFolder, std::string(r.m_szName) + ".ot", r.m_sText);
        GameSeedsCheck(r.m_szName, r.m_sText);
    }
    GameSeedsPositioned(sFolder);
    return 0;
}
