// The 2D manager: its fonts and their localized file, the screen update that
// keeps the toolkit's metric at the screen's aspect, and the 2D pass's order.
#include "K/KModules/KGL/2d/CManager2d.h"

#include <cstring>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/2d/CFlashMessageBox2d.h"
#include "K/KModules/KGL/2d/CMenuManager.h"
#include "K/KModules/KGL/2d/CScene2d.h"
#include "K/KModules/KGL/2d/IKNode2d.h"
#include "K/KModules/KGL/2d/Maestro/Manager/CKFlashManager.h"
#include "K/KModules/KGL/Main/CRenderer.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "K/KModules/KGL/Main/CTextureManager.h"
#include "K/KModules/KGL/Main/IAccumulator.h"
#include "SceneLib/src/LwIm3D.h"
#include "SceneLib/src/LwImage.h"
#include "SceneLib/src/LwTexture.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/tool/2d/Lt2dDevice.h"
#include "SceneLib/tool/2d/Lt2dFont.h"

K_REGISTER_CLASS(CManager2d, 13, CManager2d::c_uClassID, 1);

namespace manager2d
{
// Null until a renderer exists, so each caller tests the result before using it.
CKFlashManager* Flash()
{
    return g_pRenderer ? g_pRenderer->m_pFlashManager : nullptr;
}

LwCamera* ScreenCamera()
{
    return g_pRenderer && g_pRenderer->m_pScreen ? g_pRenderer->m_pScreen->m_pScreenSpaceCamera : nullptr;
}

LwTexture* LinearFilter(LwTexture* a_pTexture, void*)
{
    LwTextureSetFilterMode(a_pTexture, 2);
    return a_pTexture;
}
}  // namespace manager2d

// Destroys the fonts still held. DestroyManager empties the slots it frees, so running after it
// destroys nothing twice; the font textures and the toolkit are left to DestroyManager.
CManager2d::~CManager2d()
{
    DestroyLocalizedData();
}

// Only forgets the scenes and the menu manager, without destroying them. Lowering the flag keeps
// Render from updating the screen until a load or a camera change raises it again.
void CManager2d::Destroy()
{
    IRendableObject::Destroy();
    m_pMainScene = m_pBackScene = m_pTextBoxScene = nullptr;
    m_pMenuManager = nullptr;
    m_bScreenUpdate = false;
}

void CManager2d::InitializeManager()
{
    // The slots are overwritten without destroying what they hold, so this must not run while
    // fonts are loaded.
    for (Lt2dFont*& rFont : m_apFonts)
    {
        rFont = nullptr;
    }
    m_u32GameWord = 0;
    m_pMainScene = m_pBackScene = m_pTextBoxScene = nullptr;
    m_pMenuManager = nullptr;
    m_bScreenUpdate = true;
    Lt2dOpen(manager2d::ScreenCamera());
}

// The fonts leave the toolkit's font dictionary and the textures leave its texture dictionary
// before Lt2dClose takes the toolkit down.
void CManager2d::DestroyManager()
{
    DestroyLocalizedData();
    DropFontTextures();
    Lt2dClose();
}

int CManager2d::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IRendableObject::Load(a_pFile, a_eType))
    {
        return 0;
    }
    // Stays true for the types without a case, which read nothing here and succeed.
    bool bRead = true;
    switch (a_eType)
    {
    case eSerializationLevel:
        // The references are stored in this order. The chain stops at the first failure, so the
        // later ones are then left unread.
        bRead = KReadTypedReference(a_pFile, m_pMenuManager, CMenuManager::c_uIdent) &&
                KReadTypedReference(a_pFile, m_pMainScene, CScene2d::c_uIdent) &&
                KReadTypedReference(a_pFile, m_pBackScene, CScene2d::c_uIdent) &&
                KReadTypedReference(a_pFile, m_pTextBoxScene, CScene2d::c_uIdent);
        break;
    case eSerializationGame:
        bRead = KFileReadExact(a_pFile, &m_u32GameWord, 4);
        break;
    case eSerializationGlobalTexts:
        bRead = LoadLocalizedData(a_pFile) == 1;
        break;
    default:
        break;
    }
    if (!bRead)
    {
        return 0;
    }
    // A load may bring new nodes, so the next Render sends the screen size through the scenes
    // again.
    m_bScreenUpdate = true;
    return 1;
}

