// Test kit of the game UI components: a UI manager with desktop 0, a game
// whose game desktop sits on it, an entity scene of that game, and a
// temporary archive "Ui" holding description levels written by the level
// writer. The level "Hud" holds the description "HudDesc" (a frame "FRAME"
// with a label "NAME", a picture, an animated picture, a gauge "HP" and a
// circular gauge; both pictures show the cooked texture "Sheet.png") and a
// second description "OtherDesc"; "Empty" holds none.
#pragma once

#include "Common/Engine/q2dWindowDesc.h"
#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameLevelLinks.h"
#include "Common/Engine/qGameStreamer.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Render/q2dGraphPlug.h"
#include "Common/Render/qTexture.h"
#include "Common/GameEntity/qEntityCpntGameUi.h"
#include "Common/GameEntity/qEntityCpntGpn_testutil.h"
#include "Common/GameEntity/qEntityCpntUiElements.h"
#include "Common/Resource/qGameLevelIdentifier.h"
#include "Common/Resource/qResource_testutil.h"
#include "Common/Ui/q2dAnimPictureDesc.h"
#include "Common/Ui/q2dCircularGaugeDesc.h"
#include "Common/Ui/q2dGaugeDesc.h"
#include "Common/Ui/q2dLabelDesc.h"
#include "Common/Ui/qUi_testutil.h"

extern qCTLibrary<qCGameStream> g_oGameStreamLibrary;

inline qCResourceRef GameUiTestSheetRef()
{
    return qCResourceRef("Ui"_qs, "Sheet.png"_qs, qCTRegisterClass<qCTexture>::MetaClass(), false);
}

inline qCResourceRef GameUiTestRef(char const* a_szName)
{
    return qCResourceRef("Ui"_qs, qCTStr<char>((std::string(a_szName) + ".level.ot").c_str()), nullptr);
}

template <class T>
T* GameUiTestAddElement(qC2dElementDesc& a_roParent, char const* a_szName)
{
    T* const p = static_cast<T*>(a_roParent.NewChild(*qCTRegisterClass<T>::MetaClass()));
    if (p && a_szName)
        p->m_sName = qCTStr<char>(a_szName);
    return p;
}

