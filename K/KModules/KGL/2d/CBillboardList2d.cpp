// The billboard list: its billboards and shared textures, drawing, box and file part.
#include "K/KModules/KGL/2d/CBillboardList2d.h"

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CTexture.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KModules/KGL/2d/IKText2d.h"
#include "SceneLib/src/LwTexture.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/tool/2d/Lt2dBrush.h"
#include "SceneLib/tool/2d/Lt2dDevice.h"
#include "SceneLib/tool/2d/Lt2dPath.h"

// Draws a row or column of equally sized billboards that share a list of textures. Path, texture
// link, brush, shown flag and UVs lie in five parallel arrays, and one index means the same
// billboard in all of them, so adding and removing must treat the five alike. A billboard refers
// to its texture by index, with -1 for none, and the list holds a reference to each texture that
// is set. Load fills the arrays first and links the textures at the end, once both lists are
// there.
K_REGISTER_CLASS(CBillboardList2d, 13, CBillboardList2d::c_uClassID, 1);

namespace billboardlist2d
{
// Spans the whole texture, one corner of the unit square per entry, in the order the brush takes
// its four UVs.
SK2dUVs DefaultUVs()
{
    return SK2dUVs{{{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}}};
}

// Gives all four brush corners the same colour, so the billboard is tinted evenly. A null brush is
// skipped.
void Recolour(Lt2dBrush* a_pBrush, CColor a_Color)
{
    if (a_pBrush)
    {
        LwRGBA const c{a_Color.r, a_Color.g, a_Color.b, a_Color.a};
        Lt2dBrushSetRGBA(a_pBrush, &c, &c, &c, &c);
    }
}
}  // namespace billboardlist2d

CBillboardList2d::~CBillboardList2d()
{
    // The brushes go before the textures they may still point to.
    DestroyBillboards();
    ReleaseTextures();
}

// Empty slots are skipped, so this also clears a list that was only partly built. The shared
// textures stay.
void CBillboardList2d::DestroyBillboards()
{
    for (uint32_t i = 0; i < m_Paths.m_u32Count; ++i)
    {
        if (m_Paths[i])
        {
            Lt2dPathDestroy(m_Paths[i]);
        }
    }
    for (uint32_t i = 0; i < m_Brushes.m_u32Count; ++i)
    {
        if (m_Brushes[i])
        {
            Lt2dBrushDestroy(m_Brushes[i]);
        }
    }
    m_Paths.Free();
    m_Linked.Free();
    m_Brushes.Free();
    m_Shown.Free();
    m_UVs.Free();
}

void CBillboardList2d::ReleaseTextures()
{
    for (uint32_t t = 0; t < m_Textures.m_u32Count; ++t)
    {
        if (m_Textures[t])
        {
            LwTextureDestroy(m_Textures[t]);
        }
    }
    m_Textures.Free();
}

void* CBillboardList2d::FreeMemory()
{
    IKNode2d::FreeMemory();
    DestroyBillboards();
    ReleaseTextures();
    m_Color = CColor{};
    m_vSize = CVector2{};
    m_u8AlignType = 0;
    m_fSpacing = 0.0f;
    return nullptr;
}

// Replaces the old billboards with a_uCount fresh ones. If one array cannot be created, all five
// are freed, so their lengths never differ. The paths are not built here: until CreateBillboard
// has run for an entry, RenderList passes over it.
bool CBillboardList2d::CreateBillboardsList(unsigned a_uCount)
{
    DestroyBillboards();
    if (!m_Paths.Create(a_uCount) || !m_Linked.Create(a_uCount) || !m_Brushes.Create(a_uCount) ||
        !m_Shown.Create(a_uCount) || !m_UVs.Create(a_uCount))
    {
        DestroyBillboards();
        return false;
    }
    for (uint32_t i = 0; i < a_uCount; ++i)
    {
        m_Linked[i] = -1;
        m_Brushes[i] = Lt2dBrushCreate();
        m_UVs[i] = billboardlist2d::DefaultUVs();
    }
    return true;
}

// The links of the billboards keep their numbers; a texture set later at the same index reaches
// them through SetTexture.
bool CBillboardList2d::CreateTexturesList(unsigned a_uCount)
{
    ReleaseTextures();
    return m_Textures.Create(a_uCount);
}

// Asking for room in all five arrays first lets the callers append to them without checking each
// step. A failure here leaves the number of billboards as it was.
bool CBillboardList2d::MakeRoomForBillboard()
{
    return m_Paths.MakeRoom() && m_Linked.MakeRoom() && m_Brushes.MakeRoom() && m_Shown.MakeRoom() &&
           m_UVs.MakeRoom();
}

