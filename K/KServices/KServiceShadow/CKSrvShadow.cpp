// The shadow service: the pools of spots and waiting requests, activation
// and release, and each spot's quad.
#include "K/KServices/KServiceShadow/CKSrvShadow.h"

#include <cmath>
#include <cstring>
#include <new>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CTexture.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KError.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/Material/CMaterial.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KServices/KServiceShadow/CKShadowCpnt.h"
#include "SceneLib/src/LwTexture.h"

// Lends a fixed pool of shadow spots to scene leaves and works out each spot's matrix, colour and
// texture corners. Load builds the pools; ActiveShadowSpot then moves a record from the free list
// to a displayed list, or queues the request when no record is free. DesactiveShadowSpot hands a
// released record to a waiting request if one qualifies. The caster's CKShadowGround ties the
// steps together: its in-use byte blocks repeated requests, and CKShadowSpot::Update reads its
// point, normal and height. Records and entries change lists by relinking, so each must be
// unlinked before it is pushed elsewhere.
K_REGISTER_CLASS(CKSrvShadow, CKSrvShadow::c_uClassType, CKSrvShadow::c_uClassID, 1);

// Spots reach the shadow node, the texture, the cells and the camera offset through this pointer,
// and each use tests it for null first.
CKSrvShadow* g_pSrvShadow = nullptr;

namespace
{
constexpr uint32_t c_u32MatrixUnitAxes = 0x1;
constexpr uint32_t c_u32MatrixIdentity = 0x20000;
constexpr float c_fFullSizeHeight = 0.05f;
// Compared with the squared length of a cross product. For unit vectors that is the squared sine,
// so the limit lies at about 7.6 degrees.
constexpr float c_fParallelLimit = 0.0175f;
constexpr float c_afNoCell[4] = {0.0f, 0.0f, 1.0f, 1.0f};

float Dot(CVector3 const& a_vA, CVector3 const& a_vB)
{
    return a_vA.x * a_vB.x + a_vA.y * a_vB.y + a_vA.z * a_vB.z;
}

CVector3 Sub(CVector3 const& a_vA, CVector3 const& a_vB)
{
    return CVector3(a_vA.x - a_vB.x, a_vA.y - a_vB.y, a_vA.z - a_vB.z);
}

CVector3 Scaled(CVector3 const& a_v, float a_f)
{
    return CVector3(a_v.x * a_f, a_v.y * a_f, a_v.z * a_f);
}

// A zero vector comes back unchanged, which avoids a division by zero.
CVector3 Normalized(CVector3 const& a_v)
{
    float const fLength = std::sqrt(Dot(a_v, a_v));
    return fLength > 0.0f ? Scaled(a_v, 1.0f / fLength) : a_v;
}

CVector3 Cross(CVector3 const& a_vA, CVector3 const& a_vB)
{
    return CVector3(a_vA.y * a_vB.z - a_vA.z * a_vB.y, a_vA.z * a_vB.x - a_vA.x * a_vB.z,
                    a_vA.x * a_vB.y - a_vA.y * a_vB.x);
}

// Truncated, and kept a byte whatever the factors gave.
uint8_t AlphaByte(float a_f)
{
    // Written as a negated test so that NaN ends up at 0 along with negatives. Converting a float
    // outside the byte range to uint8_t is undefined in C++, hence both bounds are tested before
    // the cast: 254.9 gives 254 and 300 gives 255.
    if (!(a_f > 0.0f))
    {
        return 0;
    }
    return a_f >= 255.0f ? 255 : uint8_t(a_f);
}

// A null leaf counts as not rendered, so a spot or request without a leaf fails this test.
bool LeafRenderedThisFrame(CSGLeaf const* a_pLeaf)
{
    return a_pLeaf && a_pLeaf->m_ui16LastRenderFrame == g_ui16ThisRenderFrame;
}

float DistanceToCamera(CSGLeaf* a_pLeaf)
{
    CVector3 vCamera;
    // Without a leaf or a camera the distance is 0, so callers treat the shadow as near rather
    // than dropping it for being too far.
    if (!a_pLeaf || !CKSrvShadow::GetCameraPosition(vCamera))
    {
        return 0.0f;
    }
    CVector3 const vDelta = Sub(CVector3(a_pLeaf->WorldMatrix().pos), vCamera);
    return std::sqrt(Dot(vDelta, vDelta));
}

void SetAccumulatorNumber(CNode* a_pNode)
{
    for (CGeometry* pGeometry = a_pNode->m_pFirstGeometry; pGeometry; pGeometry = pGeometry->m_pNext)
    {
        // The accumulator number sits in the low six bits, which hold 0 to 63, so 43 fits; the
        // mask keeps the other rendering flags.
        pGeometry->m_ui32RenderingFlags =
            (pGeometry->m_ui32RenderingFlags & ~0x3Fu) | CKSrvShadow::c_u32AccumulatorNumber;
    }
}
}  // namespace

