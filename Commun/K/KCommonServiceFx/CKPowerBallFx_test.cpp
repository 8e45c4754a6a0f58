// The power ball: its factory rows, its data record and curves, and a ball
// started through the effect service for a test owner: growth, burst,
// fade-in, pulse, texture scroll, ring, spin, gathering, placement and stop.
#include "Commun/K/KCommonServiceFx/CKPowerBallFx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKSrvFx.h"
#include "K/KCore/KGlobal.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/Material/CMaterial.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"

// The sanitizers' allocation hooks; a plain build skips the allocation check.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(void const volatile*, size_t),
                                                         void (*)(void const volatile*)) __attribute__((weak));

namespace
{
// Bytes() writes a key to the record as it lies in memory, and SetKeys gets a run of keys as plain
// floats. The struct therefore has to stay two floats with the time first, 8 bytes in all; the
// offsets worked out in the key count test rest on that size too.
struct SPowerBallKey
{
    float m_fTime;
    float m_fValue;
};
using PowerBallCurve = std::vector<SPowerBallKey>;

PowerBallCurve const c_PowerBallScaleKeys = {{0.0f, 0.0f}, {0.5f, 1.2f}, {1.0f, 1.0f}};

// Every field of a data record, in file order.
struct SPowerBallRecord
{
    // In file order: radius, gathering radius factor, gathering period, first pass scroll u and v,
    // second pass scroll u and v, pulse amplitude, pulse speed, growth time. 0.5 and 1.0 each
    // occur twice, so this head alone cannot show two such fields swapped.
    float m_afHead[10] = {2.0f, 3.0f, 0.25f, 0.5f, 0.3f, -0.5f, 0.75f, 0.5f, 1.0f, 1.0f};
    PowerBallCurve m_Scale = c_PowerBallScaleKeys;
    float m_afRing[3] = {2.0f, 0.5f, 1.5f};
    // The Z curve is written ahead of the Y curve. They fall and rise at the same rate and meet at
    // 1.5 at time 0.25, so a check of their order needs another time.
    PowerBallCurve m_ZScale = {{0.0f, 2.0f}, {1.0f, 0.0f}};
    PowerBallCurve m_YScale = {{0.0f, 1.0f}, {1.0f, 3.0f}};
    uint8_t m_u8Options = 0x1;
    float m_fShare = 0.5f;

    // Builds the record as a load expects it. With the default fields it is 131 bytes: signature
    // and two bytes 6, head 40, scale curve 4 + 24, ring 12, Z curve 4 + 16, Y curve 4 + 16,
    // options 1, share 4.
    kwn::Bytes Bytes() const
    {
        kwn::COut out(nullptr);
        out.Put(IKFxData::s_ui32Sign);
        out.Put(uint8_t(0));
        // The second byte after the signature comes back as the variant; it is not 0, so a load
        // that leaves the variant at 0 shows.
        out.Put(uint8_t(2));
        out.Put(m_afHead);
        PutCurve(out, m_Scale);
        out.Put(m_afRing);
        PutCurve(out, m_ZScale);
        PutCurve(out, m_YScale);
        out.Put(m_u8Options);
        out.Put(m_fShare);
        return out.Take();
    }
    // A curve is its 32-bit key count followed by 8 bytes a key. An empty curve is the count 0
    // alone and takes 4 bytes.
    static void PutCurve(kwn::COut& a_rOut, PowerBallCurve const& a_Curve)
    {
        a_rOut.Put(uint32_t(a_Curve.size()));
        for (SPowerBallKey const& key : a_Curve)
        {
            a_rOut.Put(key);
        }
    }
};

// Answers what Load answers: 1 for a whole record, 0 when a read falls short. The caller calls
// Destroy on the data to let go of the loaded keys.
int PowerBallLoad(CKPowerBallFxData& a_rData, kwn::Bytes const& a_Bytes,
                  ESerializationType a_eType = eSerializationLevel)
{
    return kgl::FxRead(a_Bytes, [&](IKFile* a_pFile) { return a_rData.Load(a_pFile, a_eType); });
}

// Hands the keys over as consecutive time and value floats, while the count is in keys, not
// floats. The list must hold at least one key, because the address is taken from its first
// element.
void PowerBallSetCurve(CKFxCurve& a_rCurve, PowerBallCurve const& a_Keys)
{
    a_rCurve.SetKeys(&a_Keys.data()->m_fTime, uint32_t(a_Keys.size()));
}

// Whoever starts and holds the ball.
struct CPowerBallOwner : public IKSerializable
{
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 1; }
};

// Makes a material of the given blend kind over one or two texture matrices. The kind sits in the
// flags from the effect shift upward. The matrices stay the scene's own members, which is how the
// tests read the scroll back; the second may be null.
CMaterial* PowerBallMaterial(CMaterial& a_rMaterial, uint32_t a_u32Kind, CMatrix34* a_pFirst, CMatrix34* a_pSecond)
{
    a_rMaterial.m_ui32Flags = (a_u32Kind << CMaterial::eFlagFxShift) | CMaterial::eFlagForeignMatrices;
    a_rMaterial.m_apTransformMatrices[0] = a_pFirst;
    a_rMaterial.m_apTransformMatrices[1] = a_pSecond;
    return &a_rMaterial;
}

// The length of a matrix row is the scale along that axis whatever the rotation, so it also serves
// for a ball turned by a hot spot.
float PowerBallRowLength(LwV3d const& a_v)
{
    return std::sqrt(a_v.x * a_v.x + a_v.y * a_v.y + a_v.z * a_v.z);
}

