// Seeds of the stored-object fuzz target for the UI, light and spawner
// components: settings game objects holding one settings object of each kind
// at every minor of the kind, the awkward values a file can carry (unknown
// label types, spawn counts at and past the limit, long and non-ASCII window
// ids), and window-description objects at their older minors. Used by the
// seed tool only.
#pragma once

#include <cstdio>
#include <string>

#include "Common/Engine/q2dWindowDesc.h"
#include "Common/GameEntity/qEntityCpntEntitySpawner.h"
#include "Common/GameEntity/qEntityCpntGameUi.h"
#include "Common/GameEntity/qEntityCpntPerception_seeds.h"
#include "Common/GameEntity/qEntityCpntPointLight.h"
#include "Common/GameEntity/qEntityCpntUiElements.h"
#include "Common/Render/q2dGraphPlug.h"
#include "Common/Ui/q2dGaugeDesc.h"
#include "Common/Ui/q2dLabelDesc.h"

namespace qEntityCpntUiSeeds
{
template <class T>
T* New()
{
    return qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
}

// A settings game object "Eye" with a game UI "Ui" and the given settings.
template <class T>
qCEntitySettingsGo* NewGoWithUi(T* a_pSettings)
{
    qCEntitySettingsGo* const pGo = qEntityCpntPerceptionSeeds::NewGo(a_pSettings);
    qCEntityCpntGameUiSettings* const pUi = New<qCEntityCpntGameUiSettings>();
    pUi->m_oCpntId.SetName("Ui"_qs);
    pUi->m_bAutoActivate = true;
    pUi->m_rrUiLevel = qCResourceRef("Ui"_qs, "Hud.level.ot"_qs, nullptr);
    pGo->GrabEntitySettings().m_vpCpntSettings.AddParam(pUi);
    return pGo;
}

inline void WriteSeed(std::string const& a_sFolder, std::string const& a_sName, qCEntitySettingsGo& a_roGo, bool a_bMustLoad)
{
    std::string const sBytes = SaveBinary(a_roGo);
    Write(a_sFolder, a_sName + ".ob", sBytes);
    qCEntitySettingsGo* const p = New<qCEntitySettingsGo>();
    if (LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(sBytes.data()), sBytes.size(), *p) != a_bMustLoad)
        std::fprintf(stderr, "seed %s %s\n", a_sName.c_str(), a_bMustLoad ? "does not load" : "loads");
    qISerializer::_DestroyObject(p);
}