// ---- Spot ---------------------------------------------------------------------

void CKShadowSpot::Destroy()
{
    m_pComponent = nullptr;
    m_pLeaf = nullptr;
    m_pGround = nullptr;
    m_u8Displayed = 0;
}

// Prepares a spot for a new caster. Colour and speeds are copied, so a later change of speed on
// the component shows only after the next activation, whereas the fields Update reads through
// m_pComponent take effect at once. The component and the ground are kept by pointer and must
// outlive the activation.
void CKShadowSpot::SetData(CKShadowCpnt* a_pComponent, CSGLeaf* a_pLeaf, CKShadowGround* a_pGround)
{
    m_pComponent = a_pComponent;
    m_pLeaf = a_pLeaf;
    m_pGround = a_pGround;
    m_TargetColor = a_pComponent->m_Color;
    m_CurrentColor = a_pComponent->m_Color;
    // The float copy carries the fractions of the fade that the byte colour cannot hold; both must
    // start from the same value.
    m_afCurrentColor[0] = a_pComponent->m_Color.r;
    m_afCurrentColor[1] = a_pComponent->m_Color.g;
    m_afCurrentColor[2] = a_pComponent->m_Color.b;
    m_afCurrentColor[3] = a_pComponent->m_Color.a;
    m_fColorFadeSpeed = a_pComponent->m_fColorFadeSpeed;
    m_fNormalSmoothingSpeed = a_pComponent->m_fNormalSmoothingSpeed;
    // Both normals start equal and straight up, so a spot whose component does not smooth never
    // enters the smoothing step in Update.
    m_vLastNormal = CVector3(0.0f, 1.0f, 0.0f);
    m_vSmoothedNormal = CVector3(0.0f, 1.0f, 0.0f);
    CNode* pNode = g_pSrvShadow ? g_pSrvShadow->m_pShadowNode : nullptr;
    if (pNode && pNode->m_pFirstGeometry && pNode->m_pFirstGeometry->m_pMaterial)
    {
        // The spots share this one material and texture; what sets them apart is the cell
        // coordinates returned by Update.
        pNode->m_pFirstGeometry->m_pMaterial->SetBaseTexture(g_pSrvShadow->m_pTexture);
    }
}

// Only false has an effect. It clears the alpha in the byte colour and in the float copy together,
// since the fade computes from the floats and would otherwise bring the old alpha back.
void CKShadowSpot::SetShadowHided(bool a_bHided)
{
    if (!a_bHided)
    {
        m_CurrentColor.a = 0;
        m_afCurrentColor[3] = 0.0f;
    }
}

// Turns the quad to face along the normal while its rotation about that normal follows the caster.
// The leaf's at axis gives the direction unless it is nearly parallel to the normal, where it
// would no longer define a rotation; the up axis then replaces it.
void CKShadowSpot::SetLocalAtForShadow(CMatrix34& a_rMatrix, CSGLeaf* a_pLeaf, CVector3 const& a_vNormal)
{
    LwMatrix const mFrame = a_pLeaf ? a_pLeaf->LocalMatrix() : LwMatrix{};
    CVector3 vReference(mFrame.at);
    CVector3 const vCross = Cross(a_vNormal, vReference);
    if (Dot(vCross, vCross) < c_fParallelLimit)
    {
        vReference = CVector3(mFrame.up);
    }
    // A clear unit-axes flag means the leaf's axes may be scaled, so the reference is brought to
    // length 1 before use.
    if (!(mFrame.flags & c_u32MatrixUnitAxes))
    {
        vReference = Normalized(vReference);
    }
    a_rMatrix.SetLocalAtWithRespectToUp(a_vNormal, vReference);
}

