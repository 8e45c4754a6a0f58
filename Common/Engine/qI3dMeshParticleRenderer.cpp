// The mesh particle renderer: its settings' stored form and resources, the
// per-particle transforms and overrides, and the choice between one instanced
// primitive and a primitive per particle and mesh.
#include "Common/Engine/qI3dMeshParticleRenderer.h"

#include <cmath>

#include "Common/Engine/qParticleEffectorKit.h"
#include "Common/Engine/qParticleReflection.h"
#include "Common/Engine/qParticlesEmitter3dObject.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/qDrawPrimitive.h"
#include "Common/Render/qDrawPrimitiveHandler.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Serialization/qSerializer.h"

// Draws a geometry at the living particles of an emitter and keeps the settings that steer this.
// The settings read or write their versioned form, turn stored names into ids and load geometry
// and material, and their setters end by notifying of the change. The renderer takes its geometry
// from the settings in OnSettingsChanged, or from a traverser, and reads the rest of the settings
// afresh in Render. Render writes transforms and colours into lists held by the renderer, then
// hands the handler primitives that point into those lists. The material overrides outlive a call
// and are made again once the settings no longer match them.
qIMPLEMENT_CLASS(qI3dMeshParticleRendererSettings);
qIMPLEMENT_CLASS(qI3dMeshParticleRenderer);

bool qI3dMeshParticleRenderer::m_bDisableShadow = false;

namespace qMeshParticleRendererImpl
{
// The stored flag count is the data's: never more than the cap or than the bytes left.
constexpr unsigned int c_uMaxStoredFlags = 1000000;

// Compares against Default rather than True, so a flag explicitly set to something else also makes
// Render use overrides, although it may add no bit to the mask.
bool AnyUserFlag(qCTArrayBase<qCTriBool, 4> const& a_ao)
{
    for (unsigned int u = 0; u < 4; ++u)
        if (!(a_ao[u] == qCTriBool::Default))
            return true;
    return false;
}

// Flag u becomes bit u, and only True sets it: True, Default, True, Default gives 1 | 4 = 5.
unsigned int UserFlagMask(qCTArrayBase<qCTriBool, 4> const& a_ao)
{
    unsigned int uMask = 0;
    for (unsigned int u = 0; u < 4; ++u)
        if (a_ao[u] == qCTriBool::True)
            uMask |= 1u << u;
    return uMask;
}

// Whether a parameter list matches overrides made for the mapping a_roId
// (an empty id: no parameter at all).
template <class P>
bool BuiltFor(qCTVector<P*> const& a_vp, unsigned int a_uOverrides, qCGfxId const& a_roId)
{
    // With the mapping off the list has to be empty; a filled one dates from a time when the
    // mapping was on.
    if (a_roId.IsEmpty())
        return a_vp.GetLength() == 0;
    // Comparing the first entry's id is enough, because Render empties the lists as soon as a
    // mapping changes, so the entries of one list share one id. The length test catches a mapping
    // switched on after the overrides were made: 8 overrides beside 0 parameters do not match. No
    // overrides and no parameters match any id.
    return a_vp.GetLength() == a_uOverrides && (a_uOverrides == 0 || a_vp[0]->m_oId == a_roId);
}
} // namespace qMeshParticleRendererImpl

void qI3dMeshParticleRendererSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Mesh spawner renderer"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-rend-mesh.png"_qs);
    // The minor number is the one Serialize writes by and tests against. A new stored field needs
    // a higher number here, the same number in Serialize's saving case and a gate of its own.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 4));
    using namespace qParticleReflection;
    using C = qI3dMeshParticleRendererSettings;
    AddProperty<C>(a_roMetaClass, "UiGetGeoRef/UiSetGeoRef", &C::UiGetGeoRef, &C::UiSetGeoRef, "Geometry");
    AddProperty<C>(a_roMetaClass, "GetOrientWithSpeed/UiSetOrientWithSpeed", &C::GetOrientWithSpeed,
                   &C::UiSetOrientWithSpeed, "Orient with speed");
    AddProperty<C>(a_roMetaClass, "GetScaleWithSize/UiSetScaleWithSize", &C::GetScaleWithSize, &C::UiSetScaleWithSize,
                   "Scale with size");
    // The property is kept by reference because its category and help text are set after it has
    // been added.
    qIMetaProperty& rAxis = AddProperty<C>(a_roMetaClass, "GetRotationAxis/UiSetRotationAxis", &C::GetRotationAxis,
                                           &C::UiSetRotationAxis, "Interpret rotation as axis");
    rAxis.SetCategory("Advanced"_qs);
    rAxis.SetHelp("(left/up/front)"_qs);
    AddProperty<C>(a_roMetaClass, "UiGetMatOverrideRef/UiSetMatOverrideRef", &C::UiGetMatOverrideRef,
                   &C::UiSetMatOverrideRef, "Material");
    AddProperty<C>(a_roMetaClass, "GetMapColorToShader/UiSetMapColorToShader", &C::GetMapColorToShader,
                   &C::UiSetMapColorToShader, "Map color to shader (Color)");
    AddProperty<C>(a_roMetaClass, "GetMapLifeToShader/UiSetMapLifeToShader", &C::GetMapLifeToShader,
                   &C::UiSetMapLifeToShader, "Map life to shader (Float)");
    AddProperty<C>(a_roMetaClass, "GetMapSizeToShader/UiSetMapSizeToShader", &C::GetMapSizeToShader,
                   &C::UiSetMapSizeToShader, "Map size to shader (Float)");
    qParticleEffectorKit::AddAttribute(a_roMetaClass, "m_aShaderUserFlag", &C::m_aShaderUserFlag, "Shader user flags");
}

