// The Flash text: its string objects' texts (localised, placeholder or
// given), fonts from the 2D manager's table and the box layout. The scene
// library keeps a string object's text as bytes ending in two zero bytes:
// 16-bit units for a wide-character font, else one byte per character.
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashText.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CLocManager.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/2d/CManager2d.h"
#include "K/KModules/KGL/2d/IKNode2d.h"
#include "K/KModules/KGL/2d/Maestro/Manager/CKFlashUI.h"
#include "SceneLib/tool/2d/Lt2dFont.h"
#include "SceneLib/tool/2d/Lt2dObject.h"

// Fills and lays out the scene string objects handed over through AddObject, which are held as
// plain pointers and not owned. Localised, placeholder and given texts all end in SetBytes, after
// being turned into the byte layout that each object's current font needs. That dependence sets
// the order for a font change: set the font, rewrite the text, then apply the alignment. The box
// width and alignment loaded from the file reach the string objects only through
// ApplyTextAlignment, which needs the interface for its scale.
K_REGISTER_CLASS(CKFlashText, 13, 31, 1);

namespace flashtext
{
// Narrow bytes with room for the two-byte terminator at any parity.
void SetBytes(Lt2dObject* a_pString, std::vector<char>& a_rBytes)
{
    // Two zeros would be missed by a reader of 16-bit units after an odd byte count. With four,
    // "abc" reads as (a,b), (c,0), (0,0) and ends properly. An empty text also gets a valid buffer
    // this way.
    a_rBytes.insert(a_rBytes.end(), 4, '\0');
    Lt2dObjectStringSetText(a_pString, a_rBytes.data());
}

void SetWide(Lt2dObject* a_pString, uint16_t const* a_pText, bool a_bUnicode)
{
    // A null text gives an empty one, because the loop is skipped and SetBytes still adds the
    // terminator.
    std::vector<char> bytes;
    for (uint16_t const* p = a_pText; p && *p; ++p)
    {
        if (a_bUnicode)
        {
            // Low byte first: 0x20AC is stored as AC 20. The narrow branch keeps only the low
            // byte.
            bytes.push_back(static_cast<char>(*p & 0xFF));
            bytes.push_back(static_cast<char>(*p >> 8));
        }
        else
        {
            bytes.push_back(static_cast<char>(*p & 0xFF));
        }
    }
    SetBytes(a_pString, bytes);
}

// The text looks wide when its second byte is zero after a nonzero first.
bool LooksWide(char const* a_pText)
{
    return a_pText && a_pText[0] && !a_pText[1];
}
}  // namespace flashtext

bool KFlashIsUnicode(Lt2dObject* a_pString)
{
    // A missing object, font entry or font counts as narrow.
    Lt2dFontDictNode const* pEntry = a_pString ? a_pString->string.fontEntry : nullptr;
    return pEntry && pEntry->font && Lt2dFontIsUnicode(pEntry->font);
}

void KFlashSetNarrowText(Lt2dObject* a_pString, char const* a_szText)
{
    std::vector<char> bytes;
    bool const bUnicode = KFlashIsUnicode(a_pString);
    for (char const* p = a_szText; p && *p; ++p)
    {
        bytes.push_back(*p);
        if (bUnicode)
        {
            bytes.push_back('\0');
        }
    }
    flashtext::SetBytes(a_pString, bytes);
}

void KFlashGetNarrowText(Lt2dObject* a_pString, char* a_szOut, int a_iSize)
{
    // The size includes the terminator: with size 4, "Hello" comes out as "Hel". At size zero or
    // below not even the terminator fits, so the buffer is left untouched.
    if (a_iSize <= 0)
    {
        return;
    }
    a_szOut[0] = '\0';
    char const* pText = a_pString ? Lt2dObjectStringGetText(a_pString) : nullptr;
    if (!pText)
    {
        return;
    }
    int iOut = 0;
    // The layout is judged from the stored bytes, not from the font, so the answer does not change
    // when the font does.
    if (flashtext::LooksWide(pText))
    {
        for (int i = 0; (pText[i] || pText[i + 1]) && iOut + 1 < a_iSize; i += 2)
        {
            a_szOut[iOut++] = pText[i];
        }
    }
    else
    {
        for (int i = 0; pText[i] && iOut + 1 < a_iSize; ++i)
        {
            a_szOut[iOut++] = pText[i];
        }
    }
    a_szOut[iOut] = '\0';
}

CKFlashText::CKFlashText()
{
    // A failed allocation leaves a null array, which AddObject takes as a cue to allocate again.
    m_ppObjects = new (std::nothrow) Lt2dObject*[m_u32Capacity]();
}

CKFlashText::~CKFlashText()
{
    Destroy();
}