// Computes the quad from the current ground record, then advances the smoothed normal and the
// colour for the next call. The outputs therefore show the state reached by the previous call. A
// return of 1 comes before any output is written, so the caller must not use them then.
int CKShadowSpot::Update(IKTime* a_pTime, CMatrix34& a_rMatrix, CTexCoord& a_rCoords, CColor& a_rColor)
{
    if (!m_pComponent || !m_pGround)
    {
        return 1;
    }
    CKShadowCpnt const& component = *m_pComponent;
    bool const bAlways = component.m_u8Always != 0;
    // The always flag waives both the rendered-this-frame test and the maximum distance. Without
    // it, a skipped spot also leaves its fades where they were.
    if (!bAlways && !LeafRenderedThisFrame(m_pLeaf))
    {
        return 1;
    }
    float const fDistance = DistanceToCamera(m_pLeaf);
    if (!bAlways && fDistance >= component.m_fMaxDistance)
    {
        return 1;
    }

    CVector3 vNormal = m_pGround->m_vNormal;
    if (component.m_u8SmoothNormal)
    {
        // The measured normal becomes the target, and the quad uses the smoothed one that trails
        // behind it.
        m_vLastNormal = vNormal;
        vNormal = m_vSmoothedNormal;
    }
    vNormal = Normalized(vNormal);
    SetLocalAtForShadow(a_rMatrix, m_pLeaf, vNormal);

    CVector3 vPosition = m_pGround->m_vPoint;
    CVector3 vCamera;
    if (g_pSrvShadow && CKSrvShadow::GetCameraPosition(vCamera))
    {
        // The quad slides along the line from the ground point to the camera, so its centre keeps
        // its place on screen while it comes in front of the ground it lies on. Without a camera
        // it stays on the point itself.
        CVector3 const vToCamera = Normalized(Sub(vCamera, vPosition));
        vPosition = CVector3(vPosition.x + vToCamera.x * g_pSrvShadow->m_fCameraOffset,
                             vPosition.y + vToCamera.y * g_pSrvShadow->m_fCameraOffset,
                             vPosition.z + vToCamera.z * g_pSrvShadow->m_fCameraOffset);
    }
    a_rMatrix.pos = vPosition;
    // The matrix now carries a rotation and a position, so it must no longer be flagged as
    // identity.
    a_rMatrix.flags &= ~c_u32MatrixIdentity;

    float const fHeight = m_pGround->m_fHeight;
    float fLength = component.m_fLength;
    float fWidth = component.m_fWidth;
    if (fHeight > c_fFullSizeHeight)
    {
        // The size shrinks linearly with height and stops at the minimum scale. With a fade height
        // of 2, a height of 0.5 gives k = 0.75, and a height of 3 gives -0.5, which the minimum
        // scale replaces. The negated comparison sends NaN to the minimum as well.
        float k = 1.0f - fHeight / component.m_fFadeHeight;
        if (!(k > component.m_fMinScale))
        {
            k = component.m_fMinScale;
        }
        fLength *= k;
        fWidth *= k;
        m_CurrentColor.a = AlphaByte(float(m_CurrentColor.a) * k);
        m_TargetColor.a = AlphaByte(float(m_TargetColor.a) * k);
        m_afCurrentColor[3] = m_CurrentColor.a;
    }
    // Scaling comes after the orientation and goes into the right and up axes, length on the first
    // and width on the second. They then stop being unit vectors, so the unit-axes flag has to go
    // too.
    a_rMatrix.right = Scaled(CVector3(a_rMatrix.right), fLength);
    a_rMatrix.up = Scaled(CVector3(a_rMatrix.up), fWidth);
    a_rMatrix.flags &= ~(c_u32MatrixUnitAxes | c_u32MatrixIdentity);

    // The target alpha falls linearly from the fade start to the maximum distance. With a start of
    // 10, a maximum of 20 and an alpha of 200, a distance of 15 gives 5 * 200 / 10 = 100. An empty
    // range takes the other branch, which avoids dividing by zero.
    float const fFadeRange = component.m_fMaxDistance - component.m_fFadeStartDistance;
    if (fDistance > component.m_fFadeStartDistance && fFadeRange != 0.0f)
    {
        // Beyond the maximum distance (always set) this would go negative.
        m_TargetColor.a =
            AlphaByte((component.m_fMaxDistance - fDistance) * float(component.m_Color.a) / fFadeRange);
    }
    else
    {
        // Nearer than the fade start the alpha is set at once in all three places, so the colour
        // step below has only red, green and blue left to move.
        m_CurrentColor.a = component.m_Color.a;
        m_afCurrentColor[3] = component.m_Color.a;
        m_TargetColor.a = component.m_Color.a;
    }

    a_rColor = m_CurrentColor;
    // Both fallbacks point into the same four floats: the first corner at the start, the second
    // two floats further, giving the whole texture.
    float const* pf0 = g_pSrvShadow ? g_pSrvShadow->GetTextureCoord0(component.m_u8TextureCell) : c_afNoCell;
    float const* pf1 = g_pSrvShadow ? g_pSrvShadow->GetTextureCoord1(component.m_u8TextureCell) : c_afNoCell + 2;
    a_rCoords.m_afCorner0[0] = pf0[0];
    a_rCoords.m_afCorner0[1] = pf0[1];
    a_rCoords.m_afCorner1[0] = pf1[0];
    a_rCoords.m_afCorner1[1] = pf1[1];

    // Without a time source the delta is 0, so neither fade advances.
    float const fDelta = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    if (!(m_vLastNormal == m_vSmoothedNormal))
    {
        float const fStep = fDelta * m_fNormalSmoothingSpeed;
        CVector3 const vDiff = Sub(m_vLastNormal, m_vSmoothedNormal);
        float const fDistance2 = Dot(vDiff, vDiff);
        // Once the step exceeds the remaining distance, the target is copied exactly. That
        // prevents overshoot and makes the equality test above end the smoothing.
        if (fStep * fStep > fDistance2)
        {
            m_vSmoothedNormal = m_vLastNormal;
        }
        else
        {
            // Moves by fStep along the straight line to the target. The result can be shorter than
            // 1, which is why the normal is normalized again before it orients the quad.
            CVector3 const vMove = Scaled(vDiff, fStep / std::sqrt(fDistance2));
            m_vSmoothedNormal = CVector3(m_vSmoothedNormal.x + vMove.x, m_vSmoothedNormal.y + vMove.y,
                                         m_vSmoothedNormal.z + vMove.z);
        }
    }

    if (!(m_TargetColor == m_CurrentColor))
    {
        // The speed is in full byte ranges per unit of time: a delta of 0.1 at speed 1 gives a
        // step of 25.5.
        float const fStep = fDelta * m_fColorFadeSpeed * 255.0f;
        float const afTarget[4] = {float(m_TargetColor.r), float(m_TargetColor.g), float(m_TargetColor.b),
                                   float(m_TargetColor.a)};
        float afDiff[4];
        float fDiff2 = 0.0f;
        for (int i = 0; i < 4; ++i)
        {
            afDiff[i] = afTarget[i] - m_afCurrentColor[i];
            fDiff2 += afDiff[i] * afDiff[i];
        }
        if (fStep * fStep > fDiff2)
        {
            m_CurrentColor = m_TargetColor;
            std::memcpy(m_afCurrentColor, afTarget, sizeof afTarget);
        }
        else
        {
            // The step is shared among the four channels in proportion to their differences, so
            // they arrive together. If only red is 51 away and the step is 25.5, the scale is 0.5
            // and red moves by 25.5.
            float const fScale = fStep / std::sqrt(fDiff2);
            uint8_t* apu8[4] = {&m_CurrentColor.r, &m_CurrentColor.g, &m_CurrentColor.b, &m_CurrentColor.a};
            for (int i = 0; i < 4; ++i)
            {
                // Adding to the float copy lets slow fades progress: a step of 0.4 added to a
                // truncated byte would be lost each time.
                m_afCurrentColor[i] += afDiff[i] * fScale;
                *apu8[i] = AlphaByte(m_afCurrentColor[i]);
            }
        }
    }
    return 0;
}