bool CBillboardList2d::AddBillboard()
{
    Lt2dBrush* pBrush = MakeRoomForBillboard() ? Lt2dBrushCreate() : nullptr;
    if (!pBrush)
    {
        return false;
    }
    // A new brush does not know the list's colour yet.
    billboardlist2d::Recolour(pBrush, m_Color);
    m_Paths.Append(nullptr);
    m_Linked.Append(-1);
    m_Brushes.Append(pBrush);
    m_Shown.Append(1);
    m_UVs.Append(billboardlist2d::DefaultUVs());
    return CreateBillboard(BillboardsCount() - 1);
}

// The billboards behind the removed one move down by one, so an index kept by a caller may then
// mean another billboard. The shared textures are not touched.
bool CBillboardList2d::RemoveBillboard(unsigned a_uIndex)
{
    if (a_uIndex >= BillboardsCount())
    {
        return false;
    }
    if (m_Paths[a_uIndex])
    {
        Lt2dPathDestroy(m_Paths[a_uIndex]);
    }
    if (m_Brushes[a_uIndex])
    {
        Lt2dBrushDestroy(m_Brushes[a_uIndex]);
    }
    m_Paths.RemoveAt(a_uIndex);
    m_Linked.RemoveAt(a_uIndex);
    m_Brushes.RemoveAt(a_uIndex);
    m_Shown.RemoveAt(a_uIndex);
    m_UVs.RemoveAt(a_uIndex);
    return true;
}

bool CBillboardList2d::AddTexture()
{
    return m_Textures.Append(nullptr);
}

// Links above the removed index drop by one and links to it are cleared. With links 0, 2, 1,
// removing texture 1 leaves 0, 1, -1.
bool CBillboardList2d::RemoveTexture(unsigned a_uTexture)
{
    if (a_uTexture >= TexturesCount())
    {
        return false;
    }
    // One pass on the links as they were: a billboard moved down to this index keeps its picture.
    for (uint32_t i = 0; i < BillboardsCount(); ++i)
    {
        // The comparison has to be signed: as an unsigned number, the -1 of an unlinked billboard
        // would count as larger than any index and be lowered.
        if (m_Linked[i] > static_cast<int32_t>(a_uTexture))
        {
            --m_Linked[i];
        }
        else if (m_Linked[i] == static_cast<int32_t>(a_uTexture))
        {
            RemoveTextureFromBillboard(i);
        }
    }
    if (m_Textures[a_uTexture])
    {
        LwTextureDestroy(m_Textures[a_uTexture]);
    }
    m_Textures.RemoveAt(a_uTexture);
    return true;
}

// Sends the UVs to the brush and builds the path anew, so it can be called again for an existing
// billboard. Without a brush it fails and changes nothing.
bool CBillboardList2d::CreateBillboard(unsigned a_uIndex)
{
    if (a_uIndex >= BillboardsCount() || !m_Brushes[a_uIndex])
    {
        return false;
    }
    UpdateUVs(a_uIndex);
    if (m_Paths[a_uIndex])
    {
        Lt2dPathDestroy(m_Paths[a_uIndex]);
    }
    m_Paths[a_uIndex] = Lt2dPathCreate();
    if (!m_Paths[a_uIndex])
    {
        return false;
    }
    // A unit square centred on the origin: RenderList scales it to the real size and turns it
    // about its own centre. A change of size therefore needs no new path.
    Lt2dPathRect(m_Paths[a_uIndex], -0.5f, -0.5f, 1.0f, 1.0f);
    return true;
}

bool CBillboardList2d::CreateBillboards()
{
    bool bAll = true;
    for (uint32_t i = 0; i < BillboardsCount(); ++i)
    {
        // CreateBillboard stands on the left of the && so that the remaining billboards are still
        // built after one has failed.
        bAll = CreateBillboard(i) && bAll;
    }
    return bAll;
}

void CBillboardList2d::SetColor(CColor a_Color)
{
    m_Color = a_Color;
    for (uint32_t i = 0; i < m_Brushes.m_u32Count; ++i)
    {
        billboardlist2d::Recolour(m_Brushes[i], a_Color);
    }
}

void CBillboardList2d::Scale(CVector2 const& a_rFactor)
{
    SetBillboardsSize(CVector2{m_vSize.x * a_rFactor.x, m_vSize.y * a_rFactor.y});
}

