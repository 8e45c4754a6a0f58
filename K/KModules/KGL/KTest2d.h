// Test helpers of the 2D layer: the graphics module started with a screen of
// the test's size and the real 2D manager, a text dictionary of the test's
// strings and variables, a font whose drawing records what it is asked to
// draw (text, the CTM, the brush colour) instead of drawing, and writers of
// the 2D objects' stored forms. Tests and the malformed-input harness only.
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "K/KBasic/KReference.h"
#include "K/KCore/CFileInMem.h"
#include "K/KCore/CLocManager.h"
#include "K/KCore/CTexture.h"
#include "K/KCore/KTestFile.h"
#include "K/KCore/KTestLevel.h"
#include "K/KModules/KGL/2d/CManager2d.h"
#include "K/KModules/KGL/2d/IKNode2d.h"
#include "K/KModules/KGL/KLwFileSystem.h"
#include "K/KModules/KGL/KTestGeometry.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/Main/CRenderer.h"
#include "SceneLib/tool/2d/Lt2dDevice.h"
#include "SceneLib/tool/2d/Lt2dFont.h"
#include "SceneLib/tool/2d/Lt2dTestHost.h"

namespace kgl
{
// One word the recording font was asked to show.
struct SShown
{
    std::string m_sText;
    LwMatrix m_Ctm;  // the CTM the text built, without the device
    LwRGBA m_Colour;
    float m_fHeight;
};

inline std::vector<SShown>& Shown()
{
    static std::vector<SShown> s_Shown;
    return s_Shown;
}

inline Lt2dFont* RecordShow(Lt2dFont* a_pFont, LwChar const* a_pText, LwReal a_fHeight, LwV2d*, Lt2dBrush* a_pBrush)
{
    SShown shown{a_pText, *_lt2dCTMGetDirect(), a_pBrush ? a_pBrush->flatColor : LwRGBA{255, 255, 255, 255},
                 a_fHeight};
    Shown().push_back(shown);
    return a_pFont;
}

// An outline font of height 1 whose printable ASCII glyphs (the space too)
// are a_fWidth glyph heights wide; it records instead of drawing.
inline Lt2dFont* RecordingFont(float a_fWidth = 0.5f)
{
    std::vector<std::pair<LwInt32, LwReal>> glyphs;
    for (LwInt32 c = 32; c < 127; ++c)
    {
        glyphs.emplace_back(c, a_fWidth);
    }
    Lt2dFont* pFont = Lt2dTestFont(glyphs, true);
    pFont->show = RecordShow;
    return pFont;
}

// The graphics module with the real 2D manager on a screen of the given
// size (its screen updated), a recording font in slot 0 as tall as the
// screen's pixel rows (the toolkit reports it 1 unit high) and a dictionary:
// texts 0.. as given, variables SCORE = 120, LIVES = 3 and X = 1234567890.
struct C2dWorld
{
    C2dWorld(uint32_t a_u32Width, uint32_t a_u32Height, std::vector<std::u16string> a_Texts = {})
        : m_W(false, false)
    {
        m_W.m_Host.m_u32Width = m_W.m_Params.m_u32Width = a_u32Width;
        m_W.m_Host.m_u32Height = m_W.m_Params.m_u32Height = a_u32Height;
        m_W.m_Params.m_u32Depth = 32;
        if (m_W.m_Graphic.InitializeModule(&m_W.m_Params) == 1 && m_W.m_Graphic.CreateRender(&m_W.m_Params))
        {
            m_W.m_pRenderer = m_W.m_Graphic.m_pRenderer;
            m_pManager = m_W.m_pRenderer->m_pManager2d;
            m_pManager->UpdateScreen();
            m_pManager->m_apFonts[0] = RecordingFont();
            m_pManager->m_apFonts[0]->height = static_cast<float>(a_u32Height);
        }
        if (a_Texts.empty())
        {
            a_Texts = {u"zero"};
        }
        CKTestMemFile game, texts;
        kwn::LocGameData(10, 0, uint32_t(a_Texts.size()), {{120, "SCORE"}, {3, "LIVES"}, {1234567890, "X"}})(&game);
        kwn::LocGlobalTexts({100}, {1}, {}, a_Texts)(&texts);
        game.m_uPosition = texts.m_uPosition = 0;
        m_bLoc = m_Loc.Load(&game, eSerializationGame) == 1 && m_Loc.Load(&texts, eSerializationGlobalTexts) == 1;
        m_bFiles = OpenLwFileSystem();
        Shown().clear();
    }
    ~C2dWorld()
    {
        if (m_bFiles)
        {
            CloseLwFileSystem();
        }
        if (m_pManager)
        {
            m_pManager->m_pMainScene = m_pManager->m_pBackScene = m_pManager->m_pTextBoxScene = nullptr;
            m_pManager->m_pMenuManager = nullptr;
        }
    }
    bool Ready() const { return m_pManager && m_bLoc && m_bFiles && m_pManager->m_fAspect > 0.0f; }