// A started module, a host that makes entities for model "Fx", and the
// effect service with one pool holding the ball. The ball's geometries: A
// (alpha 200, blend kind 5, both passes), B (kept opaque: flag 0x800 and
// kind 6), C (kind 4, not scrolled). The spinning part hangs from a model;
// the gathering emitter has three emission points.
struct SPowerBallScene
{
    // Without a host from the test the scene makes its own. pHost is set from pOwnHost, which
    // works only because pOwnHost is declared, and so initialised, before it.
    explicit SPowerBallScene(kgl::CFxHost* a_pHost = nullptr)
        : pOwnHost(a_pHost ? nullptr : new kgl::CFxHost), pHost(a_pHost ? a_pHost : pOwnHost.get())
    {
        pHost->m_Settings["Fx"] = true;
        // Both emitters name the model the host has settings for. They begin hidden, so a later
        // check that one is visible proves the ball showed it.
        for (CParticlesNodeFx* pEmitter : {&gathering, &burst})
        {
            std::strcpy(pEmitter->m_szModelName, "Fx");
            pEmitter->m_ui32Flags |= CSGLeaf::eFlagHidden;
        }
        // The points must exist before the ball starts: the gathering test reads three positions
        // and directions straight from the emitter's arrays.
        gathering.m_ui32EmitterKind = CParticlesNodeFx::c_u32PointListKind;
        for (int i = 0; i < 3; ++i)
        {
            CVector3 const vZero;
            gathering.AddPointToList(&vZero, &vZero);
        }
        geometryA.m_Color = {10, 20, 30, 200};
        geometryA.m_pMaterial = PowerBallMaterial(materialA, 5, &textureA1, &textureA2);
        geometryB.m_Color = {40, 50, 60, 255};
        geometryB.m_ui32RenderingFlags = 0x800;
        geometryB.m_pMaterial = PowerBallMaterial(materialB, 6, &textureB1, &textureB2);
        geometryC.m_Color = {70, 80, 90, 255};
        geometryC.m_pMaterial = PowerBallMaterial(materialC, 4, &textureC1, nullptr);
        // An offset other than zero, so that a reset or a scroll of this texture would be noticed.
        textureC1.pos = {0.9f, 0.9f, 0.0f};
        geometryA.m_pNext = &geometryB;
        geometryB.m_pNext = &geometryC;
        ball.m_pFirstGeometry = &geometryA;
        model.AttachChild(&spinner);
        // Off the origin on purpose: the spin test expects the start to bring the part back to
        // zero under the ball.
        spinner.LocalMatrix().pos = {7.0f, 7.0f, 7.0f};

        PowerBallSetCurve(data.m_Scale, c_PowerBallScaleKeys);
        PowerBallSetCurve(data.m_YScale, {{0.0f, 1.0f}, {1.0f, 3.0f}});
        PowerBallSetCurve(data.m_ZScale, {{0.0f, 2.0f}, {1.0f, 0.0f}});
        // With these values the gathering points lie 3 x 2 = 6 from the centre, the pulse runs
        // between 1.5 and 2.5, and the alpha is full after half of the one second growth.
        data.m_fRadius = 2.0f;
        data.m_fGatheringRadiusFactor = 3.0f;
        data.m_fGatheringPeriod = 0.25f;
        data.m_fPulseAmplitude = 0.5f;
        data.m_fPulseSpeed = 1.0f;
        data.m_fGrowthTime = 1.0f;
        data.m_fAlphaGrowthShare = 0.5f;

        fx.m_pNode = &ball;
        fx.m_pRing = &ring;
        fx.m_pSpinningPart = &spinner;
        fx.m_pGatheringEmitter = &gathering;
        fx.m_pBurstEmitter = &burst;
        // The pool table is filled by hand where a level would load it: one identifier, one pool
        // of variant 0, one instance. calloc leaves the fields not named here at zero. The
        // instance is the scene's own member, so tests can look into the ball the service plays.
        service.m_u8MappingCount = 1;
        service.m_pMapping = static_cast<CKSrvFx::CMappingindex*>(std::calloc(1, sizeof(CKSrvFx::CMappingindex)));
        service.m_pMapping[0].m_u32Ident = CKPowerBallNodeFx::c_uIdent;
        service.m_pMapping[0].m_u8PoolCount = 1;
        service.m_pMapping[0].m_pPools = static_cast<CKSrvFx::CTypePool*>(std::calloc(1, sizeof(CKSrvFx::CTypePool)));
        service.m_pMapping[0].m_pPools[0].m_u8Variant = 0;
        service.m_pMapping[0].m_pPools[0].m_u8Count = 1;
        service.m_pMapping[0].m_pPools[0].m_ppInstances = static_cast<IKFx**>(std::calloc(1, sizeof(IKFx*)));
        service.m_pMapping[0].m_pPools[0].m_ppInstances[0] = &fx;
        service.PostLoad(eSerializationLevel);
    }
    // Members go in reverse order of declaration, so the geometries go before the ball. Taking the
    // chain off first keeps the ball from pointing at geometries already gone. The data's curve
    // keys are released here as well.
    ~SPowerBallScene()
    {
        ball.m_pFirstGeometry = nullptr;
        data.Destroy();
    }
    // Started through the service and held by the owner.
    bool Start()
    {
        IKFx* pFx = service.StartReservedEffect(&data, &owner);
        pHost->TakeCalls();
        return pFx == &fx;
    }
    void Update(float a_fDt)
    {
        kgl::CFxClock clock(IKTime::eRunning, a_fDt, a_fDt, a_fDt);
        service.Update(&clock);
    }
    // Impulses asked of the burst emitter's entity since the last call.
    unsigned BurstImpulses()
    {
        unsigned uCount = 0;
        std::vector<std::string> const calls = pHost->TakeCalls();
        if (burst.m_Entities.empty())
        {
            return 0;
        }
        std::string const sImpulse = "impulse " + kgl::CFxHost::Id(burst.m_Entities[0]);
        for (std::string const& call : calls)
        {
            uCount += call == sImpulse ? 1 : 0;
        }
        return uCount;
    }
    CVector3 BallScale() const
    {
        LwMatrix const& m = ball.LocalMatrix();
        return CVector3(PowerBallRowLength(m.right), PowerBallRowLength(m.up), PowerBallRowLength(m.at));
    }

    // The declaration order matters: the world is made before the nodes and the service and
    // destroyed after them.
    kgl::CGraphicWorld w;
    std::unique_ptr<kgl::CFxHost> pOwnHost;  // unless the test brings its own
    kgl::CFxHost* pHost;
    CKSrvFx service;
    CKPowerBallFxData data;
    CKPowerBallNodeFx fx;
    CPowerBallOwner owner;
    CNode ball, ring;
    CSGBranch model;
    CSGLeaf spinner;
    CParticlesNodeFx gathering, burst;
    CGeometry geometryA, geometryB, geometryC;
    CMaterial materialA, materialB, materialC;
    CMatrix34 textureA1, textureA2, textureB1, textureB2, textureC1;
};

// Creates each class through the factory by type 12 and id, then checks its identifier, its kinds
// and its fresh state. Both identifiers fit id x 64 + 12: 242 gives 15500 and 243 gives 15564.
TEST(CKPowerBallFxTest, RegistrationRowsKindsAndAssociatedEffect)
{
    CKTestWorld w;
    struct SRow
    {
        unsigned m_uId;
        unsigned m_uIdent;
        // The complete list: the class's own identifier, then the others it must answer to.
        std::vector<unsigned> m_Kinds;
        // For the data row this is the ball's own identifier, 15564, the link from a data record
        // to the effect that plays it. The ball's row leaves it 0 and it is not compared there.
        unsigned m_uAssociated;  // data only
    };
    SRow const aRows[] = {
        {242, 15500, {15500, 12364, 6, 12}, 15564},
        {243, 15564, {15564, 5260, 5452, 12}, 0},
    };
    for (SRow const& row : aRows)
    {
        SCOPED_TRACE(row.m_uIdent);
        EXPECT_EQ(KMakeIdent(12, row.m_uId), row.m_uIdent);
        IKBaseClass* pObject = InternKCreateClassTI(12, row.m_uId);
        ASSERT_NE(pObject, nullptr);
        // Goes through all identifiers below 16384, not just the listed ones, so a class that
        // claims one kind too many fails too.
        for (unsigned uIdent = 0; uIdent < 16384; ++uIdent)
        {
            bool const bListed = std::find(row.m_Kinds.begin(), row.m_Kinds.end(), uIdent) != row.m_Kinds.end();
            EXPECT_EQ(pObject->IsKindOfClass(uIdent), bListed) << uIdent;
        }
        if (auto* pData = dynamic_cast<IKFxData*>(pObject))
        {
            EXPECT_EQ(pData->GetAssociatedFxClassIdentifier(), row.m_uAssociated);
        }
        else
        {
            // What is not effect data has to be the ball itself, and a ball fresh from the factory
            // is free to be started.
            auto* pFx = dynamic_cast<CKPowerBallNodeFx*>(pObject);
            ASSERT_NE(pFx, nullptr);
            EXPECT_EQ(pFx->m_u8State, IKFx::c_u8Free);
        }
        KDeleteClass(pObject);
    }
}