// ---- Service ------------------------------------------------------------------

CKSrvShadow::CKSrvShadow()
{
    g_pSrvShadow = this;
}

CKSrvShadow::~CKSrvShadow()
{
    Destroy();
    // The pointer is cleared only if it still names this instance, so destroying an older service
    // does not unhook a newer one. The yellow pages entry below follows the same rule.
    if (g_pSrvShadow == this)
    {
        g_pSrvShadow = nullptr;
    }
    if (g_pYellowPages && g_pYellowPages->GetServiceShadow() == this)
    {
        g_pYellowPages->SetServiceShadow(nullptr);
    }
}

int CKSrvShadow::InitializeService()
{
    if (g_pYellowPages)
    {
        g_pYellowPages->SetServiceShadow(this);
    }
    return 1;
}

void CKSrvShadow::DestroyService()
{
    if (g_pYellowPages && g_pYellowPages->GetServiceShadow() == this)
    {
        g_pYellowPages->SetServiceShadow(nullptr);
    }
}

// On false the output is left untouched, so callers must test the result before using the
// position.
bool CKSrvShadow::GetCameraPosition(CVector3& a_rvPosition)
{
    CKSrvCamera* pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    if (!pCamera)
    {
        return false;
    }
    a_rvPosition = pCamera->m_vCurrentPosition;
    return true;
}