// Ties these settings to the renderer class. GetMeshSettings casts the settings pointer without a
// check and relies on this pairing.
qIMetaClass* qI3dMeshParticleRendererSettings::GetRuntimeClass() const
{
    return qCTRegisterClass<qI3dMeshParticleRenderer>::MetaClass();
}

// The base class gets the first try at the change; the renaming is tested only if the base did not
// handle it.
bool qI3dMeshParticleRendererSettings::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    return qI3dParticleRendererSetting::OnLoadingChangedClassHierarchy(a_roInfo)
           || a_roInfo.HandleClassNameChange("qI3dParticleRendererMeshSettings"_qs, "qI3dMeshParticleRendererSettings"_qs);
}

// Reads and writes share one path, so the order of the calls is the stored layout and must not
// change. A failed step returns false at once, which on loading leaves the fields read so far
// changed and the resources not reloaded.
bool qI3dMeshParticleRendererSettings::Serialize(qISerializer& s)
{
    if (!qI3dParticleRendererSetting::Serialize(s))
        return false;
    bool const bLoading = !s.IsSaving();
    // Saving writes the newest form, so every gate below is open; loading goes by the minor
    // version found in the data.
    unsigned int const uMinor = bLoading ? s.GetLoadedClassInfo(c_uClassId).m_uMinor : 4u;
    if (bLoading)
    {
        // What an older form lacks keeps the defaults, not the previous load's values.
        m_vRotationAxis = qCVec3();
        m_rrMaterial = qCTResourceRef<qCMaterial>();
        for (unsigned int u = 0; u < 4; ++u)
            m_aShaderUserFlag[u] = qCTriBool();
    }
    // These two fields have no gate: they are part of every minor version.
    if (!(m_rrGeometry.Serialize(s, "") && s.Serialize(m_bOrientWithSpeed, "")))
        return false;
    if (uMinor >= 1 && !(m_vRotationAxis.Serialize(s, "") && m_rrMaterial.Serialize(s, "")))
        return false;
    if (uMinor >= 2 && !s.Serialize(m_oColorId.m_sName, ""))
        return false;
    if (uMinor >= 3)
    {
        // Four is what saving writes; loading replaces it with the count in the data.
        unsigned int uCount = 4;
        if (!s.Serialize(uCount, ""))
            return false;
        // Each stored flag takes at least a byte in any form.
        if (bLoading && (uCount > qMeshParticleRendererImpl::c_uMaxStoredFlags || uCount > s.GetRemainingInput()))
            return false;
        // The loop runs over the stored count, not over four, so that the fields behind the flags
        // are read from the right place. With a count of 6, flags 4 and 5 are read and dropped;
        // with a count of 2, flags 2 and 3 keep the default set above.
        for (unsigned int u = 0; u < uCount; ++u)
        {
            qCTriBool oFlag = u < 4 ? m_aShaderUserFlag[u] : qCTriBool();
            if (!oFlag.Serialize(s, ""))
                return false;
            if (bLoading && u < 4)
                m_aShaderUserFlag[u] = oFlag;
        }
    }
    if (uMinor >= 4
        && !(s.Serialize(m_oLifeId.m_sName, "") && s.Serialize(m_oSizeId.m_sName, "")
             && s.Serialize(m_bScaleWithSize, "")))
        return false;
    // A pass that only gathers objects skips this block: it neither rebuilds ids nor loads
    // resources.
    if (bLoading && !s.IsGatheringObjects())
    {
        // Names that the loaded version does not hold are emptied here, since the reset at the top
        // leaves them alone. Otherwise a second load into the same object would keep the earlier
        // mapping.
        if (uMinor < 2)
            m_oColorId.m_sName = qCTString<char>();
        if (uMinor < 4)
        {
            m_oLifeId.m_sName = qCTString<char>();
            m_oSizeId.m_sName = qCTString<char>();
            m_bScaleWithSize = false;
        }
        // Only the names are stored. Reading changed m_sName directly, so each id has to be set
        // again through SetName before Render tests or compares it.
        for (qCGfxId* p : {&m_oColorId, &m_oLifeId, &m_oSizeId})
        {
            // The name is copied first, so that SetName does not work from a reference to the very
            // member it sets.
            qCTString<char> const sName = p->m_sName;
            p->SetName(sName);
        }
        _LoadResources();
    }
    return true;
}

