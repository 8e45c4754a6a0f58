// The logic components' part of the entity library's stored-object fuzz
// target: any bytes read as each logic settings class, selector entry, mixer
// value and the random component's persistent data; an accepted input saves
// again to the same bytes. (Loaded settings objects holding them run as
// entities through the target's settings path.)
#pragma once

#include <cstdlib>

#include "Common/GameEntity/qEntityCpntBasicRandom.h"
#include "Common/GameEntity/qEntityCpntConstantValue.h"
#include "Common/GameEntity/qEntityCpntGameCall.h"
#include "Common/GameEntity/qEntityCpntNamedEvent.h"
#include "Common/GameEntity/qEntityCpntSelector.h"
#include "Common/GameEntity/qEntityCpntSequence.h"
#include "Common/GameEntity/qEntityCpntState.h"
#include "Common/GameEntity/qEntityCpntTester.h"
#include "Common/GameEntity/qEntityCpntTimer.h"
#include "Common/GameEntity/qEntityCpntValueMixer.h"
#include "Common/Serialization/qObjectFile_fuzz.h"

template <class T>
void qEntityLogicFuzzRoundTrip(uint8_t const* a_pData, size_t a_sSize)
{
    T* const pLoaded = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
    if (LoadObjectFileBytes(a_pData, a_sSize, *pLoaded))
    {
        bool const bText = a_sSize >= 2 && a_pData[0] == '/' && a_pData[1] == '/';
        T* const pFresh = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
        bool const bSame = SavesTheSameTwice(*pLoaded, *pFresh, !bText);
        qISerializer::_DestroyObject(pFresh);
        if (!bSame)
            std::abort();
    }
    qISerializer::_DestroyObject(pLoaded);
}

inline void qEntityLogicFuzzOne(uint8_t const* a_pData, size_t a_sSize)
{
    qEntityLogicFuzzRoundTrip<qCEntityCpntStateSettings>(a_pData, a_sSize);
    qEntityLogicFuzzRoundTrip<qCEntityCpntTesterSettings>(a_pData, a_sSize);
    qEntityLogicFuzzRoundTrip<qCEntityCpntSelectorEntrySettings>(a_pData, a_sSize);
    qEntityLogicFuzzRoundTrip<qCEntityCpntSelectorSettings>(a_pData, a_sSize);
    qEntityLogicFuzzRoundTrip<qCMixerValue>(a_pData, a_sSize);
    qEntityLogicFuzzRoundTrip<qCEntityCpntValueMixerSettings>(a_pData, a_sSize);
    qEntityLogicFuzzRoundTrip<qCEntityCpntSequenceSettings>(a_pData, a_sSize);
    qEntityLogicFuzzRoundTrip<qCEntityCpntTimerSettings>(a_pData, a_sSize);
    qEntityLogicFuzzRoundTrip<qCEntityCpntConstantValueSettings>(a_pData, a_sSize);
    qEntityLogicFuzzRoundTrip<qCEntityCpntBasicRandomSettings>(a_pData, a_sSize);
    qEntityLogicFuzzRoundTrip<qCEntityCpntBasicRandomPersistentData>(a_pData, a_sSize);
    qEntityLogicFuzzRoundTrip<qCEntityCpntNamedEventSettings>(a_pData, a_sSize);
    qEntityLogicFuzzRoundTrip<qCEntityCpntGameCallSettings>(a_pData, a_sSize);
}