// Returns the service to its empty state and may be called repeatedly, since pointers and counts
// are reset after the release. The service owns the arrays and the texture; the shadow node and
// the second reference are not released here.
void CKSrvShadow::Destroy()
{
    for (int i = 0; i < 2; ++i)
    {
        while (CKShadowDataSpot* pData = m_apDisplayed[i])
        {
            m_apDisplayed[i] = pData->m_pNext;
            pData->m_pNext = m_pFreeSpotData;
            m_pFreeSpotData = pData;
        }
        while (CKShadowDataWaiting* pEntry = m_apWaiting[i])
        {
            m_apWaiting[i] = pEntry->m_pNext;
            pEntry->m_pNext = m_pFreeWaiting;
            m_pFreeWaiting = pEntry;
        }
    }
    // The spots let go of their component, leaf and ground pointers before the array goes; the
    // objects behind them belong to others.
    for (uint32_t i = 0; m_pSpots && i < m_u32SpotCount; ++i)
    {
        m_pSpots[i].Destroy();
    }
    delete[] m_pSpots;
    delete[] m_pSpotData;
    delete[] m_pWaiting;
    delete[] m_pafCells;
    m_pSpots = nullptr;
    m_pSpotData = nullptr;
    m_pWaiting = nullptr;
    m_pafCells = nullptr;
    m_pFreeSpotData = nullptr;
    m_pFreeWaiting = nullptr;
    m_u32SpotCount = 0;
    m_u32WaitingCapacity = 0;
    m_u8CellCount = 0;
    if (m_pTexture)
    {
        LwTextureDestroy(m_pTexture);
        m_pTexture = nullptr;
    }
}

// Reads into locals, allocates, and only then replaces the old state, so a failure on the way
// leaves the previous pools usable. A count of 0 is valid and gives a null array.
int CKSrvShadow::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    uint32_t au32Counts[2] = {0, 0};
    // The cap is tested before the counts size any allocation; exactly 4096 is still accepted.
    if (!KFileReadExact(a_pFile, au32Counts, sizeof au32Counts) || au32Counts[0] > c_u32MaxCount ||
        au32Counts[1] > c_u32MaxCount)
    {
        return K_Err(c_iKErrBadData, "K_Err: FILE_CORRUPTED");
    }
    CNode* pNode = nullptr;
    IKSerializable* pSecond = nullptr;
    if (!KReadReferenceOfKind(a_pFile, pNode, CNode::c_uIdent, false) || !KReadReference(a_pFile, pSecond))
    {
        return K_Err(c_iKErrBadData, "K_Err: FILE_CORRUPTED");
    }
    // From here on a failure must also release the texture, which no member owns yet. A null
    // texture is not treated as an error.
    CTexture* pTexture = nullptr;
    a_pFile->ReadTexture(pTexture, true);
    // The rest is read into place before anything is allocated, so that a
    // cut record costs nothing and leaves the service as it was.
    uint8_t u8CellCount = 0;
    // Sized for the largest value the one-byte cell count can hold, so the read below cannot
    // overrun it. Three cells read 48 bytes.
    float afCells[255][4];
    uint8_t au8Unused[2] = {0, 0};
    float fCameraOffset = 0.0f;
    bool bRead = KFileReadExact(a_pFile, &u8CellCount, 1) &&
                 KFileReadExact(a_pFile, afCells, 16u * u8CellCount) && KFileReadExact(a_pFile, au8Unused, 2) &&
                 KFileReadExact(a_pFile, &fCameraOffset, 4);
    float(*pafCells)[4] = nullptr;
    CKShadowSpot* pSpots = nullptr;
    CKShadowDataSpot* pSpotData = nullptr;
    CKShadowDataWaiting* pWaiting = nullptr;
    if (bRead)
    {
        pafCells = u8CellCount ? new (std::nothrow) float[u8CellCount][4] : nullptr;
        pSpots = au32Counts[0] ? new (std::nothrow) CKShadowSpot[au32Counts[0]] : nullptr;
        pSpotData = au32Counts[0] ? new (std::nothrow) CKShadowDataSpot[au32Counts[0]] : nullptr;
        pWaiting = au32Counts[1] ? new (std::nothrow) CKShadowDataWaiting[au32Counts[1]] : nullptr;
        // A null pointer counts as a failed allocation only when its count is not 0; such a
        // failure returns the same error as a cut record.
        bRead = (pafCells || !u8CellCount) && (pSpots || !au32Counts[0]) && (pSpotData || !au32Counts[0]) &&
                (pWaiting || !au32Counts[1]);
    }
    if (!bRead)
    {
        delete[] pafCells;
        delete[] pSpots;
        delete[] pSpotData;
        delete[] pWaiting;
        if (pTexture)
        {
            LwTextureDestroy(pTexture);
        }
        return K_Err(c_iKErrBadData, "K_Err: FILE_CORRUPTED");
    }
    // Has to come before the assignments: afterwards it would release the new arrays and texture
    // and reset the new counts.
    Destroy();
    m_u32SpotCount = au32Counts[0];
    m_u32WaitingCapacity = au32Counts[1];
    m_pShadowNode = pNode;
    m_pSecondReference = pSecond;
    m_pTexture = pTexture;
    m_u8CellCount = u8CellCount;
    m_pafCells = pafCells;
    if (u8CellCount)
    {
        std::memcpy(pafCells, afCells, 16u * u8CellCount);
    }
    m_au8Unused[0] = au8Unused[0];
    m_au8Unused[1] = au8Unused[1];
    m_fCameraOffset = fCameraOffset;
    m_pSpots = pSpots;
    m_pSpotData = pSpotData;
    m_pWaiting = pWaiting;
    // Free lists in array order.
    for (uint32_t i = m_u32SpotCount; i-- > 0;)
    {
        // Each record is bound to the spot of the same index here and keeps it through all later
        // list moves. Pushing from the last index down puts index 0 at the head: with 3 spots the
        // list reads 0, 1, 2.
        m_pSpotData[i].m_pSpot = &m_pSpots[i];
        m_pSpotData[i].m_pNext = m_pFreeSpotData;
        m_pFreeSpotData = &m_pSpotData[i];
    }
    for (uint32_t i = m_u32WaitingCapacity; i-- > 0;)
    {
        m_pWaiting[i].m_pNext = m_pFreeWaiting;
        m_pFreeWaiting = &m_pWaiting[i];
    }
    return 1;
}