// Reads a texture count, then a name and an image chunk for each, then a font count, then a slot
// id, a font chunk and a name for each. Returns 1 only if all of it was read. After a failure the
// textures and fonts read so far stay with the manager, to be freed by the usual calls.
int CManager2d::LoadLocalizedData(IKFile* a_pFile)
{
    LwStream* pStream = a_pFile->m_pLwStream;
    if (!pStream)
    {
        return 0;
    }
    DropFontTextures();
    LwTexDictionary* pCurrent = LwTexDictionaryGetCurrent();
    LwTexDictionary* pDict = LwTexDictionaryCreate();
    if (!pDict)
    {
        return 0;
    }
    // The new dictionary is current only while the images are turned into textures. A failed read
    // ends the loop instead of returning, so the previous dictionary is put back in either case.
    LwTexDictionarySetCurrent(pDict);
    char szName[c_iFontNameSize];
    uint32_t u32Textures = 0;
    bool bRead = KFileReadExact(a_pFile, &u32Textures, 4);
    // Each image takes a name length and a chunk header at least.
    bRead = bRead && u32Textures <= static_cast<uint64_t>(KFileBytesLeft(a_pFile)) / 14;
    // The count has been checked against the bytes left: 140 bytes allow at most 10 images, so a
    // corrupt count is refused before the first image is read.
    for (uint32_t i = 0; bRead && i < u32Textures; ++i)
    {
        // Starts null for each image, so a failure at the name or the chunk leaves nothing to
        // destroy.
        LwImage* pImage = nullptr;
        // The name has to be read to reach the image chunk behind it, but it is not used here.
        bRead = a_pFile->ReadString(szName, c_iFontNameSize) != 0 && LwStreamFindChunk(pStream, 24, nullptr, nullptr) &&
                (pImage = LwImageStreamRead(pStream)) != nullptr;
        if (pImage)
        {
            CTextureManager::CreateRasterFromImage(pImage, false);
            LwImageDestroy(pImage);
        }
    }
    LwTexDictionarySetCurrent(pCurrent);
    LwTexDictionaryForAllTextures(pDict, &manager2d::LinearFilter, nullptr);
    Lt2dFontTexDictionarySet(pDict);
    // Kept even after a failed read, so that DropFontTextures can free a partly filled dictionary.
    m_pFontTextures = pDict;
    if (!bRead)
    {
        return 0;
    }

    uint32_t u32Fonts = 0;
    if (!KFileReadExact(a_pFile, &u32Fonts, 4))
    {
        return 0;
    }
    // Names go to the buffers in reading order: more than ten fonts cannot be named.
    for (uint32_t i = 0; i < u32Fonts; ++i)
    {
        uint32_t u32Id = 0;
        // Two limits apply: i picks the name buffer and u32Id the font slot. A first font with id
        // 4 goes to slot 4 but uses name buffer 0. The id is checked before it indexes anything.
        if (i >= c_uFontCount || !KFileReadExact(a_pFile, &u32Id, 4) || u32Id >= c_uFontCount ||
            !LwStreamFindChunk(pStream, lt2dID_FONT, nullptr, nullptr))
        {
            return 0;
        }
        Lt2dFont* pFont = Lt2dFontStreamRead(pStream);
        if (!pFont)
        {
            return 0;
        }
        if (a_pFile->ReadString(szName, c_iFontNameSize) == 0)
        {
            // The font is in neither a slot nor the dictionary yet, so nothing else would free it.
            Lt2dFontDestroy(pFont);
            return 0;
        }
        if (Lt2dFont* pOld = m_apFonts[u32Id])
        {
            // A slot read twice: the earlier font leaves the dictionary first.
            _lt2dFontDictionaryRemoveFont(pOld);
            Lt2dFontDestroy(pOld);
        }
        m_apFonts[u32Id] = pFont;
        // szName is reused for the next font and gone on return, so the font is registered under
        // the manager's own copy of the name.
        std::memcpy(m_aszFontNames[i], szName, sizeof szName);
        _lt2dFontDictionaryAddFont(pFont, m_aszFontNames[i]);
    }
    return 1;
}