inline void WriteAll(std::string const& a_sFolder)
{
    using qEntityCpntPerceptionSeeds::NewGo;
    using qEntityCpntPerceptionSeeds::WriteMinors;

    // Game UI: a child of another game UI, at every minor.
    qCEntityCpntGameUiSettings* const pUi = New<qCEntityCpntGameUiSettings>();
    pUi->m_rrUiLevel = qCResourceRef("Ui"_qs, "Hud.level.ot"_qs, nullptr);
    pUi->m_iUiLayer = 3;
    pUi->m_fScreenOffset = 0.25f;
    pUi->m_oParentUi.m_oCpntName.SetName("Ui"_qs);
    pUi->m_sParentWindowId = "FRAME"_qs;
    qCEntitySettingsGo* pGo = NewGoWithUi(pUi);
    WriteMinors<qCEntityCpntGameUiSettings>(a_sFolder, "ui-gameui", *pGo, 3);
    pUi->m_sParentWindowId = qCTStr<char>(std::string(300, 'W').c_str());
    WriteSeed(a_sFolder, "ui-gameui-long-id", *pGo, true);
    pUi->m_sParentWindowId = qCTStr<char>("\xC3\xA9\xFF\x80");
    WriteSeed(a_sFolder, "ui-gameui-high-bytes", *pGo, true);
    qISerializer::_DestroyObject(pGo);

    // The four elements beside a game UI; the label at both minors and odd types.
    qCEntityCpntFrameUiSettings* const pFrame = New<qCEntityCpntFrameUiSettings>();
    pFrame->m_sWindowId = "FRAME"_qs;
    pFrame->m_fHiddenAlpha = 0.0f;
    pGo = NewGoWithUi(pFrame);
    WriteMinors<qCEntityCpntFrameUiSettings>(a_sFolder, "ui-frame", *pGo, 0);
    qISerializer::_DestroyObject(pGo);
    qCEntityCpntLabelUiSettings* const pLabel = New<qCEntityCpntLabelUiSettings>();
    pLabel->m_eValueType = qSEntityCpntLabelUiPicker::Float;
    pLabel->m_oFloatValue.m_oCpntId.SetName("Gpn"_qs);
    pLabel->m_oFloatValue.m_iValueId = 1;
    pGo = NewGoWithUi(pLabel);
    WriteMinors<qCEntityCpntLabelUiSettings>(a_sFolder, "ui-label", *pGo, 1);
    for (int iType : {-1, 3})
    {
        pLabel->m_eValueType = iType;
        WriteSeed(a_sFolder, "ui-label-type" + std::to_string(iType), *pGo, true);
    }
    pLabel->m_sWindowId = qCTStr<char>(std::string(300, 'L').c_str());
    WriteSeed(a_sFolder, "ui-label-long-id", *pGo, true);
    pLabel->m_sWindowId = qCTStr<char>("\x80\xFE");
    WriteSeed(a_sFolder, "ui-label-high-bytes", *pGo, true);
    qISerializer::_DestroyObject(pGo);
    qCEntityCpntPictureUiSettings* const pPicture = New<qCEntityCpntPictureUiSettings>();
    pPicture->m_sWindowId = "PIC"_qs;
    pGo = NewGoWithUi(pPicture);
    WriteMinors<qCEntityCpntPictureUiSettings>(a_sFolder, "ui-picture", *pGo, 1);
    qISerializer::_DestroyObject(pGo);
    qCEntityCpntGaugeUiSettings* const pGauge = New<qCEntityCpntGaugeUiSettings>();
    pGauge->m_oRatioValue.m_oDefaultValue.SetValue(-3.5f);
    pGo = NewGoWithUi(pGauge);
    WriteMinors<qCEntityCpntGaugeUiSettings>(a_sFolder, "ui-gauge", *pGo, 0);
    qISerializer::_DestroyObject(pGo);

    // Point light with a range of 0.
    qCEntityCpntPointLightSettings* const pLight = New<qCEntityCpntPointLightSettings>();
    pLight->m_oRangeValue.m_oDefaultValue.SetValue(0.0f);
    pGo = NewGo(pLight);
    WriteMinors<qCEntityCpntPointLightSettings>(a_sFolder, "light", *pGo, 0);
    qISerializer::_DestroyObject(pGo);

    // Spawner of itself in both owning modes at every minor, then the counts around the limit.
    qCEntityCpntEntitySpawnerSettings* const pSpawner = New<qCEntityCpntEntitySpawnerSettings>();
    pSpawner->m_oEntitySettings.SetTargetName("level:Self"_qs);
    pSpawner->m_uCount = 1;
    pSpawner->m_fSpeed = 1.5f;
    pSpawner->m_bAttachToSpawner = true;
    pGo = NewGo(pSpawner);
    WriteMinors<qCEntityCpntEntitySpawnerSettings>(a_sFolder, "spawner-attached", *pGo, 3);
    pSpawner->m_bAttachToSpawner = false;
    pSpawner->m_bSpawnWhileActive = true;
    WriteMinors<qCEntityCpntEntitySpawnerSettings>(a_sFolder, "spawner-while-active", *pGo, 3);
    pSpawner->m_bSpawnWhileActive = false;
    // The counts are about loading: spawning 65,536 entities would make one slow seed.
    pSpawner->m_oEntitySettings.SetTargetName("level:Nobody"_qs);
    struct
    {
        unsigned int m_uCount;
        bool m_bLoads;
    } const aCounts[] = {{0u, true}, {65536u, true}, {65537u, false}, {0xFFFFFFFFu, false}};
    for (auto const& c : aCounts)
    {
        pSpawner->m_uCount = c.m_uCount;
        WriteSeed(a_sFolder, "spawner-count-" + std::to_string(c.m_uCount), *pGo, c.m_bLoads);
    }
    qISerializer::_DestroyObject(pGo);
    qCEntityCpntDespawnSettings* const pDespawn = New<qCEntityCpntDespawnSettings>();
    pGo = NewGo(pDespawn);
    WriteMinors<qCEntityCpntDespawnSettings>(a_sFolder, "despawn", *pGo, 0);
    qISerializer::_DestroyObject(pGo);

    // Window descriptions at minors 0, 2, 3 and 5, with a label and a gauge.
    qC2dWindowDescGo* const pDesc = q2dGraphCreate<qC2dWindowDescGo>();
    pDesc->SetGoName("HudDesc"_qs);
    pDesc->m_bAutoBuild = true;
    pDesc->m_fShowHideTime = 0.5f;
    pDesc->m_oRootElement.m_sName = "ROOT"_qs;
    pDesc->m_oRootElement.NewChild(*qCTRegisterClass<qC2dLabelDesc>::MetaClass())->m_sName = "NAME"_qs;
    pDesc->m_oRootElement.NewChild(*qCTRegisterClass<qCUIGaugeDesc>::MetaClass())->m_sName = "HP"_qs;
    for (unsigned int uMinor : {0u, 2u, 3u, 5u})
        for (bool bBinary : {false, true})
            Write(a_sFolder, "window-desc-minor" + std::to_string(uMinor) + (bBinary ? ".ob" : ".ot"),
                  qEntityCpntPerceptionSeeds::SaveAtMinor<qC2dWindowDescGo>(*pDesc, uMinor, bBinary));
    qISerializer::_DestroyObject(pDesc);
}
} // namespace qEntityCpntUiSeeds