int CKSrvShadow::PostLoad(ESerializationType)
{
    m_u8PostLoaded = 0;
    return 1;
}

void CKSrvShadow::Start()
{
    if (m_pShadowNode)
    {
        m_pShadowNode->SetLocalMatrixToIdentity();
    }
}

// Marks the geometries of a node, and on request those of its descendants, with the shadow
// accumulator number. Kinds other than CNode and CSGBranch leave before the cast to CSGBranch
// below, which would not hold for a plain leaf.
void CKSrvShadow::FillInShadowAccumulator(CSGLeaf* a_pLeaf, bool a_bRecurse)
{
    if (!a_pLeaf)
    {
        return;
    }
    if (a_pLeaf->IsKindOfClass(CNode::c_uIdent))
    {
        SetAccumulatorNumber(static_cast<CNode*>(a_pLeaf));
    }
    else if (!a_pLeaf->IsKindOfClass(CSGBranch::c_uIdent))
    {
        return;
    }
    if (a_bRecurse)
    {
        for (CSGLeaf* pChild = static_cast<CSGBranch*>(a_pLeaf)->m_pFirstChild; pChild; pChild = pChild->m_pNext)
        {
            FillInShadowAccumulator(pChild, true);
        }
    }
}

// Displays a shadow or queues the request. A non-null a_pData is a record the caller has already
// unlinked; otherwise one is taken from the free list. a_bForce lets a queued request through,
// whose ground is already marked in use.
void CKSrvShadow::ActiveShadowSpot(CKShadowCpnt* a_pComponent, CSGLeaf* a_pLeaf, CKShadowGround* a_pGround,
                                   bool a_bForce, CKShadowDataSpot* a_pData, bool a_bRecurse)
{
    // Release and hiding know only priorities 0 and 1: a spot taken for
    // another could never be given back.
    if (!a_pComponent || !a_pGround || a_pComponent->m_u8Priority > 1 || (a_pGround->m_u8InUse && !a_bForce))
    {
        return;
    }
    // Done before a spot is looked for, so a request that ends up waiting has its nodes marked
    // already; the later hand-over can pass false for a_bRecurse.
    FillInShadowAccumulator(a_pLeaf, a_bRecurse);
    uint8_t const u8Priority = a_pComponent->m_u8Priority;
    CKShadowDataSpot* pData = a_pData;
    if (!pData)
    {
        pData = m_pFreeSpotData;
        if (!pData)
        {
            CKShadowDataWaiting* pEntry = m_pFreeWaiting;
            if (!pEntry)
            {
                // Dropped: the ground stays free so that its caster asks again.
                return;
            }
            m_pFreeWaiting = pEntry->m_pNext;
            pEntry->m_pComponent = a_pComponent;
            pEntry->m_pLeaf = a_pLeaf;
            pEntry->m_pGround = a_pGround;
            // Pushed at the front, so the newest request of a priority is the first to be
            // considered.
            pEntry->m_pNext = m_apWaiting[u8Priority];
            m_apWaiting[u8Priority] = pEntry;
            // A waiting request counts as in use too, which keeps the caster from queueing the
            // same ground again.
            a_pGround->m_u8InUse = 1;
            return;
        }
        m_pFreeSpotData = pData->m_pNext;
    }
    a_pGround->m_u8InUse = 1;
    CKShadowSpot* pSpot = pData->m_pSpot;
    pSpot->SetData(a_pComponent, a_pLeaf, a_pGround);
    pData->m_pComponent = a_pComponent;
    pData->m_pLeaf = a_pLeaf;
    pData->m_pGround = a_pGround;
    pSpot->m_u8Displayed = 1;
    // Must follow SetData, which has just written the component's full alpha.
    pSpot->SetShadowHided(false);
    pData->m_pNext = m_apDisplayed[u8Priority];
    m_apDisplayed[u8Priority] = pData;
}