void CManager2d::DropFontTextures()
{
    // Only the dictionary this manager made: the toolkit's own default goes with Lt2dClose.
    if (m_pFontTextures)
    {
        // The toolkit must not be left pointing at a dictionary that is about to be destroyed.
        if (Lt2dFontTexDictionaryGet() == m_pFontTextures)
        {
            Lt2dFontTexDictionarySet(nullptr);
        }
        LwTexDictionaryDestroy(m_pFontTextures);
        m_pFontTextures = nullptr;
    }
}

// Each font leaves the dictionary before it is destroyed, and its slot is cleared, so a second
// call does nothing.
void CManager2d::DestroyLocalizedData()
{
    for (Lt2dFont*& rFont : m_apFonts)
    {
        if (rFont)
        {
            _lt2dFontDictionaryRemoveFont(rFont);
            Lt2dFontDestroy(rFont);
            rFont = nullptr;
        }
    }
}

// Sends code 6 through the nodes first, then lets the Flash manager update its own data.
void CManager2d::UpdateLocalizedData(bool a_b, CKUErrorReporting* a_pReporting)
{
    RecursiveNodeReach(6, nullptr);
    if (CKFlashManager* pFlash = manager2d::Flash())
    {
        pFlash->UpdateLocalizedData(a_b, a_pReporting);
    }
}

void CManager2d::RecursiveNodeReach(uint8_t a_u8Code, void* a_pData)
{
    // The main scene stands for a loaded 2D layout: without it no other scene, the menu manager or
    // the Flash texts are reached either.
    if (!m_pMainScene)
    {
        return;
    }
    m_pMainScene->RecursiveNodeReach(a_u8Code, a_pData);
    if (m_pTextBoxScene)
    {
        m_pTextBoxScene->RecursiveNodeReach(a_u8Code, a_pData);
    }
    if (m_pMenuManager)
    {
        m_pMenuManager->RecursiveNodeReach(a_u8Code, a_pData);
    }
    if (m_pBackScene)
    {
        m_pBackScene->RecursiveNodeReach(a_u8Code, a_pData);
    }
    // Flash texts are not nodes of the scenes, so code 3 refreshes them separately, after all the
    // nodes.
    if (CKFlashManager* pFlash = a_u8Code == 3 ? manager2d::Flash() : nullptr)
    {
        pFlash->RefreshAllTexts();
    }
}

bool CManager2d::ChangeCam(LwCamera* a_pCamera)
{
    if (!a_pCamera)
    {
        return false;
    }
    // Raised before the device call, so the metric is worked out again at the next Render even if
    // that call fails.
    m_bScreenUpdate = true;
    return Lt2dDeviceSetCamera(manager2d::ScreenCamera()) != 0;
}