// Loads a full record, compares each field, saves it back to the same bytes, then loads each
// shorter prefix. A failed load must leave no curve holding keys, including curves it had read
// before the bytes ran out.
TEST(CKPowerBallFxTest, DataRoundTripsAndEveryShortReadAnswersZeroKeepingNoKeys)
{
    SPowerBallRecord const record;
    kwn::Bytes const bytes = record.Bytes();
    CKPowerBallFxData data;
    // Not in the record. It is moved off 1 so that the check after the load proves that loading
    // resets it.
    data.m_fTimeScale = 3.0f;
    ASSERT_EQ(PowerBallLoad(data, bytes), 1);
    EXPECT_EQ(data.m_u8Variant, 2);
    EXPECT_EQ(data.m_fTimeScale, 1.0f);
    float const afHead[10] = {data.m_fRadius,          data.m_fGatheringRadiusFactor, data.m_fGatheringPeriod,
                              data.m_afFirstPassScroll[0], data.m_afFirstPassScroll[1], data.m_afSecondPassScroll[0],
                              data.m_afSecondPassScroll[1], data.m_fPulseAmplitude,   data.m_fPulseSpeed,
                              data.m_fGrowthTime};
    // A comparison of bytes: the floats must come through bit for bit, with no tolerance.
    EXPECT_EQ(0, std::memcmp(afHead, record.m_afHead, sizeof afHead));
    {
        // A head with a different value in every field: no two can trade places unseen.
        SPowerBallRecord distinct;
        float const afDistinct[10] = {2.0f, 3.0f, 0.25f, 0.5f, 0.3f, -0.5f, 0.75f, 0.625f, 1.25f, 1.0f};
        // Swaps in a head with ten different values, then compares field by field so that a
        // failure names the index of the field.
        std::memcpy(distinct.m_afHead, afDistinct, sizeof afDistinct);
        CKPowerBallFxData other;
        ASSERT_EQ(PowerBallLoad(other, distinct.Bytes()), 1);
        float const afRead[10] = {other.m_fRadius,          other.m_fGatheringRadiusFactor, other.m_fGatheringPeriod,
                                  other.m_afFirstPassScroll[0], other.m_afFirstPassScroll[1],
                                  other.m_afSecondPassScroll[0], other.m_afSecondPassScroll[1],
                                  other.m_fPulseAmplitude,  other.m_fPulseSpeed,          other.m_fGrowthTime};
        for (int i = 0; i < 10; ++i)
        {
            EXPECT_EQ(afRead[i], afDistinct[i]) << "head field " << i;
        }
        other.Destroy();
    }
    EXPECT_EQ(data.m_fRingCentreSpeed, 2.0f);
    EXPECT_EQ(data.m_fRingRimSpeed, 0.5f);
    EXPECT_EQ(data.m_fSpinSpeed, 1.5f);
    EXPECT_EQ(data.m_u8Options, 0x1);
    EXPECT_EQ(data.m_fAlphaGrowthShare, 0.5f);
    EXPECT_EQ(data.m_Scale.m_u32Count, 3u);
    // At 0.25 both curves give 1.5: Z is 2 - 2 x 0.25 and Y is 1 + 2 x 0.25. The check at 0.5
    // below tells them apart, with 2 for Y where Z would give 1.
    EXPECT_FLOAT_EQ(data.GetScaleZScaleCoef(0.25f), 1.5f) << "the Z curve comes before the Y curve";
    EXPECT_FLOAT_EQ(data.GetScaleYScaleCoef(0.25f), 1.5f);
    EXPECT_FLOAT_EQ(data.GetScaleYScaleCoef(0.5f), 2.0f);
    kwn::Bytes const saved =
        kgl::FxWrite([&](IKFile* a_pFile) { return data.Save(a_pFile, eSerializationLevel) == 1; });
    EXPECT_EQ(saved, bytes) << "the same fields in the same order";

    // Another pass reads nothing of the record and still resets the scale.
    data.m_fTimeScale = 3.0f;
    // The null file shows that this pass does not touch the file at all. The curves loaded before
    // are kept.
    EXPECT_EQ(data.Load(nullptr, eSerializationActivePlayer), 1);
    EXPECT_EQ(data.m_fTimeScale, 1.0f);
    EXPECT_EQ(data.m_Scale.m_u32Count, 3u);

    // Cuts the 131 bytes at each length from 1 to 130, so the end falls inside and between all the
    // fields.
    for (size_t uCut = 1; uCut < bytes.size(); ++uCut)
    {
        CKPowerBallFxData other;
        EXPECT_EQ(PowerBallLoad(other, kwn::Bytes(bytes.begin(), bytes.begin() + long(uCut))), 0) << uCut;
        EXPECT_EQ(other.m_Scale.m_pfKeys, nullptr) << uCut;
        EXPECT_EQ(other.m_ZScale.m_pfKeys, nullptr) << uCut;
        EXPECT_EQ(other.m_YScale.m_pfKeys, nullptr) << uCut;
    }
    data.Destroy();
    EXPECT_EQ(data.m_Scale.m_pfKeys, nullptr);
    EXPECT_EQ(data.m_YScale.m_pfKeys, nullptr);
}