    CGraphicWorld m_W;
    CManager2d* m_pManager = nullptr;
    CLocManager m_Loc;
    bool m_bLoc = false;
    bool m_bFiles = false;  // the "ZQB:" device the chunks go through
};

// A 2D node's stored part.
struct SNode2dData
{
    uint8_t m_u8Kind = 0;
    uint8_t m_u8Flags = 0;
    uint8_t m_u8HAnchor = 0;
    uint8_t m_u8VAnchor = 0;
    IKSerializable* m_pOwner = nullptr;
    IKSerializable* m_pPrevious = nullptr;
    IKSerializable* m_pNext = nullptr;
    float m_fX = 0.0f;
    float m_fY = 0.0f;
    float m_fAngle = 0.0f;
};

inline bool WriteTestNode2d(IKFile* a_pFile, SNode2dData const& a_Data)
{
    uint8_t const au8Head[4] = {a_Data.m_u8Kind, a_Data.m_u8Flags, a_Data.m_u8HAnchor, a_Data.m_u8VAnchor};
    float const afRest[3] = {a_Data.m_fX, a_Data.m_fY, a_Data.m_fAngle};
    return a_pFile->Write(au8Head, 4) == 4 && KWriteReference(a_pFile, a_Data.m_pOwner) &&
           KWriteReference(a_pFile, a_Data.m_pPrevious) && KWriteReference(a_pFile, a_Data.m_pNext) &&
           a_pFile->Write(afRest, 12) == 12;
}

// An object's Save into a file, with the file's "ZQB:" stream for its chunks.
template <class TObject>
bool SaveWithStream(IKFile* a_pFile, TObject& a_rObject, ESerializationType a_eType = eSerializationLevel)
{
    return WithFileStream(a_pFile, [&](LwStream* a_pStream) {
        LwStream* pBefore = a_pFile->m_pLwStream;
        a_pFile->m_pLwStream = a_pStream;
        bool const bSaved = a_rObject.Save(a_pFile, a_eType) == 1;
        a_pFile->m_pLwStream = pBefore;
        return bSaved;
    });
}
}  // namespace kgl

namespace kgl
{
// Bytes read by a_Read from a memory file with its "ZQB:" stream, the
// references through a_pTable when given; -1 when no file opens.
template <class TRead>
int LoadWithStream(CGraphicWorld& a_W, std::vector<unsigned char> a_Bytes, TRead a_Read,
                   IKLoadingInterfaces* a_pTable = nullptr)
{
    CFileInMem block;
    block.Create(a_Bytes.data(), static_cast<unsigned>(a_Bytes.size()));
    IKFile* pFile = a_W.m_World.m_Files.OpenFile(reinterpret_cast<char const*>(&block), IKFile::eOpenRead,
                                                 CFileIOManager::eFileMemory, CFileIOManager::ePathData, true, -1,
                                                 nullptr);
    if (!pFile || !pFile->m_pLwStream)
    {
        a_W.m_World.m_Files.CloseFile(pFile);
        return -1;
    }
    pFile->m_pLoadingInterface = a_pTable;
    int const iResult = a_Read(pFile);
    a_W.m_World.m_Files.CloseFile(pFile);
    return iResult;
}
}  // namespace kgl

namespace kgl
{
// Reference tables that also carry textures by name: written as the saving
// manager writes them, read back among the textures the test made.
class C2dTestLoading : public CKTestLoadingInterface
{
public:
    unsigned ReadTexture(IKFile* a_pFile, CTexture*& a_pTexture) override
    {
        char szName[CTexture::c_iNameSize + 1];
        int const iRead = a_pFile->ReadString(szName, sizeof szName);
        a_pTexture = nullptr;
        for (CTexture* p : m_Textures)
        {
            if (iRead && std::strcmp(LwTextureGetName(p), szName) == 0)
            {
                a_pTexture = p;
            }
        }
        return static_cast<unsigned>(iRead);
    }
    std::vector<CTexture*> m_Textures;
};

class C2dTestSaving : public CKTestSavingInterface
{
public:
    unsigned WriteTexture(IKFile* a_pFile, CTexture* a_pTexture) override
    {
        std::string const sName = a_pTexture ? LwTextureGetName(a_pTexture) : "";
        int16_t const i16Length = static_cast<int16_t>(sName.size());
        return a_pFile->Write(&i16Length, 2) + a_pFile->Write(sName.data(), static_cast<unsigned>(sName.size()));
    }
};
}  // namespace kgl