// Returns true only when an update was done. Without a screen or its rasters the flag stays
// raised, so the request is tried again at the next Render.
bool CManager2d::UpdateScreen()
{
    CScreen* pScreen = g_pRenderer ? g_pRenderer->m_pScreen : nullptr;
    if (!m_bScreenUpdate || !pScreen || !pScreen->HasRasters())
    {
        return false;
    }
    Lt2dDeviceSetCamera(pScreen->m_pScreenSpaceCamera);
    // The metric is set under an identity matrix, and the pop then restores the caller's matrix.
    Lt2dCTMPush();
    Lt2dCTMSetIdentity();
    float fW, fH;
    K2dScreenSize(fW, fH);
    // Height is always 1 and width the aspect: 1280 by 720 gives a metric about 1.778 wide.
    m_fAspect = fW / fH;
    Lt2dDeviceSetMetric(0.0f, 0.0f, m_fAspect, 1.0f);
    Lt2dCTMPop();
    m_bScreenUpdate = false;
    // Code 0 goes out only once the new metric and m_fAspect are in place, so nodes that read them
    // get the new values.
    RecursiveNodeReach(0, nullptr);
    if (CKFlashManager* pFlash = manager2d::Flash())
    {
        pFlash->RefreshSize();
    }
    return true;
}

// Finds the a_uNum-th loaded font, counting from 0 and skipping empty slots. With only slots 2 and
// 5 filled, 1 gives slot 5. a_pSlot is written only when a font is found.
Lt2dFont* CManager2d::GetFontByNum(unsigned a_uNum, unsigned* a_pSlot) const
{
    if (a_uNum >= c_uFontCount)
    {
        return nullptr;
    }
    for (unsigned u = 0; u < c_uFontCount; ++u)
    {
        // The null test comes first, so an empty slot does not use up a count.
        if (m_apFonts[u] && a_uNum-- == 0)
        {
            if (a_pSlot)
            {
                *a_pSlot = u;
            }
            return m_apFonts[u];
        }
    }
    return nullptr;
}

bool CManager2d::SetIntergapSpacing(unsigned a_uId, float a_fSpacing)
{
    Lt2dFont* pFont = GetFontById(a_uId);
    return pFont && Lt2dFontSetIntergapSpacing(pFont, a_fSpacing) != nullptr;
}

// Returns 0 when the node is missing or not a text box, or when there is no text box scene;
// otherwise what AddNode returns.
unsigned CManager2d::AddTextBox(IKNode2d* a_pNode)
{
    if (!a_pNode || a_pNode->m_u8Kind != IKNode2d::c_u8KindTextBox || !m_pTextBoxScene)
    {
        return 0;
    }
    return m_pTextBoxScene->AddNode(a_pNode);
}

void CManager2d::RemoveTextBox(unsigned a_uIndex)
{
    if (m_pTextBoxScene)
    {
        m_pTextBoxScene->RemoveNode(a_uIndex);
    }
}

// The 0 to 1 space has y going up and pixels have it going down, so y is flipped: on 640 by 480,
// (0.25, 0.25) becomes (160, 360).
void CManager2d::Coord01ToPixel(CVector2& a_rOut, CVector2 const& a_rIn)
{
    float fW, fH;
    K2dScreenSize(fW, fH);
    a_rOut = CVector2{fW * a_rIn.x, (1.0f - a_rIn.y) * fH};
}

// Undoes Coord01ToPixel: (160, 360) on 640 by 480 is (0.25, 0.25) again. The screen size must not
// be zero.
void CManager2d::CoordPixelTo01(CVector2& a_rOut, CVector2 const& a_rIn)
{
    float fW, fH;
    K2dScreenSize(fW, fH);
    a_rOut = CVector2{a_rIn.x / fW, 1.0f - a_rIn.y / fH};
}

// For sizes and distances, not positions, so y is scaled without the flip: (0.25, 0.25) on 640 by
// 480 becomes (160, 120).
void CManager2d::Value01ToPixel(CVector2& a_rOut, CVector2 const& a_rIn)
{
    float fW, fH;
    K2dScreenSize(fW, fH);
    a_rOut = CVector2{fW * a_rIn.x, fH * a_rIn.y};
}

void CManager2d::ValuePixelTo01(CVector2& a_rOut, CVector2 const& a_rIn)
{
    float fW, fH;
    K2dScreenSize(fW, fH);
    a_rOut = CVector2{a_rIn.x / fW, a_rIn.y / fH};
}

