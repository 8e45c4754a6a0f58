// The sample scene of level 0, written by the world's level writer: the
// cinematic and sequence services' records, the scene with its start door
// and blocs, the sequence of two lines and the stage's level record naming
// the scene, which the stage starts at level start.
#include "tools/qContentMake/qContentScene.h"

#include <cstdint>
#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKSekens.h"
#include "K/KCore/CKSrvCinematic.h"
#include "K/KCore/CLocManager.h"
#include "K/KCore/KTestLevel.h"
#include "K/KCore/IKGameStructure.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KServices/KServiceCinematic/CKCinematicScene.h"
#include "K/KServices/KServiceCinematic/CKScreenCinematicBlocs.h"
#include "K/KServices/KServiceCinematic/CKWorldCinematicBlocs.h"
#include "K/KServices/KServiceCinematic/IKCinematicElement.h"
#include "K/KServices/KServiceSekensor/CKSrvSekensor.h"
#include "tools/qContentMake/qContentMake.h"
#include "tools/qContentMake/qContentTexts.h"

namespace
{
// Existing objects of the running engine the level gives data to, and the
// scene's own objects: only their class is written, so these stand in.
using CSceneCinematicService = TKTestClass<CKSrvCinematic::c_uClassType, CKSrvCinematic::c_uClassID, IKSerializable>;
using CSceneSekensorService = TKTestClass<CKSrvSekensor::c_uClassType, CKSrvSekensor::c_uClassID, IKSerializable>;
using CSceneScene = TKTestClass<CKCinematicScene::c_uClassType, CKCinematicScene::c_uClassID, IKSerializable>;
using CSceneDoor = TKTestClass<IKCinematicElement::c_uClassType, CKStartDoor::c_uClassID, IKSerializable>;
using CSceneSekens = TKTestClass<CKSekens::c_uClassType, CKSekens::c_uClassID, IKSerializable>;
using CScenePicture = TKTestClass<IKCinematicElement::c_uClassType, CKDisplayPictureCinematicBloc::c_uIdent / 64, IKSerializable>;
using CSceneParticle = TKTestClass<IKCinematicElement::c_uClassType, CKParticleCinematicBloc::c_uIdent / 64, IKSerializable>;
using CSceneCamera = TKTestClass<IKCinematicElement::c_uClassType, CKManageCameraCinematicBloc::c_uIdent / 64, IKSerializable>;
using CSceneSekensBloc = TKTestClass<IKCinematicElement::c_uClassType, CKSekensorCinematicBloc::c_uIdent / 64, IKSerializable>;

constexpr uint16_t c_u16SceneNoLink = 0xFFFF;
constexpr uint32_t c_u32SceneNone = 0xFFFFFFFF;

// The scene's link table: the start door starts the first three, the
// sequence bloc's end the picture.
enum ESceneLink : uint16_t
{
    eSceneLinkCamera,
    eSceneLinkSekens,
    eSceneLinkParticle,
    eSceneLinkPicture,
    eSceneLinkCount,
};

struct SSceneRecord
{
    IKFile* m_pFile;
    bool m_bOk = true;
    SSceneRecord& U32(uint32_t a_u) { return Raw(&a_u, 4); }
    SSceneRecord& U16(uint16_t a_u) { return Raw(&a_u, 2); }
    SSceneRecord& U8(uint8_t a_u) { return Raw(&a_u, 1); }
    SSceneRecord& F32(float a_f) { return Raw(&a_f, 4); }
    SSceneRecord& Ref(IKSerializable* a_p)
    {
        m_bOk = m_bOk && KWriteReference(m_pFile, a_p);
        return *this;
    }
    SSceneRecord& Raw(void const* a_p, unsigned a_uSize)
    {
        m_bOk = m_bOk && m_pFile->Write(a_p, a_uSize) == a_uSize;
        return *this;
    }
    // A bloc's common part: links, no actor, no spare, flags, no sequence
    // tie, no blend, its scene.
    SSceneRecord& Bloc(uint16_t a_u16Successor, uint16_t a_u16Count, uint32_t a_u32Flags, IKSerializable* a_pScene)
    {
        return U16(a_u16Successor)
            .U16(c_u16SceneNoLink)
            .U16(a_u16Count)
            .Ref(nullptr)
            .Ref(nullptr)
            .U32(a_u32Flags)
            .U32(c_u32SceneNone)
            .U32(c_u32SceneNone)
            .F32(0.0f)
            .Ref(a_pScene);
    }
};
}  // namespace