// Written before the libraries start, read back through the streamer.
class qCGameUiTestArchive
{
public:
    qCGameUiTestArchive()
    {
        m_oTree.AddFolder("Ui");
        {
            qCGameLevel oLevel;
            qC2dWindowDescGo* const pHud = q2dGraphCreate<qC2dWindowDescGo>();
            pHud->SetGoName("HudDesc"_qs);
            qC2dElementDesc& r = pHud->m_oRootElement;
            r.m_sName = "ROOT"_qs;
            qC2dElementDesc* const pFrame = GameUiTestAddElement<qC2dElementDesc>(r, "FRAME");
            GameUiTestAddElement<qC2dLabelDesc>(*pFrame, "NAME");
            GameUiTestAddElement<qC2dPictureDesc>(r, "PIC")->m_rrTexture = GameUiTestSheetRef();
            qC2dAnimPictureDesc* const pAnim = GameUiTestAddElement<qC2dAnimPictureDesc>(r, "ANIM");
            pAnim->Ui_SetPic(GameUiTestSheetRef());
            pAnim->Ui_SetGridSize(qCUInt2(2, 3));
            GameUiTestAddElement<qCUIGaugeDesc>(r, "HP");
            GameUiTestAddElement<qCUICircularGaugeDesc>(r, "RING");
            GameUiTestAddElement<qCUIGaugeDesc>(*pFrame, "MP");
            oLevel.AddGameObject(*pHud);
            qC2dWindowDescGo* const pOther = q2dGraphCreate<qC2dWindowDescGo>();
            pOther->SetGoName("OtherDesc"_qs);
            pOther->m_oRootElement.m_sName = "OTHER"_qs;
            oLevel.AddGameObject(*pOther);
            Write(oLevel, "Hud");
        }
        {
            qCGameLevel oLevel;
            Write(oLevel, "Empty");
        }
        m_oTree.Write(m_oTree / "Ui/Sheet.png", "x");         // the entry the cooked texture needs
        m_oTree.Write(m_oTree / "EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        g_oArchiveManager.Init(qCTStr<char>(m_oTree.Path()));
        qStartLibrariesOnTree(m_oTree);
        std::vector<unsigned char> const vPixels(4 * 4 * 4, 200);
        m_bSheetWritten = qWriteCookedTexture(GameUiTestSheetRef(), qCUInt2(4, 4), qSTexturePixelFormat::RGBA8,
                                              vPixels.data(), vPixels.size());
        m_oDefaultRequest = g_oGameStreamLibrary.m_oDefaultRequest;
        g_oGameStreamLibrary.m_oDefaultRequest = qCRscRequest(9);   // the archive has no cooked data
    }
    ~qCGameUiTestArchive()
    {
        g_oGameStreamLibrary.m_oDefaultRequest = m_oDefaultRequest;
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
    }
    void Write(qCGameLevel& a_roLevel, char const* a_szName)
    {
        qCGameLevelIdentifier oId;
        qCGameLevelLinks oLinks;
        oId.m_oIdentifier.m_oRef = GameUiTestRef(a_szName);
        oId.m_oIdentifier.m_oId.m_u32Val1 = 1;
        std::string const sPath = m_oTree / (std::string("Ui/") + a_szName + ".level.ot");
        ASSERT_TRUE(a_roLevel.SaveToTextFile(qCTStr<char>(sPath.c_str()), false, &oId, &oLinks));
    }

    qCTestResourceTree m_oTree;
    qCRscRequest m_oDefaultRequest;
    bool m_bSheetWritten = false;
};

struct qCGameUiTestGame : qIGame
{
};

// Members go in reverse: the entities and the scene first, the archive last.
class qCGameUiTest : public qCUiTest
{
public:
    qCGameUiTest() : m_oWorld(false, false)
    {
        m_pDesktop->SetSize(1280, 720, true);
        m_oGame.PostModuleInitialization();
        // A camera on its target projects nothing: points are device coordinates.
        m_oGame.GrabCamera().m_vPos = qCVec3(0.0f, 0.0f, 0.0f);
        m_oGame.GrabCamera().m_vTarget = qCVec3(0.0f, 0.0f, 0.0f);
        m_oWorld.m_oScene._SetGame(&m_oGame);
        m_oWorld.m_oScene.GrabStreamer().m_oRequest = qCRscRequest(9);
    }
    ~qCGameUiTest() override { m_oWorld.m_oScene.m_pContext->m_oSpawner.DespawnAll(); }

    qCGameUiDesktop& GameDesktop() { return *m_oGame.GetGameDesktop(); }
    qCStreamedGameLevel* Entry(char const* a_szName)
    {
        return m_oWorld.m_oScene.GrabStreamer().FindLevel(GameUiTestRef(a_szName));
    }
    unsigned int Uses(char const* a_szName)
    {
        qCStreamedGameLevel const* const p = Entry(a_szName);
        return p ? p->m_uMasterCount : 0u;
    }
    // A game UI component settings "Ui" on the kind, built from the level.
    static qCEntityCpntGameUiSettings* AddGameUi(qCEntitySettings& a_roKind, char const* a_szName, char const* a_szLevel,
                                                 bool a_bAuto = true)
    {
        qCEntityCpntGameUiSettings* const p = qCGpnTestWorld::AddCpnt<qCEntityCpntGameUiSettings>(a_roKind, a_szName, a_bAuto);
        if (a_szLevel)
            p->m_rrUiLevel = GameUiTestRef(a_szLevel);
        return p;
    }

    qCGameUiTestArchive m_oArchive;
    qCGameUiTestGame m_oGame;
    qCGpnTestWorld m_oWorld;
};
