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

#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKSekens.h"
#include "K/KCore/CKSrvCinematic.h"
#include "K/KCore/CLocManager.h"
#include "K/KCore/KTestLevel.h"
#include "K/KCore/IKGameStructure.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/2d/CBillboard2d.h"
#include "K/KModules/KGL/2d/CManager2d.h"
#include "K/KModules/KGL/2d/CScene2d.h"
#include "K/KModules/KGL/2d/CText2d.h"
#include "K/KModules/KGL/KTest2d.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KServices/KServiceCinematic/CKCinematicScene.h"
#include "K/KServices/KServiceCinematic/CKScreenCinematicBlocs.h"
#include "K/KServices/KServiceCinematic/CKWorldCinematicBlocs.h"
#include "K/KServices/KServiceCinematic/IKCinematicElement.h"
#include "K/KServices/KServiceSekensor/CKSrvSekensor.h"
#include "SceneLib/src/LwCamera.h"
#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/src/LwRaster.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/tool/2d/Lt2dBrush.h"
#include "SceneLib/tool/2d/Lt2dDevice.h"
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

// Marks an unused 16-bit link field. The scene's link indices run from 0 to 3, so 0xFFFF can't be
// taken for a real entry of its table.
constexpr uint16_t c_u16SceneNoLink = 0xFFFF;
constexpr uint8_t c_u8SceneBandsFading = 0x0B;  // bands on, faded in at the start and out at the end
// Fills 32-bit fields that refer to nothing: the two ties in a bloc's common part and the last
// field of each sequence line. Zero would not do as the mark, since it can be a valid index.
constexpr uint32_t c_u32SceneNone = 0xFFFFFFFF;

// The scene's link table: the start door starts the first three, the
// sequence bloc's end the picture.
enum ESceneLink : uint16_t
{
    // Each enumerator is a position in the table the scene's record writes, so this order must
    // match the Ref calls there: camera, sequence bloc, particle, picture. Reordering one side
    // alone makes the door and the sequence bloc start the wrong blocs.
    eSceneLinkCamera,
    eSceneLinkSekens,
    eSceneLinkParticle,
    eSceneLinkPicture,
    // Written as the table's length ahead of its references. A new bloc needs an enumerator above
    // this one and a Ref at the same place in the scene's record, or the count and the entries
    // disagree.
    eSceneLinkCount,
};

// Chained writer for one record: the calls append fields in the order they are written, with no
// padding between them, and m_bOk at the end of the chain tells whether they all succeeded. It
// does not own the file, and a temporary is enough for a single chain.
struct SSceneRecord
{
    IKFile* m_pFile;
    // Turns false at the first failed write and stays so; nothing sets it back. A writer can
    // therefore chain all its fields and test once.
    bool m_bOk = true;
    SSceneRecord& U32(uint32_t a_u) { return Raw(&a_u, 4); }
    SSceneRecord& U16(uint16_t a_u) { return Raw(&a_u, 2); }
    SSceneRecord& U8(uint8_t a_u) { return Raw(&a_u, 1); }
    SSceneRecord& F32(float a_f) { return Raw(&a_f, 4); }
    SSceneRecord& Ref(IKSerializable* a_p)
    {
        // The short circuit skips the reference once a field has failed, so nothing is written
        // after a gap. A null pointer is handed on as well: the records use it for fields that
        // name no object.
        m_bOk = m_bOk && KWriteReference(m_pFile, a_p);
        return *this;
    }
    SSceneRecord& Raw(void const* a_p, unsigned a_uSize)
    {
        // A short write counts as a failure, not just an error return. The bytes go out as they
        // lie in memory, so numbers take the byte order of the machine running the tool.
        m_bOk = m_bOk && m_pFile->Write(a_p, a_uSize) == a_uSize;
        return *this;
    }
    // A bloc's common part: links, no actor, no spare, flags, no sequence
    // tie, no blend, its scene.
    SSceneRecord& Bloc(uint16_t a_u16Successor, uint16_t a_u16Count, uint32_t a_u32Flags, IKSerializable* a_pScene)
    {
        // The first link and the count describe a run of consecutive table entries to start. The
        // sequence bloc passes 3 and 1, which gives 3, 0xFFFF, 1 and starts the picture; the blocs
        // that start nothing pass 0xFFFF and 0.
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
// Exclusive bound for text ids: 4095 is accepted and 4096 is not. Ids are used as vector indices,
// so the bound also caps how far one row can grow the tables.
constexpr unsigned c_uSceneTextIdLimit = 4096;
// The table's languages in the game engine's order, and the system language
// codes the game engine picks them by (its English is code 1, French 0).
constexpr qSLanguage::EType c_aeSceneLanguages[qContentScene::c_uGameLanguageCount] = {qSLanguage::EN, qSLanguage::FR};
// Parallel to c_aeSceneLanguages: index 0 is English with code 1, index 1 French with code 0. A
// new language needs an entry in both arrays and a larger c_uGameLanguageCount.
constexpr uint32_t c_au32SceneLanguageCodes[qContentScene::c_uGameLanguageCount] = {1, 0};

using CSceneLocManager = TKTestClass<CLocManager::c_uClassType, CLocManager::c_uClassID, IKSerializable>;

// Copies one cell, character by character, into a standard string. A column with fewer rows than
// asked for gives an empty string instead of an access past its end, so a missing translation
// reads as an empty text.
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
    // One object for the whole run of the program, so the text file and the game run name the same
    // instance, and the pointers they carry stay valid after the functions that built them return.
    static CSceneLocManager s_Loc;
    return s_Loc;
}
}  // namespace