// Each pointer is dropped before its reference is looked at, so an emptied reference leaves null
// and not the resource loaded before. A null geometry makes Render draw nothing; a null material
// leaves each mesh its own.
void qI3dMeshParticleRendererSettings::_LoadResources()
{
    m_pGeometry = qCTResourcePtr<qCGeometry>();
    if (!m_rrGeometry.IsEmpty())
    {
        m_rrGeometry.Load(&qCRscRequest::Default);
        m_pGeometry = m_rrGeometry.m_ptrResource;
    }
    m_pMaterial = qCTResourcePtr<qCMaterial>();
    if (!m_rrMaterial.IsEmpty())
    {
        m_rrMaterial.Load(&qCRscRequest::DefaultMaterial);
        m_pMaterial = m_rrMaterial.m_ptrResource;
    }
}

// Reloads the geometry alone. The notification comes last because OnSettingsChanged copies
// m_pGeometry, and an earlier call would hand the runtime the old one.
void qI3dMeshParticleRendererSettings::UiSetGeoRef(qCResourceRef const& a_roRef)
{
    m_rrGeometry = a_roRef;
    m_pGeometry = qCTResourcePtr<qCGeometry>();
    if (!m_rrGeometry.IsEmpty())
    {
        m_rrGeometry.Load(&qCRscRequest::Default);
        m_pGeometry = m_rrGeometry.m_ptrResource;
    }
    NotifyValueModified();
}

void qI3dMeshParticleRendererSettings::UiSetOrientWithSpeed(bool a_b)
{
    m_bOrientWithSpeed = a_b;
    NotifyValueModified();
}

void qI3dMeshParticleRendererSettings::UiSetScaleWithSize(bool a_b)
{
    m_bScaleWithSize = a_b;
    NotifyValueModified();
}

// The axis is not normalised. Its length multiplies the particle's angle: axis (0, 2, 0) with
// angle 0.5 turns as much as axis (0, 1, 0) with angle 1.
void qI3dMeshParticleRendererSettings::UiSetRotationAxis(qCVec3 const& a_v)
{
    m_vRotationAxis = a_v;
    NotifyValueModified();
}

// Unlike the geometry, the material is not copied into the renderer: Render takes it from the
// settings on each call.
void qI3dMeshParticleRendererSettings::UiSetMatOverrideRef(qCResourceRef const& a_roRef)
{
    m_rrMaterial = a_roRef;
    m_pMaterial = qCTResourcePtr<qCMaterial>();
    if (!m_rrMaterial.IsEmpty())
    {
        m_rrMaterial.Load(&qCRscRequest::DefaultMaterial);
        m_pMaterial = m_rrMaterial.m_ptrResource;
    }
    NotifyValueModified();
}

// The overrides already made still carry the former id. The next Render that uses overrides finds
// the mismatch through BuiltFor and makes them again.
void qI3dMeshParticleRendererSettings::UiSetMapColorToShader(qCTString<char> const& a_s)
{
    m_oColorId.SetName(a_s);
    NotifyValueModified();
}

void qI3dMeshParticleRendererSettings::UiSetMapLifeToShader(qCTString<char> const& a_s)
{
    m_oLifeId.SetName(a_s);
    NotifyValueModified();
}

void qI3dMeshParticleRendererSettings::UiSetMapSizeToShader(qCTString<char> const& a_s)
{
    m_oSizeId.SetName(a_s);
    NotifyValueModified();
}

// Render compares the mask of these flags with the one kept in the first override, and so notices
// a change without any call from here.
void qI3dMeshParticleRendererSettings::UiSetShaderUserFlags(qCTArrayBase<qCTriBool, 4> const& a_ao)
{
    m_aShaderUserFlag.CopyFrom(a_ao);
    NotifyValueModified();
}