// Writes an odd key count for one curve at a time. Zero is a valid, empty curve; a count the file
// cannot satisfy makes the load answer 0 with the keys released.
TEST(CKPowerBallFxTest, KeyCountsWithoutKeysAreWorthZeroAndCountsPastTheBytesFail)
{
    struct SCase
    {
        int m_iCurve;  // 0 scale, 1 Z, 2 Y
        uint32_t m_u32Count;
        int m_iLoad;
    };
    // Nine scale keys take 72 of the 81 bytes after the count and do fit, but the 9 bytes left are
    // too few for the ring's 12. Three Z keys end 8 bytes into the Y curve, so its count is read
    // from the bits of the float 1.0 and is far too large. Forty Y keys need 320 bytes where 21
    // remain. 0xFFFFFFFF keys of 8 bytes would also overflow a 32-bit size.
    SCase const aCases[] = {
        {0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {0, 0xFFFFFFFFu, 0}, {1, 0xFFFFFFFFu, 0}, {2, 0xFFFFFFFFu, 0},
        {0, 9, 0}, {1, 3, 0},  {2, 40, 0},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(std::to_string(c.m_iCurve) + " " + std::to_string(c.m_u32Count));
        SPowerBallRecord record;
        // In the order of the file, so that m_iCurve picks the same curve here, in the offsets
        // below and among the loaded curves.
        PowerBallCurve* apCurves[3] = {&record.m_Scale, &record.m_ZScale, &record.m_YScale};
        kwn::Bytes bytes;
        if (c.m_u32Count == 0)
        {
            apCurves[c.m_iCurve]->clear();
            bytes = record.Bytes();
        }
        else
        {
            // The count patched over a record whose curves keep their keys:
            // for the last curve, a count past the end of the file.
            bytes = record.Bytes();
            // The scale count stands after the 6 leading bytes and the 40 of the head, at 46. The
            // Z count follows 4 + 24 bytes of curve and 12 of ring, at 86. The Y count follows
            // another 4 + 16, at 106.
            size_t uAt = 6 + 40;
            if (c.m_iCurve >= 1)
            {
                uAt += 4 + 8 * record.m_Scale.size() + 12;
            }
            if (c.m_iCurve == 2)
            {
                uAt += 4 + 8 * record.m_ZScale.size();
            }
            // Only the four count bytes change and the file keeps its length, so the load meets a
            // count that disagrees with the bytes behind it.
            std::memcpy(bytes.data() + uAt, &c.m_u32Count, 4);
        }
        CKPowerBallFxData data;
        EXPECT_EQ(PowerBallLoad(data, bytes), c.m_iLoad);
        if (c.m_iLoad)
        {
            CKFxCurve const* apLoaded[3] = {&data.m_Scale, &data.m_ZScale, &data.m_YScale};
            EXPECT_EQ(apLoaded[c.m_iCurve]->m_u32Count, 0u);
            float const afValues[3] = {data.GetScaleScaleCoef(0.25f), data.GetScaleZScaleCoef(0.25f),
                                       data.GetScaleYScaleCoef(0.25f)};
            EXPECT_EQ(afValues[c.m_iCurve], 0.0f) << "a curve without keys is worth 0";
        }
        else
        {
            EXPECT_EQ(data.m_Scale.m_pfKeys, nullptr);
            EXPECT_EQ(data.m_ZScale.m_pfKeys, nullptr);
        }
        data.Destroy();
    }
}

// Records what registers itself for saving.
class CPowerBallRecordingSaver : public kwn::CHandleWriter
{
public:
    int RegisterSerializableObject(IKSerializable* a_pObject, IKSerializable*) override
    {
        m_Registered.push_back(a_pObject);
        return 1;
    }
    std::vector<IKSerializable*> m_Registered;
};

// The node's record, raw pointers (a file without loading interface): the
// ball, then the gathering emitter, the ring, the burst emitter and the
// spinning part.
TEST(CKPowerBallFxTest, NodeReadsItsFourPartsOfTheirKindsWritesItsNodeAndRegistersItsParts)
{
    SPowerBallScene s;
    // Writes each reference as a raw pointer of 8 bytes, null included, so the five parts make a
    // record of 40 bytes.
    auto Record = [](std::initializer_list<IKSerializable*> a_Refs) {
        kwn::COut out(nullptr);
        for (IKSerializable* pRef : a_Refs)
        {
            out.Put(pRef);
        }
        return out.Take();
    };
    kwn::Bytes const record = Record({&s.ball, &s.gathering, &s.ring, &s.burst, &s.spinner});
    CKPowerBallNodeFx fx;
    auto Load = [](CKPowerBallNodeFx& a_rFx, kwn::Bytes const& a_Bytes) {
        return kgl::FxRead(a_Bytes, [&](IKFile* a_pFile) { return a_rFx.Load(a_pFile, eSerializationLevel); });
    };
    ASSERT_EQ(Load(fx, record), 1);
    EXPECT_EQ(fx.m_pNode, &s.ball);
    EXPECT_EQ(fx.m_pGatheringEmitter, &s.gathering);
    EXPECT_EQ(fx.m_pRing, &s.ring);
    EXPECT_EQ(fx.m_pBurstEmitter, &s.burst);
    EXPECT_EQ(fx.m_pSpinningPart, &s.spinner);
    kwn::Bytes const saved =
        kgl::FxWrite([&](IKFile* a_pFile) { return fx.Save(a_pFile, eSerializationLevel) == 1; });
    EXPECT_EQ(saved, kwn::Bytes(record.begin(), record.begin() + 8)) << "the node part only";
    EXPECT_EQ(fx.Load(nullptr, eSerializationActivePlayer), 1) << "level data only";

    // Each prefix from 1 to 39 bytes fails, also those where the first four parts were readable.
    // The spinning part comes last in the record and must stay null.
    for (size_t uCut = 1; uCut < record.size(); ++uCut)
    {
        CKPowerBallNodeFx other;
        EXPECT_EQ(Load(other, kwn::Bytes(record.begin(), record.begin() + long(uCut))), 0) << uCut;
        EXPECT_EQ(other.m_pSpinningPart, nullptr) << uCut;
    }
    // Null parts load; an emitter that is no particle node does not.
    CKPowerBallNodeFx bare;
    EXPECT_EQ(Load(bare, Record({&s.ball, nullptr, nullptr, nullptr, nullptr})), 1);
    EXPECT_EQ(bare.m_pRing, nullptr);
    // The first record has a plain node where the gathering emitter belongs, the second has the
    // spinner in place of the burst emitter. In the second the gathering emitter itself is right
    // and must still be null afterwards: a failed load leaves no parts set.
    for (int iWrong = 0; iWrong < 2; ++iWrong)
    {
        CKPowerBallNodeFx wrong;
        kwn::Bytes const bytes = iWrong == 0 ? Record({&s.ball, &s.ring, &s.ring, &s.burst, &s.spinner})
                                             : Record({&s.ball, &s.gathering, &s.ring, &s.spinner, &s.spinner});
        EXPECT_EQ(Load(wrong, bytes), 0) << iWrong;
        EXPECT_EQ(wrong.m_pGatheringEmitter, nullptr);
        EXPECT_EQ(wrong.m_pRing, nullptr);
    }

    CPowerBallRecordingSaver saver;
    // The saver is a local of this test, so it is taken out of the world again at the end, before
    // it goes away.
    s.w.m_World.m_pPages->SetSavingInterface(&saver);
    struct SCase
    {
        ESerializationType m_eType;
        std::vector<IKSerializable*> m_Expected;
    };
    // For the level, the effect registers itself first, then the spinning part, the gathering
    // emitter and the burst emitter. The ball and the ring are not among them. The other two
    // passes register nothing and still answer 1.
    SCase const aCases[] = {
        {eSerializationLevel, {&fx, &s.spinner, &s.gathering, &s.burst}},
        {eSerializationActivePlayer, {}},
        {eSerializationSaveSlots, {}},
    };
    for (SCase const& c : aCases)
    {
        saver.m_Registered.clear();
        EXPECT_EQ(fx.RecursiveRegistration(c.m_eType), 1);
        EXPECT_EQ(saver.m_Registered, c.m_Expected) << int(c.m_eType);
    }
    saver.m_Registered.clear();
    EXPECT_EQ(bare.RecursiveRegistration(eSerializationLevel), 1);
    EXPECT_EQ(saver.m_Registered, std::vector<IKSerializable*>{&bare}) << "parts when set";
    s.w.m_World.m_pPages->SetSavingInterface(nullptr);
}

// The time is divided by the time scale before the keys are searched. With scale 2, time 0.5 reads
// the curve at 0.25, halfway from 0 to 1.2, which is 0.6. With scale 0.5, time 0.125 reads the
// same place. Past the last key its value holds.
TEST(CKPowerBallFxTest, CurvesInterpolateInTheirFirstIntervalAndStretchWithTheTimeScale)
{
    CKPowerBallFxData data;
    PowerBallSetCurve(data.m_Scale, c_PowerBallScaleKeys);
    struct SCase
    {
        float m_fScale;
        float m_fTime;
        float m_fValue;
    };
    SCase const aCases[] = {
        {1.0f, 0.25f, 0.6f}, {1.0f, 0.75f, 1.1f}, {1.0f, 1.0f, 1.0f}, {1.0f, 3.0f, 1.0f},
        {1.0f, -1.0f, 1.0f},  // before the first key: the last key's value
        {2.0f, 0.5f, 0.6f},   {2.0f, 1.5f, 1.1f}, {2.0f, 1.0f, 1.2f}, {0.5f, 0.125f, 0.6f},
    };
    for (SCase const& c : aCases)
    {
        data.m_fTimeScale = c.m_fScale;
        EXPECT_NEAR(data.GetScaleScaleCoef(c.m_fTime), c.m_fValue, 1e-6f) << c.m_fScale << " " << c.m_fTime;
    }
    data.Destroy();
}

// Updates of 0.25 s over a growth of 1 s: the ball scaled from the curves at
// the elapsed time before each update, at the owner's position.
TEST(CKPowerBallFxTest, GrowthScalesFromTheCurvesUniformlyWithOptionZeroAndBurstsOnceAtBirth)
{
    // The scale keys again as a formula, valid from 0 to 1: up to 1.2 at 0.5, then down to 1.
    auto Curve = [](float a_fTime) { return a_fTime < 0.5f ? 2.4f * a_fTime : 1.2f - 0.4f * (a_fTime - 0.5f); };
    // With bit 0 set, the scale curve drives all three axes; without it, Y and Z follow their own
    // curves.
    for (uint8_t u8Options : {uint8_t(0), uint8_t(1)})
    {
        SCOPED_TRACE(int(u8Options));
        SPowerBallScene s;
        s.data.m_u8Options = u8Options;
        ASSERT_TRUE(s.Start());
        CVector3 const vAt(3.0f, 4.0f, -5.0f);
        s.fx.SetPosition(vAt, &s.owner);
        for (int i = 0; i < 4; ++i)
        {
            SCOPED_TRACE(i);
            float const fElapsed = 0.25f * float(i);
            s.Update(0.25f);
            float const fX = 2.0f * Curve(fElapsed);
            // At the last update the elapsed time is 0.75. The separate scales are then 2 x 1.1 =
            // 2.2, 2 x 2.5 = 5 and 2 x 0.5 = 1, while the uniform ball has 2.2 on each axis.
            float const fY = u8Options ? fX : 2.0f * (1.0f + 2.0f * fElapsed);
            float const fZ = u8Options ? fX : 2.0f * (2.0f - 2.0f * fElapsed);
            LwMatrix const& m = s.ball.LocalMatrix();
            EXPECT_NEAR(m.right.x, fX, 1e-5f);
            EXPECT_NEAR(m.up.y, fY, 1e-5f);
            EXPECT_NEAR(m.at.z, fZ, 1e-5f);
            EXPECT_EQ(CVector3(m.pos), vAt);
            // Must be read at each step, as reading empties the log: the single impulse belongs to
            // the first update and none may follow.
            EXPECT_EQ(s.BurstImpulses(), i == 0 ? 1u : 0u);
            if (i == 0)
            {
                EXPECT_EQ(CVector3(s.burst.LocalMatrix().pos), vAt) << "burst where the ball is";
                EXPECT_FALSE(s.burst.IsHidden());
            }
        }
        // Exact equality holds because 0.25 and its sums are exact in binary.
        EXPECT_EQ(s.fx.m_fElapsed, 1.0f);
    }
}

// Growth time 0: the first update is in the full phase already; pulse
// between max(0, R - a) and R + a, turning at each bound.
TEST(CKPowerBallFxTest, PulseStartsAtOnceWithoutGrowthAndTurnsAtItsBoundsNeverBelowZero)
{
    struct SCase
    {
        float m_fRadius;
        float m_fAmplitude;
        float m_fSpeed;
        std::vector<float> m_Scales;  // per update of 0.1 s
    };
    // In the first case a step is 2 x 0.1 = 0.2 and the bounds are 0.5 and 1.5, so five steps up
    // reach the top and five bring it down again. In the second a step is 1 and the top is 4; the
    // lower bound 1 - 3 is raised to 0, or the ball would get a negative scale.
    SCase const aCases[] = {
        {1.0f, 0.5f, 2.0f, {0.7f, 0.9f, 1.1f, 1.3f, 1.5f, 1.3f, 1.1f, 0.9f, 0.7f, 0.5f, 0.7f}},
        {1.0f, 3.0f, 10.0f, {1.0f, 2.0f, 3.0f, 4.0f, 3.0f, 2.0f, 1.0f, 0.0f, 1.0f}},  // lower bound 0, not -2
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_fAmplitude);
        SPowerBallScene s;
        s.data.m_fGrowthTime = 0.0f;
        s.data.m_fRadius = c.m_fRadius;
        s.data.m_fPulseAmplitude = c.m_fAmplitude;
        s.data.m_fPulseSpeed = c.m_fSpeed;
        ASSERT_TRUE(s.Start());
        // The start puts the pulse on its lower bound; the first update already moves it one step
        // up.
        EXPECT_EQ(s.fx.m_Pulse.m_fCurrent, std::max(0.0f, c.m_fRadius - c.m_fAmplitude));
        for (size_t i = 0; i < c.m_Scales.size(); ++i)
        {
            s.Update(0.1f);
            CVector3 const v = s.BallScale();
            EXPECT_NEAR(v.x, c.m_Scales[i], 1e-5f) << i;
            EXPECT_NEAR(v.y, c.m_Scales[i], 1e-5f) << i;
            EXPECT_NEAR(v.z, c.m_Scales[i], 1e-5f) << i;
        }
        EXPECT_EQ(s.BurstImpulses(), 0u) << "no birth burst without a growth phase";
        EXPECT_TRUE(s.burst.m_Entities.empty());
        EXPECT_EQ(s.geometryA.m_Color.alpha, 200) << "full alpha from the first update";
    }

    // A target the owner left between the bounds becomes the lower one.
    SPowerBallScene s;
    s.data.m_fGrowthTime = 0.0f;
    s.data.m_fRadius = 1.0f;
    s.data.m_fPulseSpeed = 2.0f;
    ASSERT_TRUE(s.Start());
    // 7 is neither 0.5 nor 1.5, the two bounds. The pulse takes 0.5 as its target and steps down
    // from 1 to 0.8; towards the upper bound it would have been 1.2.
    s.fx.m_Pulse.m_fCurrent = 1.0f;
    s.fx.m_Pulse.m_fTarget = 7.0f;
    s.Update(0.1f);
    EXPECT_NEAR(s.BallScale().x, 0.8f, 1e-6f);
    EXPECT_EQ(s.fx.m_Pulse.m_fTarget, 0.5f);
}