// The rendered test applies even to components with the always flag; that flag waives only the
// distance. An empty list passes null and is not eligible.
bool CKSrvShadow::IsEligible(CKShadowDataWaiting const* a_pEntry) const
{
    if (!a_pEntry || !LeafRenderedThisFrame(a_pEntry->m_pLeaf))
    {
        return false;
    }
    return a_pEntry->m_pComponent->m_u8Always || DistanceToCamera(a_pEntry->m_pLeaf) < a_pEntry->m_pComponent->m_fMaxDistance;
}

// Withdraws a leaf's shadow whether it is displayed or still waiting. The lists are chosen by the
// component's current priority and searched by leaf alone, so the priority must be the one used at
// activation. If a leaf has several entries in a list, the one nearest the front goes.
void CKSrvShadow::DesactiveShadowSpot(CSGLeaf* a_pLeaf, CKShadowCpnt* a_pComponent)
{
    if (!a_pComponent || a_pComponent->m_u8Priority > 1)
    {
        return;
    }
    uint8_t const u8Priority = a_pComponent->m_u8Priority;
    CKShadowDataSpot* pData = FindAndRemoveLeafInList(a_pLeaf, m_apDisplayed[u8Priority]);
    if (!pData)
    {
        if (CKShadowDataWaiting* pEntry = FindAndRemoveLeafInList(a_pLeaf, m_apWaiting[u8Priority]))
        {
            if (pEntry->m_pGround)
            {
                // Clearing the byte lets the caster ask again; its request had never received a
                // spot.
                pEntry->m_pGround->m_u8InUse = 0;
            }
            pEntry->m_pComponent = nullptr;
            pEntry->m_pLeaf = nullptr;
            pEntry->m_pGround = nullptr;
            pEntry->m_pNext = m_pFreeWaiting;
            m_pFreeWaiting = pEntry;
        }
        return;
    }
    if (pData->m_pGround)
    {
        pData->m_pGround->m_u8InUse = 0;
    }
    pData->m_pComponent = nullptr;
    pData->m_pLeaf = nullptr;
    pData->m_pGround = nullptr;
    // Without a component, the spot's Update returns 1 until SetData assigns it again.
    pData->m_pSpot->m_pComponent = nullptr;

    // Only the two heads compete. If neither qualifies, the record goes to the free list even
    // though requests further back might.
    int iList = IsEligible(m_apWaiting[0]) ? 0 : IsEligible(m_apWaiting[1]) ? 1 : -1;
    if (iList < 0)
    {
        pData->m_pNext = m_pFreeSpotData;
        m_pFreeSpotData = pData;
        return;
    }
    CKShadowDataWaiting* pEntry = m_apWaiting[iList];
    m_apWaiting[iList] = pEntry->m_pNext;
    // The entry is freed before its fields are read below. That holds because only its link
    // changes here, and with a record supplied ActiveShadowSpot takes no waiting entry.
    pEntry->m_pNext = m_pFreeWaiting;
    m_pFreeWaiting = pEntry;
    ActiveShadowSpot(pEntry->m_pComponent, pEntry->m_pLeaf, pEntry->m_pGround, true, pData, false);
}