// ---- The game engine's texts -----------------------------------------------------------

namespace
{
constexpr unsigned c_uSceneTextIdLimit = 4096;
// The table's languages in the game engine's order, and the system language
// codes the game engine picks them by (its English is code 1, French 0).
constexpr qSLanguage::EType c_aeSceneLanguages[qContentScene::c_uGameLanguageCount] = {qSLanguage::EN, qSLanguage::FR};
constexpr uint32_t c_au32SceneLanguageCodes[qContentScene::c_uGameLanguageCount] = {1, 0};

using CSceneLocManager = TKTestClass<CLocManager::c_uClassType, CLocManager::c_uClassID, IKSerializable>;

std::wstring _qSceneCell(qCTVector<qCTString<wchar_t>> const& a_vCells, unsigned a_uRow)
{
    std::wstring s;
    if (a_uRow < a_vCells.GetLength())
    {
        for (unsigned u = 0; u < a_vCells[a_uRow].GetLength(); ++u)
        {
            s.push_back(a_vCells[a_uRow][u]);
        }
    }
    return s;
}

CSceneLocManager& _qSceneLocManager()
{
    static CSceneLocManager s_Loc;
    return s_Loc;
}
}  // namespace

bool qContentScene::ReadGameEngineTexts(qSContentContext const& a_rContext,
                                        std::vector<std::u16string> (&a_avTexts)[c_uGameLanguageCount],
                                        std::string& a_rsError)
{
    std::filesystem::path const oSource =
        std::filesystem::path(a_rContext.m_sSourceDir) / c_szContentTextSourceFolder / "KTexts~GAM.tsv";
    std::ifstream oFile(oSource, std::ios::binary);
    std::string const sText((std::istreambuf_iterator<char>(oFile)), std::istreambuf_iterator<char>());
    qCLocalTextCookingContent oContent;
    if (!oFile.is_open())
    {
        a_rsError = "cannot read " + oSource.string();
        return false;
    }
    if (!qContentReadTextTable(sText, oContent, a_rsError))
    {
        a_rsError = oSource.filename().string() + ", " + a_rsError;
        return false;
    }
    for (std::vector<std::u16string>& v : a_avTexts)
    {
        v.clear();
    }
    for (unsigned uRow = 0; uRow < oContent.GetRowsCount(); ++uRow)
    {
        std::wstring const sId = _qSceneCell(oContent.GetContent(c_uLocalTextColumnId), uRow);
        wchar_t* pEnd = nullptr;
        unsigned long const ulId = sId.empty() ? c_uSceneTextIdLimit : std::wcstoul(sId.c_str(), &pEnd, 10);
        if (ulId >= c_uSceneTextIdLimit || !pEnd || *pEnd)
        {
            a_rsError = "KTexts~GAM.tsv, row " + std::to_string(uRow + 2) + ": the id is no number below 4096";
            return false;
        }
        for (unsigned uLanguage = 0; uLanguage < c_uGameLanguageCount; ++uLanguage)
        {
            std::vector<std::u16string>& v = a_avTexts[uLanguage];
            v.resize(std::max<size_t>(v.size(), ulId + 1));
            std::u16string s;
            for (wchar_t const c : _qSceneCell(oContent.GetContent(c_aeSceneLanguages[uLanguage]), uRow))
            {
                s.push_back(c <= 0xFFFF ? char16_t(c) : u'?');  // the game engine's texts are 16-bit
            }
            v[ulId] = s;
        }
    }
    return true;
}

kwn::Bytes qContentScene::GameEngineTextFile(std::vector<std::u16string> const& a_vTexts)
{
    std::vector<uint32_t> const vValues = {0, 1};
    std::vector<uint32_t> const vCodes(std::begin(c_au32SceneLanguageCodes), std::end(c_au32SceneLanguageCodes));
    return kwn::TextFile({{&_qSceneLocManager(), kwn::LocGlobalTexts(vValues, vCodes, {}, a_vTexts)}},
                         eSerializationGlobalTexts);
}