// Full alpha 200, growth 1 s, updates of 0.25 s: the alpha at each update
// from the elapsed time before it, truncated; geometry B keeps 255 (flag
// 0x800 with kind 6); the colour channels stay.
TEST(CKPowerBallFxTest, AlphaRisesOverItsShareOfTheGrowthAndAShareOfZeroShowsTheFullAlphaAtOnce)
{
    struct SCase
    {
        float m_fShare;
        float m_fTimeScale;
        std::vector<int> m_Alphas;  // five updates: four of growth, one full
    };
    // The alpha is 200 x (elapsed / growth) / share, held between 0 and 200. For a share of 0.3 at
    // 0.25 s this is 200 x 0.8333 = 166.67, cut to 166. With time scale 2 the growth lasts 2 s, so
    // 0.25 s gives 0.125 / 0.5 = a quarter, 50.
    SCase const aCases[] = {
        {0.5f, 1.0f, {0, 100, 200, 200, 200}},
        {0.3f, 1.0f, {0, 166, 200, 200, 200}},
        {0.0f, 1.0f, {200, 200, 200, 200, 200}},  // 0/0 at the first update otherwise
        {-1.0f, 1.0f, {0, 0, 0, 0, 200}},         // negative: the formula's 0 until full
        {0.5f, 2.0f, {0, 50, 100, 150, 200}},     // twice as long a growth
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(std::to_string(c.m_fShare) + " x" + std::to_string(c.m_fTimeScale));
        SPowerBallScene s;
        s.data.m_fAlphaGrowthShare = c.m_fShare;
        ASSERT_TRUE(s.Start());
        // Changed on a ball already started: the updates read the scale from the data each time,
        // so the length of the growth follows it during play.
        s.data.m_fTimeScale = c.m_fTimeScale;
        for (size_t i = 0; i < c.m_Alphas.size(); ++i)
        {
            s.Update(0.25f);
            EXPECT_EQ(int(s.geometryA.m_Color.alpha), c.m_Alphas[i]) << i;
            EXPECT_EQ(s.geometryB.m_Color.alpha, 255) << i;
            EXPECT_EQ(s.geometryA.m_Color.red, 10) << "the alpha byte alone";
            EXPECT_EQ(s.geometryB.m_Color.green, 50);
            // The blending bit goes with an alpha other than 255. Geometry A's full alpha is 200,
            // so it stays blended even when fully faded in.
            EXPECT_EQ(bool(s.geometryA.m_ui32RenderingFlags & CGeometry::c_u32AlphaBit), c.m_Alphas[i] != 255);
        }
        // The growth is over after 4 x 0.25 s times the scale.
        float const fGrowth = c.m_fTimeScale;
        // Five updates make 1.25 s. That is past a growth of 1 s but not past 2 s: with scale 2
        // the ball is still growing, and its alpha is full only because the share of one half
        // ended at 1 s.
        EXPECT_EQ(s.fx.m_fElapsed >= fGrowth, c.m_fTimeScale == 1.0f);
    }
}

