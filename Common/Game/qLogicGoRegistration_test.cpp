// One table of every logic class and state record: id, reflected super
// class, label (the name when it has none), version, category, creatability and the state record its
// objects save; lookups of ids a class registers twice find the first.
#include <gtest/gtest.h>

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Game/qBasicSequenceGo.h"
#include "Common/Game/qBasicSignalGo.h"
#include "Common/Game/qCounterGo.h"
#include "Common/Game/qDetectorGo.h"
#include "Common/Game/qScriptValueGo.h"
#include "Common/Game/qSettingsSourceGo.h"
#include "Common/Game/qTimerGo.h"
#include "Common/Game/qToggleGo.h"
#include "Common/Reflection/qMetaClassLister.h"

TEST(LogicGoRegistration, EveryClassAndStateRecord)
{
    struct Row
    {
        qIMetaClass const* pClass;
        unsigned int uId;
        qIMetaClass const* pSuper;
        char const* szLabel;
        unsigned short uMajor, uMinor;
        bool bCode;                         // in the "Script & structure" category
        bool bCreatable;
        qIMetaClass const* pState;          // null: not a game object
    };
    qIMetaClass const* const pImmaterial = qCTRegisterClass<qIImmaterialGo>::ms_pMetaClass;
    qIMetaClass const* const pGoState = qCTRegisterClass<qIGoState>::ms_pMetaClass;
    qIMetaClass const* const pValue = qCTRegisterClass<qIScriptValueGO>::ms_pMetaClass;
    qIMetaClass const* const pValueState = qCTRegisterClass<qCTScriptValueGOState>::ms_pMetaClass;
    qIMetaClass const* const pVoid = qTGetNativeMetaClass<void>();
    Row const aRows[] = {
        {qCTRegisterClass<qCTimerGo>::ms_pMetaClass, 8110, pImmaterial, "Timer", 2, 0, true, true,
         qCTRegisterClass<qCTimerGoState>::ms_pMetaClass},
        {qCTRegisterClass<qCTimerGoState>::ms_pMetaClass, 142957673, pGoState, "Timer save state", 1, 0, false, true, nullptr},
        {qCTRegisterClass<qCToggleGo>::ms_pMetaClass, 6110, pImmaterial, "Toggle", 1, 1, true, true,
         qCTRegisterClass<qCToggleGoState>::ms_pMetaClass},
        {qCTRegisterClass<qCToggleGoState>::ms_pMetaClass, 124879848, pGoState, "Toggle state", 1, 0, false, true, nullptr},
        {qCTRegisterClass<qCMultiToggleGo>::ms_pMetaClass, 137596765, pImmaterial, "Multi Toggle", 1, 0, true, true,
         qCTRegisterClass<qCMultiToggleGoState>::ms_pMetaClass},
        {qCTRegisterClass<qCMultiToggleGoState>::ms_pMetaClass, 137596832, pGoState, "MultiToggle state", 1, 0, false,
         true, nullptr},
        {qCTRegisterClass<qCBasicSignalGo>::ms_pMetaClass, 8100, pImmaterial, "Basic signal", 1, 2, true, true,
         qCTRegisterClass<qCGoStateBasicSignalGo>::ms_pMetaClass},
        {qCTRegisterClass<qCGoStateBasicSignalGo>::ms_pMetaClass, 147613280, pGoState, "qCGoStateBasicSignalGo", 1, 0, false, true, nullptr},
        {pValue, 44127313, pImmaterial, "Script value", 1, 1, true, false, nullptr},
        {qCTRegisterClass<qCBoolScriptValueGO>::ms_pMetaClass, 5488624, pValue, "Boolean script value", 1, 0, true, true,
         qCTRegisterClass<qCBoolScriptValueGOState>::ms_pMetaClass},
        {qCTRegisterClass<qCIntScriptValueGO>::ms_pMetaClass, 5488625, pValue, "Integer script value", 1, 0, true, true,
         qCTRegisterClass<qCIntScriptValueGOState>::ms_pMetaClass},
        {qCTRegisterClass<qCFloatScriptValueGO>::ms_pMetaClass, 5488626, pValue, "Float script value", 1, 0, true, true,
         qCTRegisterClass<qCFloatScriptValueGOState>::ms_pMetaClass},
        {pValueState, 236447326, pGoState, "qCTScriptValueGOState", 1, 0, false, true, nullptr},
        {qCTRegisterClass<qCBoolScriptValueGOState>::ms_pMetaClass, 236448340, pValueState, "Boolean script value state",
         1, 0, false, true, nullptr},
        {qCTRegisterClass<qCIntScriptValueGOState>::ms_pMetaClass, 236450181, pValueState, "Integer script value state",
         1, 0, false, true, nullptr},
        {qCTRegisterClass<qCFloatScriptValueGOState>::ms_pMetaClass, 236450232, pValueState, "Float script value state",
         1, 0, false, true, nullptr},
        {qCTRegisterClass<qCCounterGo>::ms_pMetaClass, 135538472, pValue, "Counter", 1, 0, true, true,
         qCTRegisterClass<qCCounterGoState>::ms_pMetaClass},
        {qCTRegisterClass<qCCounterGoState>::ms_pMetaClass, 135538471, pGoState, "Counter state", 1, 0, false, true, nullptr},
        {qCTRegisterClass<qCBasicSequenceGo>::ms_pMetaClass, 454668710, pImmaterial, "Basic sequence", 1, 0, true, true, pVoid},
        {qCTRegisterClass<qCBasicSequenceElement>::ms_pMetaClass, 454668711, qCTRegisterClass<qISerializable>::ms_pMetaClass,
         "Sequence Element", 1, 0, false, true, nullptr},
        {qCTRegisterClass<qCDetectorGo>::ms_pMetaClass, 8220, qCTRegisterClass<qCPosRotGo>::ms_pMetaClass, "Detector", 1, 2,
         true, true, qCTRegisterClass<qCGoStateDetectorGo>::ms_pMetaClass},
        {qCTRegisterClass<qCGoStateDetectorGo>::ms_pMetaClass, 115760500, pGoState, "Detector state", 1, 0, false, true,
         nullptr},
        {qCTRegisterClass<qCConfigFileEntryGo>::ms_pMetaClass, 140872323, pImmaterial, "Config file entry", 1, 0, false,
         true, pVoid},
        {qCTRegisterClass<qCCommandLineArgGo>::ms_pMetaClass, 140872316, pImmaterial, "Command line argument", 1, 0, false,
         true, pVoid},
    };
    for (Row const& r : aRows)
    {
        ASSERT_NE(r.pClass, nullptr);
        SCOPED_TRACE(r.pClass->GetName().m_sz);
        EXPECT_EQ(r.pClass->GetId(), r.uId);
        EXPECT_EQ(qCMetaClassLister::GrabInstance().TryFindMetaClass(r.uId), r.pClass);
        EXPECT_EQ(r.pClass->GetSuperClass(), r.pSuper);
        EXPECT_STREQ(r.pClass->GetLabel().m_sz, r.szLabel);
        EXPECT_EQ(qGetClassInfo(*r.pClass), qSClassInfo(r.uMajor, r.uMinor));
        if (!r.pState)
            continue;
        EXPECT_EQ(qIGameObject::GetMetaClassCategory(*r.pClass) == qGameObjectMetaClassCategory::Code(), r.bCode);
        qCTString<char> sReason;
        EXPECT_EQ(qIGameObject::CanMetaClassBeCreated(*r.pClass, &sReason), r.bCreatable) << sReason.m_sz;
        if (!r.bCreatable)
        {
            EXPECT_STREQ(sReason.m_sz, "Abstract");
            continue;
        }
        qCGameObject* const pObject = r.pClass->CreateObjectPtrT<qCGameObject>();
        ASSERT_NE(pObject, nullptr);
        EXPECT_EQ(pObject->GetGoStateType(), r.pState);
        r.pClass->DestroyObject(pObject);
    }
}