// Fills one vector per language, indexed by text id and not by row, so the rows may come in any
// order. Failing to open or parse the table leaves the caller's vectors untouched; a bad id
// further on returns false with the rows before it already stored.
bool qContentScene::ReadGameEngineTexts(qSContentContext const& a_rContext,
                                        std::vector<std::u16string> (&a_avTexts)[c_uGameLanguageCount],
                                        std::string& a_rsError)
{
    std::filesystem::path const oSource =
        std::filesystem::path(a_rContext.m_sSourceDir) / c_szContentTextSourceFolder / "KTexts~GAM.tsv";
    std::ifstream oFile(oSource, std::ios::binary);
    std::string const sText((std::istreambuf_iterator<char>(oFile)), std::istreambuf_iterator<char>());
    qCLocalTextCookingContent oContent;
    // Reading from a stream that failed to open just gives an empty string, so this test is what
    // tells a missing file from an empty one.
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
    // Texts left from an earlier call would otherwise survive at ids this table does not use.
    // Clearing waits until the table has parsed, so the failures above keep the old content.
    for (std::vector<std::u16string>& v : a_avTexts)
    {
        v.clear();
    }
    for (unsigned uRow = 0; uRow < oContent.GetRowsCount(); ++uRow)
    {
        std::wstring const sId = _qSceneCell(oContent.GetContent(c_uLocalTextColumnId), uRow);
        wchar_t* pEnd = nullptr;
        // An empty id is given the limit itself, so it fails the range test below without being
        // parsed.
        unsigned long const ulId = sId.empty() ? c_uSceneTextIdLimit : std::wcstoul(sId.c_str(), &pEnd, 10);
        // pEnd must stand on the terminator, meaning the whole cell was a number. "12" passes,
        // "12a" stops at the "a" and fails, and "-1" wraps to a huge unsigned value that the range
        // test refuses.
        if (ulId >= c_uSceneTextIdLimit || !pEnd || *pEnd)
        {
            // Row index 0 is reported as row 2: the count starts from one and allows for one line
            // above the first data row.
            a_rsError = "KTexts~GAM.tsv, row " + std::to_string(uRow + 2) + ": the id is no number below 4096";
            return false;
        }
        for (unsigned uLanguage = 0; uLanguage < c_uGameLanguageCount; ++uLanguage)
        {
            std::vector<std::u16string>& v = a_avTexts[uLanguage];
            // Only ever grows the vector. With id 5 and then id 2 the size becomes 6 and stays 6,
            // and ids no row names remain empty strings. Each row resizes both languages, so their
            // vectors end up with equal lengths.
            v.resize(std::max<size_t>(v.size(), ulId + 1));
            std::u16string s;
            for (wchar_t const c : _qSceneCell(oContent.GetContent(c_aeSceneLanguages[uLanguage]), uRow))
            {
                // The test matters where wchar_t is wider than 16 bits: a character above 0xFFFF
                // becomes one question mark there instead of being cut to an unrelated character.
                s.push_back(c <= 0xFFFF ? char16_t(c) : u'?');  // the game engine's texts are 16-bit
            }
            // When an id occurs twice, the later row replaces the earlier one without an error.
            v[ulId] = s;
        }
    }
    return true;
}