TEST(CKPowerBallFxTest, TexturesOfBlendKindsFiveAndSixScrollFromIdentityAndWrapPastOne)
{
    SPowerBallScene s;
    s.data.m_afFirstPassScroll[0] = 0.5f;
    s.data.m_afFirstPassScroll[1] = 0.3f;
    s.data.m_afSecondPassScroll[0] = -0.5f;
    s.data.m_afSecondPassScroll[1] = 0.75f;
    // Two matrices are put off identity in advance, one by position and one by an axis, so that
    // the start's reset can be seen.
    s.textureA1.pos = {0.4f, 0.4f, 0.0f};
    s.textureB2.right = {3.0f, 0.0f, 0.0f};
    ASSERT_TRUE(s.Start());
    for (CMatrix34* pTexture : {&s.textureA1, &s.textureA2, &s.textureB1, &s.textureB2})
    {
        EXPECT_EQ(pTexture->right.x, 1.0f) << "identity at the start";
        EXPECT_EQ(pTexture->up.y, 1.0f);
        EXPECT_EQ(CVector3(pTexture->pos), CVector3());
    }
    // dt 0.5: first pass u 0.25 a step, v 0.15; second pass u -0.25, v 0.375.
    struct SStep
    {
        float m_fU1, m_fV1, m_fV2;
    };
    // A coordinate that passes 1 restarts at 0 and loses the excess: 0.75 + 0.375 = 1.125 gives 0,
    // not 0.125. Exactly 1 is kept for one step, and the next one, 1.25, goes to 0.
    SStep const aSteps[] = {
        {0.25f, 0.15f, 0.375f}, {0.5f, 0.3f, 0.75f}, {0.75f, 0.45f, 0.0f},  // 1.125 > 1
        {1.0f, 0.6f, 0.375f},                                               // exactly 1 stays
        {0.0f, 0.75f, 0.75f},                                               // 1.25 > 1
        {0.25f, 0.9f, 0.0f},    {0.5f, 0.0f, 0.375f},                       // 1.05 > 1
    };
    for (size_t i = 0; i < std::size(aSteps); ++i)
    {
        SCOPED_TRACE(i);
        s.Update(0.5f);
        for (CMatrix34 const* pFirst : {&s.textureA1, &s.textureB1})
        {
            EXPECT_NEAR(pFirst->pos.x, aSteps[i].m_fU1, 1e-5f);
            EXPECT_NEAR(pFirst->pos.y, aSteps[i].m_fV1, 1e-5f);
        }
        for (CMatrix34 const* pSecond : {&s.textureA2, &s.textureB2})
        {
            // A negative speed just keeps going: after the seventh step the offset is -1.75.
            EXPECT_NEAR(pSecond->pos.x, -0.25f * float(i + 1), 1e-5f) << "below 0: no wrap";
            EXPECT_NEAR(pSecond->pos.y, aSteps[i].m_fV2, 1e-5f);
        }
    }
    EXPECT_EQ(s.textureC1.pos.x, 0.9f) << "kind 4 neither reset nor scrolled";
}

// R 1 and no amplitude: s stays 1. Ring speeds 2 at the centre, 0.5 at the rim.
TEST(CKPowerBallFxTest, TheRingSweepsFasterAtTheCentreAndWrapsToMinusSAtTheRim)
{
    SPowerBallScene s;
    s.data.m_fGrowthTime = 0.0f;
    s.data.m_fRadius = 1.0f;
    s.data.m_fPulseAmplitude = 0.0f;
    s.data.m_fRingCentreSpeed = 2.0f;
    s.data.m_fRingRimSpeed = 0.5f;
    ASSERT_TRUE(s.Start());
    CVector3 const vAt(1.0f, 2.0f, 3.0f);
    s.fx.SetPosition(vAt, &s.owner);
    EXPECT_FALSE(s.ring.IsHidden());
    // From 0 the first step is 0.1 x 2 = 0.2. There the speed is 1.7, giving 0.37, and then 1.445,
    // giving 0.5145.
    float const afFirst[] = {0.2f, 0.37f, 0.5145f};
    for (float fSweep : afFirst)
    {
        s.Update(0.1f);
        EXPECT_NEAR(s.fx.m_fRingSweep, fSweep, 1e-5f);
        EXPECT_NEAR(s.ring.LocalMatrix().right.x, std::sqrt(1.0f - fSweep * fSweep), 1e-5f);
        EXPECT_NEAR(s.ring.LocalMatrix().up.y, std::sqrt(1.0f - fSweep * fSweep), 1e-5f);
        EXPECT_EQ(CVector3(s.ring.LocalMatrix().pos), vAt) << "placed like the ball";
    }
    // On to the rim: y past 1 wraps to -1 with a ring of 0; from exactly the
    // rim it moves at the rim speed.
    int iUpdates = 0;
    // Runs until the sweep turns negative, which only the wrap does. The limit of 100 keeps the
    // test from hanging if it never comes.
    while (s.fx.m_fRingSweep > 0.0f && iUpdates < 100)
    {
        s.Update(0.1f);
        ++iUpdates;
    }
    ASSERT_LT(iUpdates, 100);
    EXPECT_EQ(s.fx.m_fRingSweep, -1.0f);
    EXPECT_EQ(s.ring.LocalMatrix().right.x, 0.0f);
    s.Update(0.1f);
    // On the rim the speed is 0.5, so one step leads from -1 to -0.95. The next runs at 2 - 1.5 x
    // 0.95 = 0.575 and reaches -0.8925: the speed depends on the distance from the centre, not on
    // the sign.
    EXPECT_NEAR(s.fx.m_fRingSweep, -0.95f, 1e-6f);
    EXPECT_NEAR(s.ring.LocalMatrix().right.x, std::sqrt(1.0f - 0.95f * 0.95f), 1e-5f);
    s.Update(0.1f);
    EXPECT_NEAR(s.fx.m_fRingSweep, -0.95f + 0.1f * (2.0f - 1.5f * 0.95f), 1e-5f);
}