// The base is default constructed, so the body copies its settings pointer and switch by hand.
// Copying m_vpOverrides as well would make two destructors delete the same objects.
qI3dMeshParticleRenderer::qI3dMeshParticleRenderer(qI3dMeshParticleRenderer const& a_ro)
    : qI3dParticleRenderer(), m_pGeometry(a_ro.m_pGeometry), m_vTransforms(a_ro.m_vTransforms),
      m_vColors(a_ro.m_vColors), m_vBoxes(a_ro.m_vBoxes)
{
    m_pSettings = a_ro.m_pSettings;
    m_bActive = a_ro.m_bActive;
}

qI3dMeshParticleRenderer::~qI3dMeshParticleRenderer()
{
    ClearAll();
}

// Fetching the geometry again replaces one that a traverser gave through SetGeometry. Without
// settings the present geometry stays.
void qI3dMeshParticleRenderer::OnSettingsChanged()
{
    qI3dParticleRenderer::OnSettingsChanged();
    if (qI3dMeshParticleRendererSettings const* const p = GetMeshSettings())
        m_pGeometry = p->m_pGeometry;
}

// A stop that is not immediate keeps the overrides, so particles still living can go on being
// drawn with them.
void qI3dMeshParticleRenderer::Stop(bool a_bImmediate)
{
    if (a_bImmediate)
        ClearAll();
}

// The parameter lists point into the overrides' own parameter sets, so they are emptied together
// with them; a list left filled would dangle. Calling this again on empty lists does nothing.
void qI3dMeshParticleRenderer::ClearAll()
{
    for (unsigned int u = 0; u < m_vpOverrides.GetLength(); ++u)
        delete m_vpOverrides[u];
    m_vpOverrides.Clear();
    m_vpColorParams.Clear();
    m_vpLifeParams.Clear();
    m_vpSizeParams.Clear();
}