// Builds the file for one language's texts. The list of language codes is the same whichever
// language is passed; only a_vTexts differs, so the caller must keep track of which language the
// bytes belong to.
kwn::Bytes qContentScene::GameEngineTextFile(std::vector<std::u16string> const& a_vTexts)
{
    std::vector<uint32_t> const vValues = {0, 1};
    std::vector<uint32_t> const vCodes(std::begin(c_au32SceneLanguageCodes), std::end(c_au32SceneLanguageCodes));
    return kwn::TextFile({{&_qSceneLocManager(), kwn::LocGlobalTexts(vValues, vCodes, {}, a_vTexts)}},
                         eSerializationGlobalTexts);
}

kwn::SGameRun qContentScene::GameEngineTextRun(uint32_t a_u32Count)
{
    // Uses the same localisation object as the text file. The count is written as given, without
    // being compared with any table.
    return {CLocManager::c_uClassType, CLocManager::c_uClassID, false,
            {{&_qSceneLocManager(), kwn::LocGameData(0, 0, a_u32Count, {})}}};
}

// ---- The scene's 2D objects --------------------------------------------------------------

qContentScene::CSceneEngine::CSceneEngine()
    : m_bRunning(_lwEngineHead()->m_iEngineStatus == lwENGINESTATUSSTARTED),
      m_bOwned(!m_bRunning && LwEngineInit(nullptr, lwENGINEFLAG_FREELISTSOFF, 0x100000))
{
    // When an engine was already started, m_bOwned is false and the short circuits below skip
    // opening and starting. The destructor then has no engine step to undo and leaves the running
    // engine alone.
    LwEngineOpenParams oParams = {nullptr};
    m_bOpen = m_bOwned && LwEngineOpen(&oParams);
    m_bStarted = m_bOpen && LwEngineStart();
    if (!m_bStarted)
        return;
    m_pFrame = LwFrameCreate();
    m_pCamera = LwCameraCreate();
    m_pRaster = LwRasterCreate(64, 64, 0, 2);  // a camera raster
    // Returning early here is enough: the constructor still completes, so the destructor runs and
    // releases whichever of the three was made.
    if (!m_pFrame || !m_pCamera || !m_pRaster)
        return;
    // The 2D device is opened on this camera, so its frame and raster are attached first.
    LwCameraSetFrame(m_pCamera, m_pFrame);
    LwCameraSetRaster(m_pCamera, m_pRaster);
    m_b2dOpen = Lt2dOpen(m_pCamera) != 0;
}

// Undoes the constructor in reverse, each step guarded by its own flag or pointer, so a setup that
// stopped halfway is taken down only as far as it got. The 2D device closes before the camera it
// was opened on, and the engine's stop, close and term come last.
qContentScene::CSceneEngine::~CSceneEngine()
{
    if (m_b2dOpen)
        Lt2dClose();
    if (m_pCamera)
    {
        // The camera lets go of its raster and frame before it is destroyed; both are separate
        // objects, released on their own below.
        LwCameraSetRaster(m_pCamera, nullptr);
        LwCameraSetFrame(m_pCamera, nullptr);
        LwCameraDestroy(m_pCamera);
    }
    if (m_pRaster)
        LwRasterDestroy(m_pRaster);
    if (m_pFrame)
        LwFrameDestroy(m_pFrame);
    if (m_bStarted)
        LwEngineStop();
    if (m_bOpen)
        LwEngineClose();
    if (m_bOwned)
        LwEngineTerm();
}