void CBillboardList2d::UpdateUVs(unsigned a_uIndex)
{
    if (a_uIndex < BillboardsCount() && m_Brushes[a_uIndex])
    {
        CVector2 const* p = m_UVs[a_uIndex].m_av;
        LwV2d const uv[4] = {{p[0].x, p[0].y}, {p[1].x, p[1].y}, {p[2].x, p[2].y}, {p[3].x, p[3].y}};
        Lt2dBrushSetUV(m_Brushes[a_uIndex], &uv[0], &uv[1], &uv[2], &uv[3]);
    }
}

// a_pUVs must point to four corners. They are kept in the list as well as sent to the brush,
// because a replaced brush needs them again.
void CBillboardList2d::SetUVs(unsigned a_uIndex, CVector2 const* a_pUVs)
{
    if (a_uIndex < BillboardsCount())
    {
        for (int k = 0; k < 4; ++k)
        {
            m_UVs[a_uIndex].m_av[k] = a_pUVs[k];
        }
        UpdateUVs(a_uIndex);
    }
}

bool CBillboardList2d::LinkTextureToBillboard(unsigned a_uTexture, unsigned a_uIndex)
{
    if (a_uTexture >= TexturesCount() || a_uIndex >= BillboardsCount() || !m_Brushes[a_uIndex])
    {
        return false;
    }
    // The slot may still be empty; the link is kept all the same, and SetTexture links again when
    // the slot is filled.
    Lt2dBrushSetTexture(m_Brushes[a_uIndex], m_Textures[a_uTexture]);
    m_Linked[a_uIndex] = static_cast<int32_t>(a_uTexture);
    // Linking also shows the billboard, so one that was hidden appears again, also when SetTexture
    // does the linking.
    m_Shown[a_uIndex] = 1;
    return true;
}

bool CBillboardList2d::RemoveTextureFromBillboard(unsigned a_uIndex)
{
    if (a_uIndex >= BillboardsCount())
    {
        return false;
    }
    if (m_Brushes[a_uIndex])
    {
        Lt2dBrushDestroy(m_Brushes[a_uIndex]);
    }
    // The texture is dropped by replacing the whole brush. The new one has neither colour nor UVs
    // of the list, so SetColor and CreateBillboard have to follow.
    m_Brushes[a_uIndex] = Lt2dBrushCreate();
    m_Linked[a_uIndex] = -1;
    SetColor(m_Color);
    return CreateBillboard(a_uIndex);
}

// An unlinked billboard and an index out of range both give -1.
int CBillboardList2d::GetLinkedTexture(unsigned a_uIndex) const
{
    return a_uIndex < BillboardsCount() ? m_Linked[a_uIndex] : -1;
}

CTexture* CBillboardList2d::GetTexture(unsigned a_uTexture) const
{
    return a_uTexture < TexturesCount() ? m_Textures[a_uTexture] : nullptr;
}

bool CBillboardList2d::SetTexture(CTexture* a_pTexture, unsigned a_uTexture)
{
    if (a_uTexture >= TexturesCount())
    {
        return false;
    }
    CTexture* pOld = m_Textures[a_uTexture];
    // The new reference is taken before the old one is dropped. If the same texture is set again
    // with a count of 1, the count goes to 2 and back to 1 instead of reaching zero in between.
    m_Textures[a_uTexture] = a_pTexture ? CTexture::AddRef(a_pTexture) : nullptr;
    if (pOld)
    {
        LwTextureDestroy(pOld);
    }
    for (uint32_t i = 0; i < BillboardsCount(); ++i)
    {
        if (m_Linked[i] == static_cast<int32_t>(a_uTexture))
        {
            LinkTextureToBillboard(a_uTexture, i);
        }
    }
    return true;
}

bool CBillboardList2d::IsBillboardShown(unsigned a_uIndex) const
{
    return a_uIndex < BillboardsCount() && m_Shown[a_uIndex] != 0;
}

bool CBillboardList2d::ShowBillboard(unsigned a_uIndex)
{
    if (a_uIndex >= BillboardsCount())
    {
        return false;
    }
    m_Shown[a_uIndex] = 1;
    return true;
}

bool CBillboardList2d::HideBillboard(unsigned a_uIndex)
{
    if (a_uIndex >= BillboardsCount())
    {
        return false;
    }
    m_Shown[a_uIndex] = 0;
    return true;
}

void CBillboardList2d::Render(IKTime* a_pTime)
{
    RenderList(a_pTime);
}