namespace qMeshParticleRendererImpl
{
// Fills the upper three rows and zeroes their fourth column. Row 3, the translation, is left for
// the caller to write.
inline void SetRows(qCMatrix4& a_rm, qCVec3 const& a_vLeft, qCVec3 const& a_vUp, qCVec3 const& a_vFront)
{
    float(&m)[4][4] = a_rm.m_af;
    m[0][0] = a_vLeft.m_fX, m[0][1] = a_vLeft.m_fY, m[0][2] = a_vLeft.m_fZ, m[0][3] = 0.0f;
    m[1][0] = a_vUp.m_fX, m[1][1] = a_vUp.m_fY, m[1][2] = a_vUp.m_fZ, m[1][3] = 0.0f;
    m[2][0] = a_vFront.m_fX, m[2][1] = a_vFront.m_fY, m[2][2] = a_vFront.m_fZ, m[2][3] = 0.0f;
}

// One particle's transform, written in place. The world-space case (an
// identity base) skips the base's products: it is the common one, and this
// runs for every particle of every view.
inline void Transform(qCParticleTankSprite const& a_roParticle, qCMatrix4 const& a_roBase, bool a_bIdentityBase,
                      bool a_bLocal, bool a_bOrientWithSpeed, qCVec3 const& a_vAxis, bool a_bAxis, bool a_bScaleWithSize,
                      qCMatrix4& a_rmOut)
{
    constexpr float c_fMin = qI3dMeshParticleRenderer::c_fMinSquaredSpeed;
    qCVec3 const vPos = a_bIdentityBase ? a_roParticle.m_v3Pos : a_roBase.TransformPoint(a_roParticle.m_v3Pos);
    qCVec3 const& v = a_roParticle.m_v3Speed;
    float const fAngle = a_roParticle.m_fAngle;
    // The limit applies to the speed before the base is applied. Its square root is about 0.0017,
    // so slower particles fall through to the axis or own-axes cases below, and the division by
    // the length is kept away from resting particles.
    if (a_bOrientWithSpeed && v.m_fX * v.m_fX + v.m_fY * v.m_fY + v.m_fZ * v.m_fZ > c_fMin)
    {
        qCVec3 d = a_bIdentityBase ? v : a_roBase.TransformVector(v);
        float const fInvLength = 1.0f / std::sqrt(d.m_fX * d.m_fX + d.m_fY * d.m_fY + d.m_fZ * d.m_fZ);
        d = qCVec3(d.m_fX * fInvLength, d.m_fY * fInvLength, d.m_fZ * fInvLength);
        float const fFlat = d.m_fX * d.m_fX + d.m_fZ * d.m_fZ;
        qCVec3 vLeft(1.0f, 0.0f, 0.0f);
        // Left is the horizontal vector at right angles to the direction. Speed (3, 0, 4) gives d
        // = (0.6, 0, 0.8), left = (0.8, 0, -0.6) and up = (0, 1, 0). For a nearly vertical
        // direction the horizontal part is too short to divide by, so left stays (1, 0, 0);
        // straight up then gives up = (0, 0, -1).
        if (fFlat > c_fMin)
        {
            float const fInv = 1.0f / std::sqrt(fFlat);
            vLeft = qCVec3(d.m_fZ * fInv, 0.0f, -d.m_fX * fInv);
        }
        qCVec3 const vUp(d.m_fY * vLeft.m_fZ - d.m_fZ * vLeft.m_fY, d.m_fZ * vLeft.m_fX - d.m_fX * vLeft.m_fZ,
                         d.m_fX * vLeft.m_fY - d.m_fY * vLeft.m_fX);
        SetRows(a_rmOut, vLeft, vUp, d);
        if (a_bAxis && fAngle != 0.0f)
        {
            qCMatrix4 mRotation;
            mRotation.SetRotation(a_vAxis * fAngle);
            // The frame is copied because a_rmOut receives the product and must not be read as an
            // operand while it is written.
            qCMatrix4 const mFrame = a_rmOut;
            a_rmOut.Mul(mFrame, mRotation);     // the turn first, then the velocity frame
        }
    }
    else if (!a_bAxis)
    {
        // The first axis serves as up, the negated second as left, and front is their cross
        // product: up (0, 1, 0) and side (-1, 0, 0) give left (1, 0, 0) and front (0, 0, 1). Both
        // are taken as stored, without the base; only when both are zero do the base's rows stand
        // in.
        qCVec3 const& vFirst = a_roParticle.m_v3UpAxis;
        qCVec3 const& vSecond = a_roParticle.m_v3SideAxis;
        qCVec3 const vZero;
        if (vFirst == vZero && vSecond == vZero)
            SetRows(a_rmOut, a_roBase.GetRow(0), a_roBase.GetRow(1), a_roBase.GetRow(2));
        else
            SetRows(a_rmOut, qCVec3(-vSecond.m_fX, -vSecond.m_fY, -vSecond.m_fZ), vFirst,
                    qCVec3(vFirst.m_fY * vSecond.m_fZ - vFirst.m_fZ * vSecond.m_fY,
                           vFirst.m_fZ * vSecond.m_fX - vFirst.m_fX * vSecond.m_fZ,
                           vFirst.m_fX * vSecond.m_fY - vFirst.m_fY * vSecond.m_fX));
    }
    else if (fAngle != 0.0f)
    {
        qCMatrix4 mRotation;
        mRotation.SetRotation(a_vAxis * fAngle);
        if (a_bLocal)
        {
            // Works on a copy of the base with its translation cleared, as only the turn is wanted
            // here; the position already went through the whole base above.
            qCMatrix4 mBase = a_roBase;
            mBase.SetRow(3, qCVec3());
            a_rmOut.Mul(mBase, mRotation);      // the turn first, then the node's frame
        }
        else
            a_rmOut = mRotation;
    }
    else
        SetRows(a_rmOut, qCVec3(1.0f, 0.0f, 0.0f), qCVec3(0.0f, 1.0f, 0.0f), qCVec3(0.0f, 0.0f, 1.0f));
    // Scales the three axes only, so the particle grows around its own position. A half size of
    // 0.5 with a size scale of 2 gives the factor 0.5 * 2 * 2 = 2. Only the X half size counts, so
    // the scale is uniform.
    if (a_bScaleWithSize)
    {
        float const fSize = a_roParticle.m_v2HalfSize.m_fX * 2.0f * a_roParticle.m_fSizeScale;
        for (unsigned int r = 0; r < 3; ++r)
            for (unsigned int c = 0; c < 3; ++c)
                a_rmOut.m_af[r][c] *= fSize;
    }
    // Written last, after every branch, so whatever a matrix product left in the translation row
    // is replaced and the scale above does not touch the position.
    float(&m)[4][4] = a_rmOut.m_af;
    m[3][0] = vPos.m_fX, m[3][1] = vPos.m_fY, m[3][2] = vPos.m_fZ, m[3][3] = 1.0f;
}

// Transform's case of a world-space particle turned by its speed, with no axis.
inline void OrientWithSpeedInWorld(qCParticleTankSprite const& a_roParticle, bool a_bScaleWithSize, qCMatrix4& a_rmOut)
{
    // Has to give the same matrix as Transform for an identity base and no axis, so a change to
    // the direction, the limits or the size there belongs here too. The size is multiplied into
    // the rows as they are written instead of in a second pass.
    constexpr float c_fMin = qI3dMeshParticleRenderer::c_fMinSquaredSpeed;
    float const x = a_roParticle.m_v3Speed.m_fX, y = a_roParticle.m_v3Speed.m_fY, z = a_roParticle.m_v3Speed.m_fZ;
    float const fSquared = x * x + y * y + z * z;
    float(&m)[4][4] = a_rmOut.m_af;
    float const fSize = a_bScaleWithSize ? a_roParticle.m_v2HalfSize.m_fX * 2.0f * a_roParticle.m_fSizeScale : 1.0f;
    if (fSquared > c_fMin)
    {
        float const fInvLength = 1.0f / std::sqrt(fSquared);
        float const dx = x * fInvLength, dy = y * fInvLength, dz = z * fInvLength;
        float const fFlat = dx * dx + dz * dz;
        float lx = 1.0f, lz = 0.0f;
        if (fFlat > c_fMin)
        {
            float const fInv = 1.0f / std::sqrt(fFlat);
            lx = dz * fInv;
            lz = -dx * fInv;
        }
        // up = d x left, with left.y = 0
        m[0][0] = lx * fSize, m[0][1] = 0.0f, m[0][2] = lz * fSize, m[0][3] = 0.0f;
        m[1][0] = dy * lz * fSize, m[1][1] = (dz * lx - dx * lz) * fSize, m[1][2] = -dy * lx * fSize, m[1][3] = 0.0f;
        m[2][0] = dx * fSize, m[2][1] = dy * fSize, m[2][2] = dz * fSize, m[2][3] = 0.0f;
    }
    else
    {
        // Too slow to turn: the particle's own axes or the world's.
        Transform(a_roParticle, qCMatrix4::Identity, true, false, false, qCVec3(), false, a_bScaleWithSize, a_rmOut);
        // Transform has already written the size and the position, so nothing below is needed.
        return;
    }
    m[3][0] = a_roParticle.m_v3Pos.m_fX, m[3][1] = a_roParticle.m_v3Pos.m_fY, m[3][2] = a_roParticle.m_v3Pos.m_fZ;
    m[3][3] = 1.0f;
}
} // namespace qMeshParticleRendererImpl