// The gathering period 0.25 s at updates of 0.1 s: placements at the second
// and the fifth update. Directions from the same generator the ball uses.
TEST(CKPowerBallFxTest, GatheringPointsGoRoundTheBallEveryPeriodFirstAtTheSecondUpdate)
{
    SPowerBallScene s;
    ASSERT_TRUE(s.Start());
    EXPECT_FALSE(s.gathering.IsHidden());
    // The emitter stays at the origin, so the point positions are the world positions themselves,
    // the ball's place included.
    EXPECT_EQ(CVector3(s.gathering.LocalMatrix().pos), CVector3()) << "at the origin";
    CVector3 const vAt(10.0f, 0.0f, -2.0f);
    s.fx.SetPosition(vAt, &s.owner);
    std::srand(1234);
    std::vector<CVector3> expected;
    // Six directions serve two placements of three points.
    for (int i = 0; i < 6; ++i)
    {
        CVector3 d;
        // The low 16 bits are mapped onto 1 down to -1: 0 gives 1 and 65535 gives -1. The draws
        // must stay in the order x, y, z, because one more or one fewer would shift all the later
        // directions.
        d.x = 1.0f - float(std::rand() & 0xFFFF) * (2.0f / 65535.0f);
        d.y = 1.0f - float(std::rand() & 0xFFFF) * (2.0f / 65535.0f);
        d.z = 1.0f - float(std::rand() & 0xFFFF) * (2.0f / 65535.0f);
        float const fLength = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        expected.push_back(CVector3(d.x / fLength, d.y / fLength, d.z / fLength));
    }
    std::srand(1234);
    std::vector<int> placed;
    for (int iUpdate = 1; iUpdate <= 6; ++iUpdate)
    {
        CVector3 const vBefore = s.gathering.m_pPointPositions[0];
        s.Update(0.1f);
        // A placement is seen by the first point having moved since before the update.
        bool const bPlaced = !(s.gathering.m_pPointPositions[0] == vBefore);
        if (bPlaced)
        {
            placed.push_back(iUpdate);
            size_t const uFirst = placed.size() == 1 ? 0 : 3;
            for (size_t i = 0; i < 3; ++i)
            {
                SCOPED_TRACE(std::to_string(iUpdate) + " point " + std::to_string(i));
                CVector3 const& d = expected[uFirst + i];
                CVector3 const& p = s.gathering.m_pPointPositions[i];
                CVector3 const& dir = s.gathering.m_pPointDirections[i];
                EXPECT_NEAR(p.x, vAt.x + 6.0f * d.x, 1e-5f);  // factor 3 x R 2
                EXPECT_NEAR(p.y, vAt.y + 6.0f * d.y, 1e-5f);
                EXPECT_NEAR(p.z, vAt.z + 6.0f * d.z, 1e-5f);
                // The particles are sent back along the direction the point was placed in, towards
                // the ball's centre.
                EXPECT_NEAR(dir.x, -d.x, 1e-6f);
                EXPECT_NEAR(dir.y, -d.y, 1e-6f);
                EXPECT_NEAR(dir.z, -d.z, 1e-6f);
                EXPECT_NEAR(PowerBallRowLength(dir), 1.0f, 1e-5f);
            }
        }
    }
    EXPECT_EQ(placed, (std::vector<int>{2, 5}));
}

// Calls from anyone but the holder are ignored. While a hot spot is set its world frame replaces
// the stored position; once it is taken away, the position set earlier applies again.
TEST(CKPowerBallFxTest, OnlyTheHolderPlacesTheBallAndAHotSpotCarriesItWithItsFrame)
{
    SPowerBallScene s;
    // Without the uniform option each axis has its own scale, so a mixed-up axis would show.
    s.data.m_u8Options = 0;
    ASSERT_TRUE(s.Start());
    CPowerBallOwner stranger;
    s.fx.SetPosition(CVector3(1.0f, 1.0f, 1.0f), &s.owner);
    s.fx.SetPosition(CVector3(9.0f, 9.0f, 9.0f), &stranger);
    EXPECT_EQ(s.fx.m_vPosition, CVector3(1.0f, 1.0f, 1.0f));

    // A leaf turned 90 degrees about the vertical at (5, 0, 0); the hot spot
    // one unit above it, with no turn of its own.
    CNode leaf;
    CMatrix34 m;
    m.SetRotationFromAxisAngle(CVector3(0.0f, 1.0f, 0.0f), 90.0f);
    m.pos = {5.0f, 0.0f, 0.0f};
    leaf.SetLocalMatrix(&m);
    leaf.UpdateSceneGraph(true);
    CSGHotSpot spot;
    spot.m_pNode = &leaf;
    spot.m_v3Offset = CVector3(0.0f, 1.0f, 2.0f);
    CMatrix34 mSpot;
    // The expected frame comes from the hot spot itself, so the ball is compared with the same
    // matrix it should follow.
    ASSERT_TRUE(spot.ComputeHotSpotWorldMatrix(&mSpot));
    s.fx.SetHotSpot(&spot, &stranger);
    EXPECT_EQ(s.fx.m_pHotSpot, nullptr);
    s.fx.SetHotSpot(&spot, &s.owner);
    EXPECT_EQ(s.fx.m_pHotSpot, &spot);

    // Two growth updates (elapsed 0 and 0.25): the hot spot's frame, its
    // axes scaled (x 0 at first, then 1.2; y and z by their curves).
    s.Update(0.25f);
    EXPECT_EQ(CVector3(s.ball.LocalMatrix().pos), CVector3(mSpot.pos));
    EXPECT_EQ(CVector3(s.burst.LocalMatrix().pos), CVector3(mSpot.pos));
    s.Update(0.25f);
    LwMatrix const& mBall = s.ball.LocalMatrix();
    EXPECT_NEAR(CVector3(mBall.pos).x, mSpot.pos.x, 1e-5f);
    for (int k = 0; k < 3; ++k)
    {
        // Each row of the ball is the hot spot's row of the same axis, lengthened by that axis's
        // scale; the turn is unchanged.
        float const afScale[3] = {1.2f, 3.0f, 3.0f};  // 2 x 0.6, 2 x 1.5, 2 x 1.5
        LwV3d const* apRows[3] = {&mBall.right, &mBall.up, &mBall.at};
        LwV3d const* apSpot[3] = {&mSpot.right, &mSpot.up, &mSpot.at};
        EXPECT_NEAR(apRows[k]->x, afScale[k] * apSpot[k]->x, 1e-5f) << k;
        EXPECT_NEAR(apRows[k]->y, afScale[k] * apSpot[k]->y, 1e-5f) << k;
        EXPECT_NEAR(apRows[k]->z, afScale[k] * apSpot[k]->z, 1e-5f) << k;
    }
    EXPECT_EQ(CVector3(s.ring.LocalMatrix().pos), CVector3(mSpot.pos)) << "the ring on the hot spot too";

    // The leaf moves: the ball follows, its scale taken afresh (never
    // compounded), in the full phase the hot spot's axes times the pulse.
    m.pos = {6.0f, 0.0f, 0.0f};
    leaf.SetLocalMatrix(&m);
    leaf.UpdateSceneGraph(true);
    ASSERT_TRUE(spot.ComputeHotSpotWorldMatrix(&mSpot));
    // The elapsed times before these updates are 0.5, 0.75 and 1. Two still belong to the growth
    // and the third is the first of the full phase.
    for (int i = 0; i < 3; ++i)
    {
        s.Update(0.25f);
    }
    EXPECT_NEAR(s.ball.LocalMatrix().pos.x, mSpot.pos.x, 1e-5f);
    EXPECT_NEAR(s.ball.LocalMatrix().pos.z, mSpot.pos.z, 1e-5f);
    float const fPulse = s.fx.m_Pulse.m_fCurrent;  // 1.5 + 0.25: full phase's first step
    EXPECT_NEAR(fPulse, 1.75f, 1e-6f);
    // The leaf's turn by 90 degrees lays the right axis along z, so its x is close to 0 and only z
    // shows the scale.
    EXPECT_NEAR(s.ball.LocalMatrix().right.z, fPulse * mSpot.right.z, 1e-5f);
    EXPECT_NEAR(PowerBallRowLength(s.ball.LocalMatrix().up), fPulse, 1e-5f);

    // Back to the position when the holder takes the hot spot away.
    s.fx.SetHotSpot(nullptr, &s.owner);
    s.Update(0.25f);
    EXPECT_EQ(CVector3(s.ball.LocalMatrix().pos), CVector3(1.0f, 1.0f, 1.0f));
    EXPECT_NEAR(s.ball.LocalMatrix().right.x, s.fx.m_Pulse.m_fCurrent, 1e-6f);
}