namespace
{
using SSceneEngine = qContentScene::CSceneEngine;

LwBool _qSceneStreamWrite(void* a_pData, void const* a_pBuffer, LwUInt32 a_uLength)
{
    // a_pData is the file given as the last member of LwStreamCustom. Anything less than the full
    // length is reported to the stream as a failure.
    return static_cast<IKFile*>(a_pData)->Write(a_pBuffer, a_uLength) == a_uLength;
}
LwBool _qSceneStreamClose(void*)
{
    // Does nothing on purpose: the file belongs to the caller, which may go on writing after the
    // chunks, so closing the stream must not close it.
    return 1;
}

// An object's own Save, its chunks written in place through a stream over the file.
bool _qSceneSaveWithChunks(IKFile* a_pFile, IKSerializable& a_rObject)
{
    // The stream has no buffer or position of its own here: what Save writes to it goes straight
    // to the file's current position. It is opened for writing, so only the close and write
    // callbacks are given.
    LwStreamCustom oCustom = {&_qSceneStreamClose, nullptr, &_qSceneStreamWrite, nullptr, a_pFile};
    LwStream* const pStream = LwStreamOpen(lwSTREAMCUSTOM, lwSTREAMWRITE, &oCustom);
    if (!pStream)
        return false;
    // The object's Save reaches the stream through the file, so the previous pointer is kept and
    // put back before the stream closes. The file is then never left pointing at a closed stream.
    LwStream* const pBefore = a_pFile->m_pLwStream;
    a_pFile->m_pLwStream = pStream;
    // Only a return of 1 counts as success. The result is held in a variable so that the restore
    // and the close below also run after a failed save.
    bool const bSaved = a_rObject.Save(a_pFile, eSerializationLevel) == 1;
    a_pFile->m_pLwStream = pBefore;
    LwStreamClose(pStream, nullptr);
    return bSaved;
}
}  // namespace

// ---- The scene ----------------------------------------------------------------------------

struct qContentScene::CLevelScene::SObjects
{
    SSceneEngine m_Engine;  // first made, last gone: the 2D objects' brushes need it
    // Borrowed from the caller and not destroyed here. The camera bloc's writer reads it when the
    // level is written, so the track must live until then.
    IKSerializable* m_pFixTrack = nullptr;
    CLocManager m_Loc;  // names the game engine's localisation, which the text box reads
    CScene2d m_BackScene;
    CScene2d m_BoxScene;
    CBillboard2d m_aBands[3];  // the two bands and the fade band, in the back scene
    CBillboard2d m_PictureBoard;  // put in the back scene by its bloc
    CText2d m_Box;
    CSceneCinematicService m_Cinematic;
    CSceneSekensorService m_Sekensor;
    CSceneScene m_Scene;
    CSceneDoor m_Door;
    CSceneSekens m_Sekens;
    CSceneCamera m_Camera;
    CSceneSekensBloc m_SekensBloc;
    CSceneParticle m_Particle;
    CScenePicture m_Picture;
    CKR5GameStage m_Stage;  // named by its GUID: the game file's stage
};