void CKFlashText::Destroy()
{
    // Frees the pointer array only, never the string objects. The capacity keeps its old value, so
    // code that adds objects must test the array for null and not rely on the capacity.
    delete[] m_ppObjects;
    m_ppObjects = nullptr;
    m_u32Count = 0;
}

int CKFlashText::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Loading drops the string objects gathered so far, so they have to be added again afterwards.
    Destroy();
    m_u32Capacity = 2;
    m_ppObjects = new (std::nothrow) Lt2dObject*[m_u32Capacity]();
    // The reads follow the file's field order, base part first. The chain stops at the first
    // failure, leaving the later fields as they were.
    return m_ppObjects && IKFlashObject::Load(a_pFile, a_eType) == 1 && KFileReadExact(a_pFile, &m_i32TextId, 4) &&
                   KFileReadExact(a_pFile, &m_u8Fixed, 1) && KFileReadExact(a_pFile, &m_fBoxWidth, 4) &&
                   KFileReadExact(a_pFile, &m_i32Alignment, 4) && KFileReadExact(a_pFile, &m_i32FontId, 4)
               ? 1
               : 0;
}

void CKFlashText::GetRt2dObject(CKFlashObjectList& a_rObjects)
{
    a_rObjects.insert(a_rObjects.end(), m_ppObjects, m_ppObjects + m_u32Count);
}

bool CKFlashText::AddObject(Lt2dObject* a_pObject)
{
    // Full at 2, the array grows to 4 for the third object. The new array is filled before the old
    // one is released, so a failed allocation loses nothing. Entries must not be null, since
    // ApplyTextAlignment dereferences them.
    if (!m_ppObjects || m_u32Count == m_u32Capacity)
    {
        uint32_t const u32Capacity = m_ppObjects ? m_u32Capacity + 2 : 2;
        Lt2dObject** ppGrown = new (std::nothrow) Lt2dObject*[u32Capacity]();
        if (!ppGrown)
        {
            return false;
        }
        // With no old array the count is zero, and memcpy must not be given a null source even for
        // zero bytes.
        if (m_u32Count)
        {
            std::memcpy(ppGrown, m_ppObjects, m_u32Count * sizeof *ppGrown);
        }
        delete[] m_ppObjects;
        m_ppObjects = ppGrown;
        m_u32Capacity = u32Capacity;
    }
    m_ppObjects[m_u32Count++] = a_pObject;
    return true;
}

// The text id is left alone, so a later RefreshText, for instance through a font change, replaces
// this text unless the text is fixed and its id is -1.
void CKFlashText::SetText(char const* a_szText)
{
    for (uint32_t i = 0; i < m_u32Count; ++i)
    {
        KFlashSetNarrowText(m_ppObjects[i], a_szText);
    }
    ApplyTextAlignment();
}

void CKFlashText::RestoreTextLabel()
{
    for (uint32_t i = 0; i < m_u32Count; ++i)
    {
        KFlashSetNarrowText(m_ppObjects[i], m_szName);
    }
}

void CKFlashText::SetTextId(int32_t a_i32Id)
{
    // A fixed text keeps the id it was loaded with.
    if (m_u8Fixed)
    {
        return;
    }
    m_i32TextId = a_i32Id;
    RefreshText();
}

void CKFlashText::RefreshText()
{
    CLocManager* pLoc = g_pYellowPages ? g_pYellowPages->GetLocManager() : nullptr;
    for (uint32_t i = 0; i < m_u32Count; ++i)
    {
        Lt2dObject* pString = m_ppObjects[i];
        // Without an id, a fixed text keeps what it shows, while the others show their name, such
        // as "NO_ID_title".
        if (m_i32TextId == -1)
        {
            if (!m_u8Fixed)
            {
                // The prefix "NO_ID_" takes six characters, so the eight extra bytes hold it with
                // the longest name and its terminator.
                char szPlaceholder[kflash::c_iNameSize + 8];
                std::snprintf(szPlaceholder, sizeof szPlaceholder, "%s_%s", "NO_ID", m_szName);
                KFlashSetNarrowText(pString, szPlaceholder);
            }
            continue;
        }
        static uint16_t const s_u16Empty = 0;
        // An id without a text, or no localisation manager, clears the string instead of leaving
        // the previous text on screen.
        uint16_t const* pText = pLoc ? pLoc->GetText(static_cast<uint32_t>(m_i32TextId)) : nullptr;
        flashtext::SetWide(pString, pText ? pText : &s_u16Empty, KFlashIsUnicode(pString));
    }
}