kwn::SGameRun qContentScene::GameEngineTextRun(uint32_t a_u32Count)
{
    return {CLocManager::c_uClassType, CLocManager::c_uClassID, false,
            {{&_qSceneLocManager(), kwn::LocGameData(0, 0, a_u32Count, {})}}};
}

// ---- The scene ----------------------------------------------------------------------------

struct qContentScene::CLevelScene::SObjects
{
    IKSerializable* m_pFixTrack = nullptr;
    CSceneCinematicService m_Cinematic;
    CSceneSekensorService m_Sekensor;
    CSceneScene m_Scene;
    CSceneDoor m_Door;
    CSceneSekens m_Sekens;
    CSceneCamera m_Camera;
    CSceneSekensBloc m_SekensBloc;
    CSceneParticle m_Particle;
    CScenePicture m_Picture;
    CKGameStage m_Stage;  // named by its GUID: the game file's stage
};

qContentScene::CLevelScene::CLevelScene(IKSerializable* a_pFixTrack) : m_pObjects(std::make_unique<SObjects>())
{
    m_pObjects->m_pFixTrack = a_pFixTrack;
    m_pObjects->m_Stage.m_oGuid = CGuid{{0x4C30, 1, 0, 0}};
}

qContentScene::CLevelScene::~CLevelScene() = default;

IKSerializable* qContentScene::CLevelScene::CinematicService() const
{
    return &m_pObjects->m_Cinematic;
}

IKSerializable* qContentScene::CLevelScene::SekensorService() const
{
    return &m_pObjects->m_Sekensor;
}