// Moves a displayed shadow back to the waiting list of its priority. The ground stays marked in
// use, so the caster does not file a second request. The spot goes to the free list without being
// offered to the waiting requests.
void CKSrvShadow::HideShadowSpot(CSGLeaf* a_pLeaf, CKShadowCpnt* a_pComponent)
{
    if (!a_pComponent || a_pComponent->m_u8Priority > 1 || !m_pFreeWaiting)
    {
        // Without a waiting entry the request would be lost: the spot stays displayed.
        return;
    }
    uint8_t const u8Priority = a_pComponent->m_u8Priority;
    CKShadowDataSpot* pData = FindAndRemoveLeafInList(a_pLeaf, m_apDisplayed[u8Priority]);
    if (!pData)
    {
        return;
    }
    CKShadowDataWaiting* pEntry = m_pFreeWaiting;
    m_pFreeWaiting = pEntry->m_pNext;
    pEntry->m_pComponent = pData->m_pComponent;
    pEntry->m_pLeaf = pData->m_pLeaf;
    pEntry->m_pGround = pData->m_pGround;
    pEntry->m_pNext = m_apWaiting[u8Priority];
    m_apWaiting[u8Priority] = pEntry;
    pData->m_pComponent = nullptr;
    pData->m_pLeaf = nullptr;
    pData->m_pGround = nullptr;
    pData->m_pSpot->m_pComponent = nullptr;
    pData->m_pNext = m_pFreeSpotData;
    m_pFreeSpotData = pData;
}

// Activates a waiting request on a given record, or on a free one when a_pData is null. The entry
// is not unlinked here; that is left to the caller.
void CKSrvShadow::ReActiveShadowSpot(CKShadowDataWaiting* a_pEntry, CKShadowDataSpot* a_pData)
{
    if (a_pEntry)
    {
        ActiveShadowSpot(a_pEntry->m_pComponent, a_pEntry->m_pLeaf, a_pEntry->m_pGround, true, a_pData, false);
    }
}

CKShadowDataSpot* CKSrvShadow::FindLeafInList(CSGLeaf* a_pLeaf, CKShadowDataSpot* a_pFirst)
{
    for (CKShadowDataSpot* p = a_pFirst; p; p = p->m_pNext)
    {
        if (p->m_pLeaf == a_pLeaf)
        {
            return p;
        }
    }
    return nullptr;
}

CKShadowDataWaiting* CKSrvShadow::FindLeafInList(CSGLeaf* a_pLeaf, CKShadowDataWaiting* a_pFirst)
{
    for (CKShadowDataWaiting* p = a_pFirst; p; p = p->m_pNext)
    {
        if (p->m_pLeaf == a_pLeaf)
        {
            return p;
        }
    }
    return nullptr;
}

namespace
{
template <class T>
T* RemoveLeaf(CSGLeaf* a_pLeaf, T*& a_rpList)
{
    // Walks the links rather than the nodes, so removing the head needs no special case. To take B
    // out of A, B, C, pp addresses A's link, which is then set to C.
    for (T** pp = &a_rpList; *pp; pp = &(*pp)->m_pNext)
    {
        if ((*pp)->m_pLeaf == a_pLeaf)
        {
            T* pFound = *pp;
            *pp = pFound->m_pNext;
            // The removed node leaves with a null link; the caller has to put it in another list
            // or it is lost to the pool.
            pFound->m_pNext = nullptr;
            return pFound;
        }
    }
    return nullptr;
}
}  // namespace

CKShadowDataSpot* CKSrvShadow::FindAndRemoveLeafInList(CSGLeaf* a_pLeaf, CKShadowDataSpot*& a_rpList)
{
    return RemoveLeaf(a_pLeaf, a_rpList);
}

CKShadowDataWaiting* CKSrvShadow::FindAndRemoveLeafInList(CSGLeaf* a_pLeaf, CKShadowDataWaiting*& a_rpList)
{
    return RemoveLeaf(a_pLeaf, a_rpList);
}

void CKSrvShadow::SetShadowColor(CKShadowCpnt* a_pComponent)
{
    for (CKShadowDataSpot* pList : m_apDisplayed)
    {
        for (CKShadowDataSpot* p = pList; p; p = p->m_pNext)
        {
            if (p->m_pComponent == a_pComponent)
            {
                // Only the target changes, so a displayed spot fades to the new colour at its own
                // speed. Waiting requests need nothing, as SetData copies the colour when they get
                // a spot.
                p->m_pSpot->m_TargetColor = a_pComponent->m_Color;
            }
        }
    }
}

float const* CKSrvShadow::GetTextureCoord0(uint8_t a_u8Cell) const
{
    if (!m_u8CellCount)
    {
        return c_afNoCell;
    }
    // Points at the cell's four floats inside the service's array, so the result is valid only
    // until Destroy or a successful Load. With 4 cells, cell 7 reads cell 0.
    return m_pafCells[a_u8Cell < m_u8CellCount ? a_u8Cell : 0];
}

float const* CKSrvShadow::GetTextureCoord1(uint8_t a_u8Cell) const
{
    // Skips u0 and v0 to reach u1 and v1. The fallback array has the same layout, so this holds
    // without cells too.
    return GetTextureCoord0(a_u8Cell) + 2;
}