bool CBillboardList2d::RenderList(IKTime*)
{
    if (!IsEnabled())
    {
        return false;
    }
    float const fA = K2dAspect();
    // Drawing measures both axes in screen heights, so x positions are multiplied by the aspect.
    // An unstretched billboard uses its size as it is and keeps its shape on any screen; a
    // stretched one widens with the screen.
    float const fW = IsStretchToAspectRatioEnabled() ? fA * m_vSize.x : m_vSize.x;
    float const fH = m_vSize.y;
    Lt2dCTMPush();
    Lt2dCTMTranslate(m_vPos.x * fA, m_vPos.y);
    for (uint32_t i = 0; i < BillboardsCount(); ++i)
    {
        // A hidden billboard leaves a gap, because the offsets below come from the index and not
        // from the number drawn.
        if (!m_Paths[i] || !m_Brushes[i] || !m_Shown[i])
        {
            continue;
        }
        float const fI = static_cast<float>(i);
        Lt2dCTMPush();
        // The first billboard sits at the node's position and the others follow in steps of size
        // plus spacing. With a width of 0.2 and a spacing of 0.05, billboard 2 lies 2 * 0.25 = 0.5
        // away.
        switch (m_u8AlignType)
        {
        case 0:
            Lt2dCTMTranslate(fI * (m_fSpacing + fW), 0.0f);
            break;
        case 1:
            Lt2dCTMTranslate(-fI * (m_fSpacing + fW), 0.0f);
            break;
        case 2:
            Lt2dCTMTranslate(0.0f, -fI * (m_fSpacing + fH));
            break;
        case 3:
            Lt2dCTMTranslate(0.0f, fI * (m_fSpacing + fH));
            break;
        default:
            break;
        }
        // Turning comes after the offset, so each billboard turns about its own centre while the
        // row keeps its direction.
        Lt2dCTMRotate(m_fAngle);
        Lt2dCTMScale(fW, fH);
        Lt2dPathFill(m_Paths[i], m_Brushes[i]);
        Lt2dCTMPop();
    }
    Lt2dCTMPop();
    return true;
}

// Gives the box in screen fractions, without the angle and with hidden billboards counted.
// Unstretched at aspect 1.7778, three billboards of width 0.2 and spacing 0.05 in a row cover
// 0.1125 + 2 * (0.028125 + 0.1125) = 0.39375 in x. An align type above 3 leaves a_rBox as the
// caller passed it.
void CBillboardList2d::GetBoundingBox(CBox2D& a_rBox) const
{
    float const fA = K2dAspect();
    bool const bStretch = IsStretchToAspectRatioEnabled();
    float const hw = bStretch ? 0.5f * m_vSize.x : 0.5f * m_vSize.x / fA;
    float const sx = bStretch ? m_fSpacing : m_fSpacing / fA;
    float const hh = 0.5f * m_vSize.y, sy = m_fSpacing;
    float const n1 = static_cast<float>(BillboardsCount()) - 1.0f;
    float const x = m_vPos.x, y = m_vPos.y;
    switch (m_u8AlignType)
    {
    case 0:
        a_rBox = CBox2D{x - hw, y - hh, x + hw + n1 * (sx + 2 * hw), y + hh};
        break;
    case 1:
        a_rBox = CBox2D{x - hw - n1 * (sx + 2 * hw), y - hh, x + hw, y + hh};
        break;
    case 2:
        a_rBox = CBox2D{x - hw, y - hh - n1 * (2 * hh + sy), x + hw, y + hh};
        break;
    case 3:
        a_rBox = CBox2D{x - hw, y - hh, x + hw, y + hh + n1 * (2 * hh + sy)};
        break;
    default:
        break;
    }
}