void qContentScene::CLevelScene::AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const
{
    SObjects& o = *m_pObjects;
    kwn::SLevelClass cinematic(CKSrvCinematic::c_uClassType, CKSrvCinematic::c_uClassID, 0),
        sekensor(CKSrvSekensor::c_uClassType, CKSrvSekensor::c_uClassID, 0),
        scenes(CKCinematicScene::c_uClassType, CKCinematicScene::c_uClassID),
        doors(IKCinematicElement::c_uClassType, CKStartDoor::c_uClassID), sekens(CKSekens::c_uClassType, CKSekens::c_uClassID),
        cameras(IKCinematicElement::c_uClassType, CKManageCameraCinematicBloc::c_uIdent / 64),
        sekensBlocs(IKCinematicElement::c_uClassType, CKSekensorCinematicBloc::c_uIdent / 64),
        particles(IKCinematicElement::c_uClassType, CKParticleCinematicBloc::c_uIdent / 64),
        pictures(IKCinematicElement::c_uClassType, CKDisplayPictureCinematicBloc::c_uIdent / 64),
        stages(12, 202, 1, 1, 0);

    // One scene, no band billboards of the level's own, no listener.
    cinematic.m_Level = {{&o.m_Cinematic, [&o](IKFile* f) {
                              return SSceneRecord{f}.U32(1).Ref(&o.m_Scene).Ref(nullptr).Ref(nullptr).Ref(nullptr).U32(0).U32(0).m_bOk;
                          }}};
    sekensor.m_Level = {{&o.m_Sekensor, [&o](IKFile* f) { return SSceneRecord{f}.U32(1).Ref(&o.m_Sekens).m_bOk; }}};
    // The two lines, unvoiced, each shown for its time, over the 2D manager
    // (no sound manager: no speech), no text box of the level's, skippable.
    sekens.m_Level = {{&o.m_Sekens, [](IKFile* f) {
                           SSceneRecord r{f};
                           r.Ref(kgl::RendererManagerName(16)).Ref(nullptr).U32(2);
                           for (uint32_t const u32Text : {c_uContentKTextSceneFirst, c_uContentKTextSceneSecond})
                           {
                               r.U32(u32Text).F32(c_fLineSeconds).F32(0.0f).U32(c_u32SceneNone);
                           }
                           return r.U32(c_u32SceneNone).U8(1).m_bOk;
                       }}};
    // Skippable, bands on (faded in and out in 0.5 s), no actor.
    scenes.m_Level = {{&o.m_Scene, [&o](IKFile* f) {
                           SSceneRecord r{f};
                           r.U16(CKCinematicScene::eSkippable).U32(0);
                           r.U32(eSceneLinkCount).Ref(&o.m_Camera).Ref(&o.m_SekensBloc).Ref(&o.m_Particle).Ref(&o.m_Picture);
                           r.Ref(&o.m_Door);
                           r.U8(CKCinematicScene::eBandsOn).U32(0xFF000000).F32(c_fBandHeight);
                           r.F32(0.5f).F32(0.5f).F32(0.5f).F32(0.5f).F32(0.5f);
                           return r.U32(0).U32(0).U32(0).Ref(nullptr).U8(0).F32(0.5f).m_bOk;
                       }}};
    doors.m_Level = {{&o.m_Door, [&o](IKFile* f) {
                          return SSceneRecord{f}
                              .U32(0)
                              .U16(eSceneLinkCamera)
                              .U16(c_u16SceneNoLink)
                              .U16(eSceneLinkPicture)
                              .U32(IKCinematicElement::eFollowsLinks)
                              .Ref(nullptr)
                              .Ref(&o.m_Scene)
                              .m_bOk;
                      }}};
    uint32_t const u32Flow = IKCinematicElement::eUpdated | IKCinematicElement::eFollowsLinks;
    // The level's fix track for its time, no target of its own.
    cameras.m_Level = {{&o.m_Camera, [&o, u32Flow](IKFile* f) {
                            return SSceneRecord{f}
                                .Bloc(c_u16SceneNoLink, 0, u32Flow | CKManageCameraCinematicBloc::c_u32Timed, &o.m_Scene)
                                .Ref(o.m_pFixTrack)
                                .F32(0.5f)
                                .U8(0)
                                .Ref(nullptr)
                                .F32(c_fCameraSeconds)
                                .m_bOk;
                        }}};
    sekensBlocs.m_Level = {{&o.m_SekensBloc, [&o, u32Flow](IKFile* f) {
                                return SSceneRecord{f}.Bloc(eSceneLinkPicture, 1, u32Flow, &o.m_Scene).U32(0).m_bOk;
                            }}};
    // A burst: the emitters get one impulse, the bloc ends.
    particles.m_Level = {{&o.m_Particle, [&o, u32Flow](IKFile* f) {
                              return SSceneRecord{f}
                                  .Bloc(c_u16SceneNoLink, 0, u32Flow | CKParticleCinematicBloc::c_u32Burst, &o.m_Scene)
                                  .U32(0)
                                  .F32(c_fParticleSeconds)
                                  .m_bOk;
                          }}};
    // White, 0.5 x 0.25 at (0.25, 0.375): shown opaque, held, faded out, removed.
    pictures.m_Level = {{&o.m_Picture, [&o, u32Flow](IKFile* f) {
                             uint8_t const au8Colour[4] = {255, 255, 255, 255};
                             return SSceneRecord{f}
                                 .Bloc(c_u16SceneNoLink, 0,
                                       u32Flow | CKDisplayPictureCinematicBloc::c_u32Hold |
                                           CKDisplayPictureCinematicBloc::c_u32FadeOut |
                                           CKDisplayPictureCinematicBloc::c_u32RemoveAtEnd,
                                       &o.m_Scene)
                                 .Ref(nullptr)
                                 .Raw(au8Colour, 4)
                                 .F32(0.5f)
                                 .F32(0.25f)
                                 .F32(c_fPictureFadeSeconds)
                                 .F32(c_fPictureHoldSeconds)
                                 .F32(0.0f)
                                 .F32(0.0f)
                                 .F32(0.0f)
                                 .F32(0.25f)
                                 .F32(0.375f)
                                 .U8(255)
                                 .U8(255)
                                 .U8(0)
                                 .m_bOk;
                         }}};
    // The stage's level part: no module nor spawn point of the level's own, the scene.
    stages.m_GuidObjects = {{&o.m_Stage, [&o](IKFile* f) { return SSceneRecord{f}.U32(0).U32(0).Ref(&o.m_Scene).m_bOk; }}};

    for (kwn::SLevelClass const& c :
         {cinematic, sekensor, scenes, doors, sekens, cameras, sekensBlocs, particles, pictures, stages})
    {
        a_rClasses.push_back(c);
    }
}