qContentScene::CLevelScene::CLevelScene(IKSerializable* a_pFixTrack) : m_pObjects(std::make_unique<SObjects>())
{
    m_pObjects->m_pFixTrack = a_pFixTrack;
    // The stage is matched by this GUID and not created by the level, so the value must equal that
    // of the stage in the game file. AddTo puts the object among the GUID objects for the same
    // reason.
    m_pObjects->m_Stage.m_oGuid = CGuid{{0x4C30, 1, 0, 0}};
    SObjects& o = *m_pObjects;
    if (!o.m_Engine.Ready())
        return;  // no brush: the 2D objects' writers fail, and so does the level
    for (CBillboard2d* p : {&o.m_aBands[0], &o.m_aBands[1], &o.m_aBands[2], &o.m_PictureBoard})
    {
        p->m_pBrush = Lt2dBrushCreate();
        p->SetColor(CColor{0, 0, 0, 0});  // unseen until the scene colours it
    }
    o.m_aBands[2].SetBillboardSize(CVector2{1.0f, 1.0f});
    // Replaces the black set in the loop with white, still at zero alpha, so the picture stays
    // unseen until its bloc shows it.
    o.m_PictureBoard.SetColor(CColor{255, 255, 255, 0});
    o.m_Box.m_pBrush = Lt2dBrushCreate();
    // Points at this scene's own manager object, which AddTo gives an entry in the level, so the
    // text box's reference has something to name.
    o.m_Box.m_pLocManager = &o.m_Loc;
    o.m_Box.m_vBoxSize = CVector2{0.8f, 0.15f};
    o.m_Box.m_fSizeFactor = 25.6f;
    o.m_Box.m_i32FontId = 0;
    o.m_Box.SetColor(CColor{255, 255, 255, 255});
}

// Defaulted here and not in the class, because the unique_ptr can only delete SObjects where that
// type is complete.
qContentScene::CLevelScene::~CLevelScene() = default;

IKSerializable* qContentScene::CLevelScene::CinematicService() const
{
    // The same object AddTo keys the service's record on, so a reference made through this pointer
    // and the record name one instance. It stays owned by this scene.
    return &m_pObjects->m_Cinematic;
}

IKSerializable* qContentScene::CLevelScene::SekensorService() const
{
    return &m_pObjects->m_Sekensor;
}