void CManager2d::PreUpdate(IKTime* a_pTime)
{
    if (CKFlashManager* pFlash = manager2d::Flash())
    {
        pFlash->PreUpdate(a_pTime);
    }
}

void CManager2d::UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime)
{
    if (CKFlashManager* pFlash = manager2d::Flash())
    {
        pFlash->Update(a_pTime);
    }
    // Clears the old accumulator bits before setting this manager's own and leaves the other flags
    // alone.
    m_ui32RenderingFlags = (m_ui32RenderingFlags & ~c_u32AccumulatorMask) | c_u32Accumulator;
    KAddToAccumulator(a_ppAccumulators, this);
}

void CManager2d::Apply2DDefaultRenderStates()
{
    // The render state call takes its value as a pointer, so plain integers are carried in one.
    auto const set = [](int a_iState, uintptr_t a_uValue) {
        LwRenderStateSet(static_cast<LwRenderState>(a_iState), reinterpret_cast<void*>(a_uValue));
    };
    set(29, 8);
    set(6, 0);
    set(8, 0);
    set(7, 2);
    set(20, 1);
    set(10, static_cast<uintptr_t>(CMaterial::m_saeSrcBlendFunction[CMaterial::eBlendAlpha]));
    set(11, static_cast<uintptr_t>(CMaterial::m_saeDstBlendFunction[CMaterial::eBlendAlpha]));
    set(14, 0);
}

// The drawing order is the stacking order: back scene, Flash, menus, main scene, then text boxes
// over the rest. A pending screen update comes first, so that everything is drawn with the current
// metric.
void CManager2d::Render(IKTime* a_pTime)
{
    if (m_bScreenUpdate)
    {
        UpdateScreen();
    }
    // The push can fail or have no renderer, and the pop at the end must match it, so the outcome
    // is remembered.
    bool const bPushed = g_pRenderer && g_pRenderer->PushRenderStates();
    Apply2DDefaultRenderStates();
    if (m_pBackScene)
    {
        m_pBackScene->Render(a_pTime);
    }
    if (CKFlashManager* pFlash = manager2d::Flash())
    {
        pFlash->Render(a_pTime);
    }
    if (m_pMenuManager)
    {
        m_pMenuManager->Render(a_pTime);
    }
    if (m_pMainScene)
    {
        m_pMainScene->Render(a_pTime);
    }
    if (m_pTextBoxScene)
    {
        m_pTextBoxScene->Render(a_pTime);
    }
    if (bPushed)
    {
        g_pRenderer->PopRenderStates();
    }
}

// Draws the message box alone, without the scenes or the default render states. Having no box
// counts as success, so only the box's own Render can return false.
bool CManager2d::RenderMsgBox(IKTime* a_pTime)
{
    if (m_bScreenUpdate)
    {
        UpdateScreen();
    }
    // Without a box there is nothing to draw.
    CFlashMessageBox2d* pBox = m_pMenuManager ? m_pMenuManager->GetMessageBox() : nullptr;
    return pBox ? pBox->Render(a_pTime) : true;
}

bool CManager2d::GetRenderingProperties(bool& a_rFog, unsigned char& a_rAlpha, bool& a_rZ,
                                        CMaterial::EBlendMode& a_rBlend) const
{
    a_rFog = false;
    a_rAlpha = 255;
    a_rZ = false;
    a_rBlend = CMaterial::eBlendAlpha;
    return false;
}

bool CManager2d::CanBeUpdated()
{
    // Without a renderer there is no flag to suspend the 2D pass, so the answer is true.
    return !(g_pRenderer && (g_pRenderer->m_ui32Flags & CRenderer::eFlag2DSuspended));
}

void CManager2d::ComputeSortingCoef(ESortingOrder a_eOrder)
{
    // Orders 1 and 2 give the whole 2D pass a fixed 0.5; other orders give 0.
    m_fSortingCoef = a_eOrder == 1 || a_eOrder == 2 ? 0.5f : 0.0f;
}