// The start moves the spinning part from its former parent to the ball, zeroes its position and
// shows it. Each update then turns it by speed x time: pi / 2 x 0.5 is 45 degrees.
TEST(CKPowerBallFxTest, TheSpinningPartHangsFromTheBallAndTurnsAboutTheVertical)
{
    SPowerBallScene s;
    s.data.m_fSpinSpeed = 3.14159265f / 2.0f;  // 45 degrees an update of 0.5 s
    EXPECT_EQ(s.spinner.m_pParent, &s.model);
    ASSERT_TRUE(s.Start());
    EXPECT_EQ(s.spinner.m_pParent, &s.ball);
    EXPECT_EQ(s.model.m_pFirstChild, nullptr);
    EXPECT_EQ(CVector3(s.spinner.LocalMatrix().pos), CVector3());
    EXPECT_FALSE(s.spinner.IsHidden());
    // The cosines of 45, 90 and 135 degrees. The angle adds up from update to update.
    float const afCos[] = {0.70710678f, 0.0f, -0.70710678f};
    for (float fCos : afCos)
    {
        s.Update(0.5f);
        LwMatrix const& m = s.spinner.LocalMatrix();
        EXPECT_NEAR(m.right.x, fCos, 1e-5f);
        EXPECT_NEAR(m.up.y, 1.0f, 1e-5f) << "about the vertical";
        // Only the size of the sideways component is checked; the sense of the turn is left open.
        EXPECT_NEAR(std::fabs(m.right.z), std::sqrt(1.0f - fCos * fCos), 1e-5f);
    }

    // A part that holds the ball is never hung under it.
    SPowerBallScene t;
    // Here the part named as spinning is the ball's own parent. Hanging it under the ball would
    // close a loop in the scene graph, so the start must leave both where they are.
    t.model.DetachChild(&t.spinner);
    t.fx.m_pSpinningPart = &t.model;
    t.model.AttachChild(&t.ball);
    ASSERT_TRUE(t.Start());
    EXPECT_EQ(t.ball.m_pParent, &t.model);
    EXPECT_EQ(t.model.m_pParent, nullptr);
    t.model.DetachChild(&t.ball);
}

// Covers three ways to a stopped ball: the owner's release, the option that stops it once grown,
// and an effect with no ball node. The first two must give geometry A its alpha of 200 back.
TEST(CKPowerBallFxTest, StopHidesRingSpinnerAndGatheringAndGivesTheFirstGeometryItsAlphaBack)
{
    SPowerBallScene s;
    ASSERT_TRUE(s.Start());
    EXPECT_FALSE(s.ball.IsHidden());
    s.Update(0.25f);
    s.Update(0.25f);
    // Stopped halfway through the fade-in, so that the return to 200 is a real change.
    EXPECT_EQ(s.geometryA.m_Color.alpha, 100);
    CSGHotSpot spot;
    s.fx.SetHotSpot(&spot, &s.owner);
    s.fx.ReleaseFx(&s.owner);  // the owner's stop
    EXPECT_TRUE(s.fx.IsFree());
    EXPECT_EQ(s.geometryA.m_Color.alpha, 200);
    EXPECT_EQ(s.geometryA.m_Color.red, 10);
    EXPECT_EQ(s.fx.m_pHotSpot, nullptr);
    for (CSGLeaf const* pLeaf : std::initializer_list<CSGLeaf const*>{&s.ring, &s.spinner, &s.gathering, &s.ball})
    {
        EXPECT_TRUE(pLeaf->IsHidden());
    }
    CVector3 const vScale = s.BallScale();
    // A null clock can be passed because a stopped ball leaves the update before using it; the
    // scale shows that nothing moved.
    s.fx.UpdateFx(nullptr);
    EXPECT_EQ(s.BallScale(), vScale) << "a stopped ball does not play";

    // Option bit 1: stopped by its first update past the growth.
    SPowerBallScene t;
    t.data.m_u8Options |= CKPowerBallFxData::c_u8StopWhenGrown;
    ASSERT_TRUE(t.Start());
    // Before the fourth update 0.75 s have passed and the ball still grows. The fifth finds 1 s
    // elapsed and stops it.
    for (int i = 0; i < 4; ++i)
    {
        t.Update(0.25f);
    }
    EXPECT_FALSE(t.fx.m_u8State & IKFx::eStateStopped);
    t.Update(0.25f);
    EXPECT_TRUE(t.fx.m_u8State & IKFx::eStateStopped);
    EXPECT_TRUE(t.ball.IsHidden());
    EXPECT_TRUE(t.ring.IsHidden());
    EXPECT_EQ(t.geometryA.m_Color.alpha, 200);

    // Without a ball the start does nothing past the stopped bit, and the
    // update stops it again.
    SPowerBallScene u;
    u.fx.m_pNode = nullptr;
    ASSERT_TRUE(u.Start());
    // The ring was never hidden by the scene and the gathering emitter was; both are still as they
    // were, so the start touched neither.
    EXPECT_TRUE(u.ring.IsHidden() == false && u.gathering.IsHidden()) << "nothing shown";
    u.Update(0.25f);
    EXPECT_TRUE(u.fx.m_u8State & IKFx::eStateStopped);
}

// A host that keeps no log: its calls allocate nothing of their own.
class CPowerBallQuietHost : public kgl::CFxHost
{
public:
    qCSpawnable* SpawnMirrorEntity(SKMirrorEntitySettings const*, SKMirrorEntitySpawnData const&) override
    {
        // Each spawn gets a new number, so the emitters' entities differ.
        return Entity(++m_uSpawned);
    }
    void ActivateFxEntity(qCSpawnable*, bool) override {}
    void FxEntityImpulse(qCSpawnable*) override {}
    bool HasBridgeSettingsGo() override { return true; }
    bool HasFxEntityComponents(SKMirrorEntitySettings const*) override { return true; }
};

// The hooks are plain functions without a context argument, so the counter and its switch are
// static. Only allocations made while the switch is on are counted.
struct SPowerBallAllocations
{
    static inline long s_lCount = 0;
    static inline bool s_bCounting = false;
    static void OnAlloc(void const volatile*, size_t)
    {
        if (s_bCounting)
        {
            ++s_lCount;
        }
    }
    static void OnFree(void const volatile*) {}
    // Registers the hooks once per process, by way of a static local. The weak symbol is null in a
    // plain build, so its address is tested before the call; the answer is then false and the test
    // is skipped.
    static bool Install()
    {
        static bool const s_bInstalled =
            __sanitizer_install_malloc_and_free_hooks && __sanitizer_install_malloc_and_free_hooks(OnAlloc, OnFree);
        return s_bInstalled;
    }
};

TEST(CKPowerBallFxTest, UpdatesAllocateNothingThroughGrowthPulseAndGathering)
{
    if (!SPowerBallAllocations::Install())
    {
        GTEST_SKIP() << "no allocation hooks in this build";
    }
    // Declared before the scene, which keeps only a pointer to it, so that it outlives the scene.
    CPowerBallQuietHost host;
    SPowerBallScene s(&host);
    CNode leaf;
    CSGHotSpot spot;
    spot.m_pNode = &leaf;
    ASSERT_TRUE(s.Start());
    kgl::CFxClock clock(IKTime::eRunning, 1.0f / 30.0f, 1.0f, 1.0f);
    // The first updates make the emitters' entities (the burst's).
    for (int i = 0; i < 3; ++i)
    {
        s.service.Update(&clock);
    }
    // The hot spot is set before the counting so that the path through its matrix is measured as
    // well.
    s.fx.SetHotSpot(&spot, &s.owner);
    SPowerBallAllocations::s_lCount = 0;
    SPowerBallAllocations::s_bCounting = true;
    // 120 updates of 1/30 s are 4 s: the one second of growth, then the pulse, with the gathering
    // points placed again and again at a period of 0.25 s.
    for (int i = 0; i < 120; ++i)
    {
        s.service.Update(&clock);
    }
    // Switched off before the checks, since the test framework may allocate while reporting.
    SPowerBallAllocations::s_bCounting = false;
    EXPECT_EQ(SPowerBallAllocations::s_lCount, 0);
    EXPECT_GT(s.fx.m_fElapsed, 1.0f) << "the full phase was reached";
}
}  // namespace