// Collects the writers without running them. They hold references into m_pObjects, so this
// CLevelScene must outlive the writing of the level. The 2D manager's class must already be in
// a_rClasses, as its entry is changed in place; the other classes are appended, so a second call
// would add them twice.
void qContentScene::CLevelScene::AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const
{
    SObjects& o = *m_pObjects;
    // A c_uIdent packs two numbers: the class type in its low six bits and the class id above
    // them. Hence the division by 64 for the ids here, and the remainder by 64 where the 2D
    // manager is looked up below.
    kwn::SLevelClass cinematic(CKSrvCinematic::c_uClassType, CKSrvCinematic::c_uClassID, 0),
        sekensor(CKSrvSekensor::c_uClassType, CKSrvSekensor::c_uClassID, 0),
        scenes(CKCinematicScene::c_uClassType, CKCinematicScene::c_uClassID),
        doors(IKCinematicElement::c_uClassType, CKStartDoor::c_uClassID), sekens(CKSekens::c_uClassType, CKSekens::c_uClassID),
        cameras(IKCinematicElement::c_uClassType, CKManageCameraCinematicBloc::c_uIdent / 64),
        sekensBlocs(IKCinematicElement::c_uClassType, CKSekensorCinematicBloc::c_uIdent / 64),
        particles(IKCinematicElement::c_uClassType, CKParticleCinematicBloc::c_uIdent / 64),
        pictures(IKCinematicElement::c_uClassType, CKDisplayPictureCinematicBloc::c_uIdent / 64),
        stages(CKR5GameStage::c_uClassType, CKR5GameStage::c_uClassID, 1, 1, 0);

    // One scene, its bands and fade band, no listener.
    cinematic.m_Level = {{&o.m_Cinematic, [&o](IKFile* f) {
                              return SSceneRecord{f}
                                  .U32(1)
                                  .Ref(&o.m_Scene)
                                  .Ref(&o.m_aBands[0])
                                  .Ref(&o.m_aBands[1])
                                  .Ref(&o.m_aBands[2])
                                  .U32(0)
                                  .U32(0)
                                  .m_bOk;
                          }}};
    sekensor.m_Level = {{&o.m_Sekensor, [&o](IKFile* f) { return SSceneRecord{f}.U32(1).Ref(&o.m_Sekens).m_bOk; }}};
    // The two lines, unvoiced, each shown for its time in the text-box
    // scene's box 0 (no sound manager: no speech), skippable.
    sekens.m_Level = {{&o.m_Sekens, [](IKFile* f) {
                           SSceneRecord r{f};
                           // The 2 is the number of lines that follow and must match the list of
                           // text ids in the loop. Each line takes 16 bytes: text id, seconds
                           // shown, a zero and the empty mark.
                           r.Ref(kgl::RendererManagerName(16)).Ref(nullptr).U32(2);
                           for (uint32_t const u32Text : {c_uContentKTextSceneFirst, c_uContentKTextSceneSecond})
                           {
                               r.U32(u32Text).F32(c_fLineSeconds).F32(0.0f).U32(c_u32SceneNone);
                           }
                           return r.U32(0).U8(1).m_bOk;
                       }}};
    // Skippable, bands on (faded in and out in 0.5 s), no actor.
    scenes.m_Level = {{&o.m_Scene, [&o](IKFile* f) {
                           SSceneRecord r{f};
                           r.U16(CKCinematicScene::eSkippable).U32(0);
                           // The link table: its length, then the blocs in ESceneLink order. The
                           // door is written apart from it on the next line and has no index of
                           // its own.
                           r.U32(eSceneLinkCount).Ref(&o.m_Camera).Ref(&o.m_SekensBloc).Ref(&o.m_Particle).Ref(&o.m_Picture);
                           r.Ref(&o.m_Door);
                           r.U8(c_u8SceneBandsFading).U32(0xFF000000).F32(c_fBandHeight);
                           r.F32(0.5f).F32(0.5f).F32(0.5f).F32(0.5f).F32(0.5f);
                           return r.U32(0).U32(0).U32(0).Ref(nullptr).U8(0).F32(0.5f).m_bOk;
                       }}};
    // The start door names a run in the link table: first index eSceneLinkCamera, which is 0, and
    // a count of 3. The count is spelled eSceneLinkPicture because the picture is the first entry
    // the door does not start, so its index equals the number of entries before it.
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
    // Captured by value in the writers below, since this local is gone by the time they run. The
    // objects are captured by reference because they live on the heap with the scene.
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
                                // The one bloc here with a successor: it starts a single entry at
                                // index 3, the picture, when the sequence ends.
                                return SSceneRecord{f}.Bloc(eSceneLinkPicture, 1, u32Flow, &o.m_Scene).U32(0).m_bOk;
                            }}};
    // A burst: its emitters (none yet: the sample has no particle entity) get one impulse, the bloc ends.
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
                             // The size and position centre the picture: 0.25 + 0.5 leaves 0.25 on
                             // the right, and 0.375 + 0.25 leaves 0.375 below. Changing the size
                             // means moving the position with it.
                             return SSceneRecord{f}
                                 .Bloc(c_u16SceneNoLink, 0,
                                       u32Flow | CKDisplayPictureCinematicBloc::c_u32Hold |
                                           CKDisplayPictureCinematicBloc::c_u32RemoveAtEnd,
                                       &o.m_Scene)
                                 .Ref(&o.m_PictureBoard)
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
    // The stage's level part: no module nor spawn point of the level's own, the
    // scene; then no diamond helmets, videos nor shopping areas of the level's own.
    stages.m_GuidObjects = {{&o.m_Stage, [&o](IKFile* f) {
                                 return SSceneRecord{f}.U32(0).U32(0).Ref(&o.m_Scene).U32(0).U32(0).U32(0).m_bOk;
                             }}};

    // The 2D manager's scenes: none main, the back scene with the bands (the
    // picture joins it), the text-box scene with the sequence's box.
    for (kwn::SLevelClass& c : a_rClasses)
    {
        if (c.m_uType == CManager2d::c_uIdent % 64 && c.m_uId == CManager2d::c_uClassID && !c.m_Level.empty())
        {
            // Replaces only the writer of the manager's first entry and keeps the object it
            // belongs to. Without a matching class holding an entry, nothing is replaced and the
            // manager's record does not name the two scenes.
            c.m_Level[0].m_Write = [&o](IKFile* f) {
                return SSceneRecord{f}.Ref(nullptr).Ref(nullptr).U32(0).Ref(nullptr).Ref(nullptr).Ref(&o.m_BackScene).Ref(&o.m_BoxScene).m_bOk;
            };
        }
    }
    kwn::SLevelClass locs(CLocManager::c_uClassType, CLocManager::c_uClassID, 0), scenes2d(13, CScene2d::c_uClassID),
        billboards(13, CBillboard2d::c_uClassID), texts(13, CText2d::c_uClassID);
    // Writes no bytes and reports success: the entry exists so that the text box can refer to the
    // object.
    locs.m_Level = {{&o.m_Loc, [](IKFile*) { return true; }}};
    uint8_t const u8Enabled = 1;
    scenes2d.m_Level = {{&o.m_BackScene, [&o, u8Enabled](IKFile* f) {
                             // First child, last child and their number, which must agree with the
                             // sibling links set in the loop below. The picture is left out of the
                             // 3, as its bloc adds it at run time.
                             return SSceneRecord{f}.Ref(&o.m_aBands[0]).Ref(&o.m_aBands[2]).U32(3).U8(u8Enabled).m_bOk;
                         }},
                        {&o.m_BoxScene, [&o, u8Enabled](IKFile* f) {
                             return SSceneRecord{f}.Ref(&o.m_Box).Ref(&o.m_Box).U32(1).U8(u8Enabled).m_bOk;
                         }}};
    // Links the bands into one list: band 0 has no previous, band 1 lies between 0 and 2, band 2
    // has no next. The node data is copied into each writer because it ends with the loop pass.
    for (unsigned u = 0; u < 3; ++u)
    {
        kgl::SNode2dData node;
        node.m_u8Flags = IKNode2d::c_u8Enabled;
        node.m_pOwner = &o.m_BackScene;
        node.m_pPrevious = u > 0 ? &o.m_aBands[u - 1] : nullptr;
        node.m_pNext = u < 2 ? &o.m_aBands[u + 1] : nullptr;
        node.m_fX = node.m_fY = 0.5f;
        CBillboard2d* const pBand = &o.m_aBands[u];
        billboards.m_Level.push_back(
            {pBand, [node, pBand](IKFile* f) { return kgl::WriteTestNode2d(f, node) && _qSceneSaveWithChunks(f, *pBand); }});
    }
    kgl::SNode2dData picture;
    // Enabled, but with no owner or siblings set: it is not yet a child of the back scene.
    picture.m_u8Flags = IKNode2d::c_u8Enabled;
    billboards.m_Level.push_back({&o.m_PictureBoard, [&o, picture](IKFile* f) {
                                      return kgl::WriteTestNode2d(f, picture) && _qSceneSaveWithChunks(f, o.m_PictureBoard);
                                  }});
    // The box low on the screen, above the lower band; shown by its sequence.
    kgl::SNode2dData box;
    // Unlike the bands and the picture, the box does not get the enabled flag here. It is the sole
    // child of its scene, which names it as both first and last.
    box.m_u8Kind = IKNode2d::c_u8KindTextBox;
    box.m_pOwner = &o.m_BoxScene;
    box.m_fX = 0.5f;
    box.m_fY = 0.8f;
    texts.m_Level = {{&o.m_Box, [&o, box](IKFile* f) { return kgl::WriteTestNode2d(f, box) && _qSceneSaveWithChunks(f, o.m_Box); }}};

    // Runs after the search for the 2D manager, because appending can move the vector's elements
    // and would break a loop over them. The classes are copied with their writers, so the locals
    // above may go.
    for (kwn::SLevelClass const& c : {cinematic, sekensor, scenes, doors, sekens, cameras, sekensBlocs, particles,
                                      pictures, stages, locs, scenes2d, billboards, texts})
    {
        a_rClasses.push_back(c);
    }
}