// Derives the two flags that Transform expects, for a caller with a single particle. Render works
// them out once for the whole loop and calls Transform directly.
void qI3dMeshParticleRenderer::ComputeTransform(qCParticleTankSprite const& a_roParticle, qCMatrix4 const& a_roBase,
                                                bool a_bLocal, bool a_bOrientWithSpeed, qCVec3 const& a_vAxis,
                                                bool a_bScaleWithSize, qCMatrix4& a_rmOut)
{
    bool const bAxis = !(a_vAxis.m_fX == 0.0f && a_vAxis.m_fY == 0.0f && a_vAxis.m_fZ == 0.0f);
    qMeshParticleRendererImpl::Transform(a_roParticle, a_roBase, a_roBase == qCMatrix4::Identity, a_bLocal,
                                         a_bOrientWithSpeed, a_vAxis, bAxis, a_bScaleWithSize, a_rmOut);
}

// Sizes the lists, brings the overrides in line with the settings, fills all transforms and
// colours, and only then inserts primitives. With several particles, one mesh and no overrides a
// single instanced primitive covers everything; otherwise each particle and mesh gets its own.
// Returns false early when there are no living particles, no geometry or no settings, and then
// leaves the lists and overrides as they were.
bool qI3dMeshParticleRenderer::Render(qIDrawPrimitiveHandler& a_roHandler, qI3dGraphNode& a_roNode,
                                      qCParticlesEmitter3dObject& a_roObject)
{
    using namespace qMeshParticleRendererImpl;
    qI3dMeshParticleRendererSettings const* const pSettings = GetMeshSettings();
    qCParticleTank const& rTank = *a_roObject.m_pTank;
    // A living count beyond the sprite list is treated as zero, so the loops below cannot read
    // past the list.
    unsigned int const uLiving = rTank.m_uLivingCount <= rTank.m_vSprites.GetLength() ? rTank.m_uLivingCount : 0u;
    unsigned int n = uLiving;
    qCGeometry const* const pGeometry = m_pGeometry.Get();
    if (n == 0 || !pGeometry || !pSettings)
        return false;
    unsigned int const w = pGeometry->GetMeshCount();
    // The primitives receive addresses inside these lists, so all three are sized before any
    // address is taken and not resized again during the call.
    m_vTransforms.SetLength(n, false);
    m_vColors.SetLength(n, false);
    m_vBoxes.SetLength(n * w, false);

    bool const bColor = !pSettings->m_oColorId.IsEmpty();
    bool const bLife = !pSettings->m_oLifeId.IsEmpty();
    bool const bSize = !pSettings->m_oSizeId.IsEmpty();
    bool const bFlags = AnyUserFlag(pSettings->m_aShaderUserFlag);
    // Life and size mappings do not bring overrides about by themselves; they are added to those
    // made for a colour mapping or a flag.
    bool const bOverrides = bColor || bFlags;
    bool const bInstanced = n > 1 && !bOverrides && w == 1;
    if (bOverrides)
    {
        unsigned int const uMask = UserFlagMask(pSettings->m_aShaderUserFlag);
        // The parameter lists run beside the overrides, one entry each: overrides
        // made for other mappings or flags are made again, or values would go to
        // another particle's override, to a name the shader no longer reads, or
        // old flags would stay forced.
        if (!BuiltFor(m_vpColorParams, m_vpOverrides.GetLength(), pSettings->m_oColorId)
            || !BuiltFor(m_vpLifeParams, m_vpOverrides.GetLength(), pSettings->m_oLifeId)
            || !BuiltFor(m_vpSizeParams, m_vpOverrides.GetLength(), pSettings->m_oSizeId)
            || (m_vpOverrides.GetLength() != 0 && m_vpOverrides[0]->m_uUserFlags != (bFlags ? uMask : 0u)))
            ClearAll();
        // Overrides are added but not removed when particles die: 10 particles, then 4, then 12
        // makes 10, uses 4 of them, then adds 2. The values are set again on each call, so an
        // override may serve a different particle each time.
        for (unsigned int u = m_vpOverrides.GetLength(); u < n; ++u)
        {
            qCMaterialOverride* const pOverride = new qCMaterialOverride();
            m_vpOverrides.AddParam(pOverride);
            if (bColor)
                m_vpColorParams.AddParam(pOverride->m_oPxParams.AddParamVec4(pSettings->m_oColorId));
            if (bLife)
                m_vpLifeParams.AddParam(pOverride->m_oPxParams.AddParamFloat(pSettings->m_oLifeId));
            if (bSize)
                m_vpSizeParams.AddParam(pOverride->m_oPxParams.AddParamFloat(pSettings->m_oSizeId));
            if (bFlags)
                pOverride->m_uUserFlags = uMask;
        }
    }
    else
        ClearAll();

    qCMaterial* const pOverrideMaterial = pSettings->m_pMaterial.Get();
    bool bInserted = false;
    qCDrawPrimitive oInstanced;
    qCDrawPrimitive oSingle;
    bool bInstancedReady = false;
    if (bInstanced)
    {
        qCMesh const* const pMesh = pGeometry->m_vpMeshes[0].Get();
        // The settings' material goes before the mesh's own; without either the pointer is null
        // and the primitive is not made.
        qCMaterial* const pMaterial = pOverrideMaterial ? pOverrideMaterial : pMesh ? pMesh->m_pMaterial.Get() : nullptr;
        // A mesh without material and no override has no flags to draw with: skipped.
        if (pMesh && pMaterial && pMesh->m_pMeshBuffer.Get())
        {
            bool bLighting = true, bReceives = true, bCasts = false;
            qParticlePrimitiveFlags(*pMaterial, a_roNode, bLighting, bReceives, bCasts);
            oInstanced.m_pMeshData = pMesh->m_pMeshBuffer.Get();
            oInstanced.m_pMaterial = pMaterial;
            // One primitive stands for all particles, so it takes the bounds of the whole emitter
            // object instead of a box per particle.
            oInstanced.m_pWorldBox = &a_roObject.GetWorldBounds();
            oInstanced.m_pWorldMatrix = &m_vTransforms[0];
            oInstanced.m_pInstanceColors = &m_vColors[0];
            oInstanced.m_bUnlit = !bLighting;
            oInstanced.m_bReceiveShadows = bReceives;
            oInstanced.m_bCastShadows = bCasts && !m_bDisableShadow;
            bInstancedReady = true;
        }
    }
    else
        oSingle.m_pLightConfig = a_roHandler.GetLightConfig();

    // Particles in local space are placed by the node's transform; the others are already in the
    // world and get the identity.
    qCMatrix4 const& rBase = a_roObject.m_bLocalSpace ? a_roNode.GetWorldTransform() : qCMatrix4::Identity;
    bool const bOrient = pSettings->m_bOrientWithSpeed;
    bool const bScale = pSettings->m_bScaleWithSize;
    qCVec3 const vAxis = pSettings->m_vRotationAxis;
    bool const bAxis = !(vAxis.m_fX == 0.0f && vAxis.m_fY == 0.0f && vAxis.m_fZ == 0.0f);
    // Tested by value and not by the local-space flag, so a local emitter under an identity node
    // skips the base's products as well.
    bool const bIdentityBase = rBase == qCMatrix4::Identity;
    bool const bLocal = a_roObject.m_bLocalSpace;
    qCParticleTankSprite const* const pParticles = &rTank.m_vSprites[0];
    qCMatrix4* const pTransforms = &m_vTransforms[0];
    qCColor* const pColors = &m_vColors[0];
    // The transforms and colours first, in a loop of their own: world-space
    // particles turned by their speed alone take the short form.
    if (bOrient && !bAxis && bIdentityBase)
        for (unsigned int i = 0; i < n; ++i)
        {
            qCParticleTankSprite const& r = pParticles[i];
            pColors[i] = r.m_cColor;
            OrientWithSpeedInWorld(r, bScale, pTransforms[i]);
        }
    else
        for (unsigned int i = 0; i < n; ++i)
        {
            qCParticleTankSprite const& r = pParticles[i];
            pColors[i] = r.m_cColor;
            Transform(r, rBase, bIdentityBase, bLocal, bOrient, vAxis, bAxis, bScale, pTransforms[i]);
        }
    if (bInstanced)
        n = 0;                              // nothing per particle is left to do
    for (unsigned int i = 0; i < n; ++i)
    {
        qCParticleTankSprite const& r = pParticles[i];
        if (bOverrides)
        {
            if (i < m_vpColorParams.GetLength() && m_vpColorParams[i])
                m_vpColorParams[i]->SetValueColor(r.m_cColor);
            // Life reaches the shader as a fraction of the lifetime: 1 of 4 gives 0.25. A zero
            // lifetime gives 0 instead of a division by zero.
            if (i < m_vpLifeParams.GetLength() && m_vpLifeParams[i])
                m_vpLifeParams[i]->SetValue(r.m_fLifeTime != 0.0f ? r.m_fLife / r.m_fLifeTime : 0.0f);
            if (i < m_vpSizeParams.GetLength() && m_vpSizeParams[i])
                m_vpSizeParams[i]->SetValue(r.m_v2HalfSize.m_fX * 2.0f * r.m_fSizeScale);
        }
        for (unsigned int s = 0; s < w; ++s)
        {
            qCMesh const* const pMesh = pGeometry->m_vpMeshes[s].Get();
            qCMeshBuffer* const pBuffer = pMesh ? pMesh->m_pMeshBuffer.Get() : nullptr;
            qCMaterial* const pMaterial = pOverrideMaterial ? pOverrideMaterial : pMesh ? pMesh->m_pMaterial.Get() : nullptr;
            if (!pBuffer || !pMaterial)
                continue;
            // Boxes lie particle by particle: with 3 meshes, particle 2 and mesh 1 use entry 2 * 3
            // + 1 = 7. Each primitive keeps a pointer to its box, so the entries cannot be shared.
            qCBox3& rBox = m_vBoxes[i * w + s];
            rBox.Transform(m_vTransforms[i], pBuffer->GetBBox().m_v3Min, pBuffer->GetBBox().m_v3Max);
            bool bLighting = true, bReceives = true, bCasts = false;
            qParticlePrimitiveFlags(*pMaterial, a_roNode, bLighting, bReceives, bCasts);
            // The same primitive object is filled again for each mesh, so every field that depends
            // on particle or mesh has to be set here, or the previous value would remain.
            oSingle.m_pMeshData = pBuffer;
            oSingle.m_pMaterial = pMaterial;
            oSingle.m_pWorldMatrix = &m_vTransforms[i];
            oSingle.m_pWorldBox = &rBox;
            oSingle.m_pMaterialOverride = bOverrides && i < m_vpOverrides.GetLength() ? m_vpOverrides[i] : nullptr;
            oSingle.m_bUnlit = !bLighting;
            oSingle.m_bReceiveShadows = bReceives;
            oSingle.m_bCastShadows = bCasts;
            // The insertion stands on the left of the or, so it still runs once bInserted is true;
            // swapped, only the primitives up to the first success would be inserted.
            bInserted = a_roHandler.InsertPrimitive(oSingle) || bInserted;
        }
    }
    if (bInstancedReady)
    {
        // The count comes from uLiving because n was set to 0 to skip the loop above.
        oInstanced.m_uInstanceCount = uLiving;
        bInserted = a_roHandler.InsertPrimitive(oInstanced);
    }
    return bInserted;
}

bool qC3dMeshParticleRendererGeomTraverser::Traverse(qIRsRuntime& a_roRuntime)
{
    // The id is compared before the unchecked cast, so runtimes with any other class id are passed
    // over. The geometry given lasts until the renderer's next OnSettingsChanged with settings
    // present.
    if (a_roRuntime.GetClassId() == qI3dMeshParticleRenderer::c_uClassId)
        static_cast<qI3dMeshParticleRenderer&>(a_roRuntime).SetGeometry(m_pGeometry);
    return true;
}