int CBillboardList2d::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (IKNode2d::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    LwStream* pStream = a_pFile->m_pLwStream;
    uint32_t u32Count = 0;
    // A billboard takes its index, a chunk header, the shown byte and 32 bytes at least.
    if (!pStream || !KFileReadExact(a_pFile, &u32Count, 4) ||
        u32Count > static_cast<uint64_t>(KFileBytesLeft(a_pFile)) / 49 || !CreateBillboardsList(0))
    {
        return 0;
    }
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        int32_t i32Linked = -1;
        uint8_t u8Shown = 0;
        float afUVs[8];
        if (!MakeRoomForBillboard() || !KFileReadExact(a_pFile, &i32Linked, 4) ||
            !LwStreamFindChunk(pStream, lt2dID_BRUSH, nullptr, nullptr))
        {
            return 0;
        }
        Lt2dBrush* pBrush = Lt2dBrushStreamRead(pStream);
        if (!pBrush)
        {
            return 0;
        }
        // The brush enters the list at once, with placeholders in the other arrays. If a later
        // read fails, the list already owns it and frees it with the rest, and the five lengths
        // still agree.
        m_Brushes.Append(pBrush);
        m_Paths.Append(nullptr);
        m_Linked.Append(-1);
        m_Shown.Append(0);
        m_UVs.Append(billboardlist2d::DefaultUVs());
        if (!KFileReadExact(a_pFile, &u8Shown, 1) || !KFileReadExact(a_pFile, afUVs, 32))
        {
            return 0;
        }
        m_Linked[i] = i32Linked;
        m_Shown[i] = u8Shown;
        for (int k = 0; k < 4; ++k)
        {
            m_UVs[i].m_av[k] = CVector2{afUVs[2 * k], afUVs[2 * k + 1]};
        }
    }
    uint32_t u32Textures = 0;
    if (!KFileReadExact(a_pFile, &m_Color, 4) || !KFileReadExact(a_pFile, &u32Textures, 4) ||
        u32Textures > static_cast<uint64_t>(KFileBytesLeft(a_pFile)) / 2 || !CreateTexturesList(0))
    {
        return 0;
    }
    for (uint32_t t = 0; t < u32Textures; ++t)
    {
        CTexture* pTexture = nullptr;
        if (a_pFile->ReadTexture(pTexture, false) == 0)
        {
            return 0;
        }
        // The list takes a reference of its own; when the append fails, that reference is given
        // back before leaving.
        if (!m_Textures.Append(pTexture ? CTexture::AddRef(pTexture) : nullptr))
        {
            if (pTexture)
            {
                LwTextureDestroy(pTexture);
            }
            return 0;
        }
    }
    if (!KFileReadExact(a_pFile, &m_vSize.x, 4) || !KFileReadExact(a_pFile, &m_vSize.y, 4) ||
        !KFileReadExact(a_pFile, &m_u8AlignType, 1) || !KFileReadExact(a_pFile, &m_fSpacing, 4))
    {
        return 0;
    }
    // The links were read before the textures they refer to, so they can be applied only now, when
    // textures and brushes both exist.
    bool bBuilt = CreateBillboards();
    for (uint32_t i = 0; i < BillboardsCount(); ++i)
    {
        // An index the list does not hold links nothing.
        if (m_Linked[i] >= 0 && !LinkTextureToBillboard(static_cast<unsigned>(m_Linked[i]), i))
        {
            m_Linked[i] = -1;
        }
    }
    return bBuilt ? 1 : 0;
}

// Writes the fields in the order in which Load reads them after the node part: the billboards, the
// colour, the textures, then size, align type and spacing.
int CBillboardList2d::Save(IKFile* a_pFile, ESerializationType)
{
    LwStream* pStream = a_pFile->m_pLwStream;
    IKSavingInterfaces* pSaving = a_pFile->m_pSavingInterface;
    uint32_t const u32Count = BillboardsCount();
    if (!pStream || !pSaving || a_pFile->Write(&u32Count, 4) != 4)
    {
        return 0;
    }
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        Lt2dBrush* pBrush = m_Brushes[i];
        if (!pBrush || a_pFile->Write(&m_Linked[i], 4) != 4)
        {
            return 0;
        }
        // The texture goes by index, not inside the chunk.
        LwTexture* pTexture = pBrush->texture;
        pBrush->texture = nullptr;
        bool const bChunk = Lt2dBrushStreamWrite(pBrush, pStream) != nullptr;
        // The brush gets its texture back before the result is checked, so a failed write does not
        // leave the billboard without its picture.
        pBrush->texture = pTexture;
        float afUVs[8];
        for (int k = 0; k < 4; ++k)
        {
            afUVs[2 * k] = m_UVs[i].m_av[k].x;
            afUVs[2 * k + 1] = m_UVs[i].m_av[k].y;
        }
        if (!bChunk || a_pFile->Write(&m_Shown[i], 1) != 1 || a_pFile->Write(afUVs, 32) != 32)
        {
            return 0;
        }
    }
    uint32_t const u32Textures = TexturesCount();
    if (a_pFile->Write(&m_Color, 4) != 4 || a_pFile->Write(&u32Textures, 4) != 4)
    {
        return 0;
    }
    for (uint32_t t = 0; t < u32Textures; ++t)
    {
        if (pSaving->WriteTexture(a_pFile, m_Textures[t]) == 0)
        {
            return 0;
        }
    }
    return a_pFile->Write(&m_vSize.x, 4) == 4 && a_pFile->Write(&m_vSize.y, 4) == 4 &&
                   a_pFile->Write(&m_u8AlignType, 1) == 1 && a_pFile->Write(&m_fSpacing, 4) == 4
               ? 1
               : 0;
}