void CKFlashText::SetFontId(int32_t a_i32Id)
{
    m_i32FontId = a_i32Id;
    CManager2d* p2d = g_pYellowPages ? g_pYellowPages->GetManager2d() : nullptr;
    // Outside the manager's table the id is only kept.
    if (a_i32Id < 0 || !p2d || static_cast<uint32_t>(a_i32Id) >= CManager2d::c_uFontCount)
    {
        return;
    }
    for (uint32_t i = 0; i < m_u32Count; ++i)
    {
        Lt2dObjectStringSetFont(m_ppObjects[i], p2d->m_aszFontNames[a_i32Id]);
    }
    // The bytes must be rebuilt once the new font is set: "A" is 41 for a narrow font but 41 00
    // for a wide one.
    RefreshText();
    ApplyTextAlignment();
}

void CKFlashText::ReloadFont()
{
    SetFontId(m_i32FontId);
    // SetFontId returns early for an id outside the table; this call applies the alignment in that
    // case too.
    ApplyTextAlignment();
}

// The kept font id does not change, so ReloadFont goes back to the table's font if that id is
// valid.
void CKFlashText::ChangeTextFont(char const* a_szFont)
{
    for (uint32_t i = 0; i < m_u32Count; ++i)
    {
        Lt2dObjectStringSetFont(m_ppObjects[i], a_szFont);
    }
    RefreshText();
    ApplyTextAlignment();
}

void CKFlashText::InternChangeTextFontForNoTextNeeded(char const* a_szFont, bool a_bToNarrow)
{
    for (uint32_t i = 0; i < m_u32Count; ++i)
    {
        Lt2dObject* pString = m_ppObjects[i];
        char szText[kflash::c_iNameSize];
        // Converts the text now shown instead of fetching it by id, so given texts survive. It
        // passes through a narrow buffer, which cuts it to c_iNameSize - 1 characters and drops
        // high bytes.
        KFlashGetNarrowText(pString, szText, sizeof szText);
        Lt2dObjectStringSetFont(pString, a_szFont);
        std::vector<char> bytes;
        for (char const* p = szText; *p; ++p)
        {
            bytes.push_back(*p);
            // The caller's flag picks the layout, not the font: "Hi" becomes 48 00 69 00 when not
            // narrowing, so the flag must match the new font.
            if (!a_bToNarrow)
            {
                bytes.push_back('\0');
            }
        }
        flashtext::SetBytes(pString, bytes);
    }
}

float CKFlashText::GetTransformedWidth()
{
    float fH = 0.0f, fV = 0.0f;
    Lt2dBBox clip{};
    if (!m_pInterface)
    {
        return 0.0f;
    }
    m_pInterface->GetMaestroScaleWidthAndHeight(fH, fV, clip);
    // The same formula that ApplyTextAlignment stores as boxWidth; dividing by the horizontal
    // scale cancels the scaling of the Maestro scene.
    return fH != 0.0f ? clip.w * m_fBoxWidth / fH : 0.0f;
}

void CKFlashText::ApplyTextAlignment()
{
    if (!m_pInterface || !m_u32Count)
    {
        return;
    }
    float fH = 0.0f, fV = 0.0f;
    Lt2dBBox clip{};
    m_pInterface->GetMaestroScaleWidthAndHeight(fH, fV, clip);
    for (uint32_t i = 0; i < m_u32Count; ++i)
    {
        m_ppObjects[i]->string.justify = m_i32Alignment;
        // A zero scale (no screen or an empty Maestro box) leaves the width.
        if (fH != 0.0f)
        {
            m_ppObjects[i]->string.boxWidth = clip.w * m_fBoxWidth / fH;
        }
    }
}

void CKFlashText::CenterBox()
{
    if (!m_pInterface)
    {
        return;
    }
    float fW, fHeight;
    K2dScreenSize(fW, fHeight);
    float fH = 0.0f, fV = 0.0f;
    Lt2dBBox clip{};
    m_pInterface->GetMaestroScaleWidthAndHeight(fH, fV, clip);
    float const fBefore = m_fBoxWidth;
    for (uint32_t i = 0; i < m_u32Count; ++i)
    {
        Lt2dObject* pString = m_ppObjects[i];
        if (!m_pInterface->IsRt2dObjectVisible(pString) || fW <= 0.0f || fH == 0.0f)
        {
            continue;
        }
        LwMatrixTag const* pLtm = Lt2dObjectGetLTM(pString);
        CVector2 vPixels;
        GetRealPosition(CVector2{pLtm->pos.x, pLtm->pos.y}, vPixels);
        float const fRatio = pLtm->right.x / fH;
        if (fRatio != 0.0f)
        {
            // Twice the distance from the screen's middle, as a fraction of its width, corrected
            // for the object's own scale. At 800 pixels wide, x = 200 and ratio 1 give 200 * 2 /
            // 800 = 0.5; ratio 2 gives 0.25. Each visible object overwrites the width, so the last
            // one decides.
            m_fBoxWidth = std::fabs(vPixels.x - fW / 2.0f) * 2.0f / fW / fRatio;
        }
    }
    if (m_fBoxWidth != fBefore)
    {
        ApplyTextAlignment();
    }
}
