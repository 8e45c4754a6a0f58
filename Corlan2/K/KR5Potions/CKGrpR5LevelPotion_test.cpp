// The level potion on a recording outlet: the effect sequence frame by frame
// at 1/60 s, a second drink, the hero's lock, the messages, when a potion may
// be drunk, the ratio, the record and the game manager's calls.
#include "Corlan2/K/KR5Potions/CKGrpR5LevelPotion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "Commun/K/Tools/KTools.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5Potions/CKR5PotionOutlet.h"
#include "Corlan2/K/KR5Enemy/SR5EnemyHitProperties.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/KTestAnimated.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KIL/CKVibrationData.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceFx/Effects/CKScreenFx.h"
#include "K/KServices/KServiceFx/Effects/IKFx.h"

namespace
{
// Time step of every simulated frame. Frame counts in the tests convert through it: 40 frames are
// about 0.67 s, 182 about 3.03 s, and a 6 s potion takes 360.
constexpr float c_fDt = 1.0f / 60.0f;

// The base group's record with no tree around it: life flags, sector, two
// life links, three group references, the child and the first hook.
bool WriteGroupBasics(IKFile* a_pFile)
{
    uint32_t const au32Head[2] = {0, 0};
    bool bOk = a_pFile->Write(au32Head, sizeof au32Head) == sizeof au32Head;
    // Seven null references follow the two head words: 2 life links + 3 group references + the
    // child + the first hook. Once a write falls short, bOk stays false and the remaining writes
    // are skipped.
    for (int i = 0; i < 7; ++i)
    {
        bOk = bOk && KWriteReference(a_pFile, nullptr);
    }
    return bOk;
}

// A reserved effect that runs until the test stops it.
class CRecordedFx : public IKFx
{
public:
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 1533; }
    void Show() override {}
    void Hide() override {}
    // Clearing the stopped bit is what makes the outlet's IsEffectRunning answer true; StopFx sets
    // it again. No time passes inside the effect, so it cannot end by itself.
    void StartFx() override { m_u8State &= uint8_t(~eStateStopped); }
    void RestartFx() override {}
    void StopFx() override { m_u8State |= eStateStopped; }
    void PauseFx() override {}
    void ResumeFx() override {}
    void UpdateFx(IKTime*) override {}
    IKFxData* GetFxData() const override { return nullptr; }
    void SetFxData(IKFxData*) override {}
};

// Logs every act with the potion time at which it happened; names the
// group's emitters and descriptions by role.
class CRecordingOutlet : public CKR5PotionOutlet
{
public:
    // One logged act. The time is the group's fPotionTime, which goes back to 0 at each drink, so
    // times compare only within one drink; tests that drink twice clear the log or compare
    // indexes.
    struct SEvent
    {
        std::string m_sWhat;
        float m_fTime;
    };
    explicit CRecordingOutlet(CKGrpR5LevelPotion& a_rGroup) : m_rGroup(a_rGroup) {}

    bool PlayerIsDead() override { return m_bDead; }
    bool CorlanUnderCombo() override { return m_bCombo; }
    CVector3 CorlanGround() override { return m_vGround; }
    // The head is 2 above the ground point, so the default ground (1, 0, 2) gives the arc its
    // start at (1, 2, 2).
    CVector3 CorlanHead() override { return {m_vGround.x, m_vGround.y + 2.0f, m_vGround.z}; }
    bool TakeCorlan(IKSerializable* a_pOwner, CAnimationDictionary*) override
    {
        Log(m_bRefuse ? "corlan refuses" : "corlan taken");
        // Held needs both a consenting hero and the group itself as owner, so a take made in
        // another object's name shows up as not held.
        m_bHeld = !m_bRefuse && a_pOwner == &m_rGroup;
        return !m_bRefuse;
    }
    bool CorlanAnimationEnds(float a_fDt) override
    {
        // The animation is simulated by summing frame times: with a length of 0.5 s and frames of
        // 1/60 s it ends after about 30 calls.
        m_fAnimation += a_fDt;
        return m_fAnimation >= m_fAnimationLength;
    }
    void ReleaseCorlan() override
    {
        Log("corlan released");
        m_bHeld = false;
    }
    void StartEffect(IKFxData* a_pData, IKSerializable*) override { Log(std::string("start ") + Name(a_pData)); }
    IKFx* TakeEffect(IKFxData* a_pData, IKSerializable*) override
    {
        // The group takes two kinds of effect, so anything that is not its ArcData counts as the
        // distortion.
        bool const bArc = a_pData == &m_rGroup.ArcData;
        if ((bArc && m_bNoArc) || (!bArc && m_bNoDistortion))
        {
            // A null return stands for having no effect free. The attempt is still logged, under
            // another name, so that counts of "take arc" hold successful takes only.
            Log(std::string("none free ") + Name(a_pData));
            return nullptr;
        }
        // Arcs rotate through eight objects, so an arc taken on a second drink is a different
        // object from the one the first drink held. The distortion is a single object.
        CRecordedFx& rFx = bArc ? m_aArcs[m_uArcs++ % 8] : m_Distortion;
        rFx.StartFx();
        Log(std::string("take ") + Name(a_pData));
        return &rFx;
    }
    bool IsEffectRunning(IKFx* a_pFx) override { return !(a_pFx->m_u8State & IKFx::eStateStopped); }
    // The end points are stored rather than logged, so arc updates do not disturb the exact event
    // lists that tests compare.
    void SetArc(IKFx*, CVector3 const& a_vStart, CVector3 const& a_vEnd, IKSerializable*) override
    {
        m_vArcStart = a_vStart;
        m_vArcEnd = a_vEnd;
    }
    void MoveArcStart(IKFx*, CVector3 const& a_vStart, IKSerializable*) override { m_vArcStart = a_vStart; }
    void CentreDistortionOnCorlan(IKFx*, IKSerializable*) override { Log("distortion on corlan"); }
    // Unlocking leaves the effect running and is only logged, whereas ReleaseEffect also stops it;
    // the two names keep the ways of giving up an effect apart.
    void UnLockEffect(IKFx* a_pFx, IKSerializable*) override { Log(std::string("unlock ") + Name(a_pFx)); }
    void ReleaseEffect(IKFx* a_pFx, IKSerializable*) override
    {
        a_pFx->StopFx();
        Log(std::string("release ") + Name(a_pFx));
    }
    void StartGlow(CKHDRFxData*, IKSerializable*) override { Log("glow"); }
    void RemoveGlow(CKHDRFxData*, IKSerializable*) override { Log("glow removed"); }
    void SwitchEmitter(CParticlesNodeFx* a_pEmitter, bool a_bOn) override
    {
        // The halo is switched on every running frame: only its changes count.
        bool& rOn = m_aOn[Index(a_pEmitter)];
        // For the halo only a change of state is logged; for the other emitters every call is. A
        // second "sparks off" in a row therefore appears in the log, a second "halo on" does not.
        if (rOn != a_bOn || a_pEmitter != m_rGroup.pHaloParticles)
        {
            Log(std::string(Name(a_pEmitter)) + (a_bOn ? " on" : " off"));
        }
        rOn = a_bOn;
    }
    void PlaceEmitter(CParticlesNodeFx* a_pEmitter, CVector3 const& a_vPosition) override
    {
        // Places are kept by the index that Index gives: 2 is the ring, 3 and 4 are the pillars.
        m_aPlaces[Index(a_pEmitter)] = a_vPosition;
    }
    // Killing particles marks the emitter off without an event, so the next "on" for the halo
    // counts as a change and is logged.
    void KillParticles(CParticlesNodeFx* a_pEmitter) override { m_aOn[Index(a_pEmitter)] = false; }
    bool UpperFrustumPlane(CVector3& a_rvNormal, float& a_rfDistance) override
    {
        // The plane y = 20 seen from below: 0.y - 20 ... n = (0, 1, 0), c = -20.
        a_rvNormal = {0.0f, 1.0f, 0.0f};
        // With this plane the signed distance of a point is y - 20, so the head at y = 2 lies 18
        // below it.
        a_rfDistance = -20.0f;
        return true;
    }
    void Quake(CKCameraQuakeDatas const*) override { Log("quake"); }
    // Each placing appends its radius, so the growth of the sphere can be checked as a sequence.
    void PlaceShockVolume(IKBoundingVolume*, CVector3 const&, float a_fRadius) override { m_afRadii.push_back(a_fRadius); }
    void WakeShockVolume(IKBoundingVolume*, bool a_bAwake) override
    {
        // Waking an awake volume or putting a sleeping one to sleep is not logged; the events mark
        // the transitions.
        if (a_bAwake != m_bShockAwake)
        {
            Log(a_bAwake ? "shock awake" : "shock asleep");
        }
        m_bShockAwake = a_bAwake;
    }
    void Vibration(CKVibrationData*, bool a_bStart) override
    {
        if (a_bStart)
        {
            Log("vibration");
        }
    }
    void ReInitCombos() override { Log("combos reset"); }
    void PlaySound(CKSoundDictionaryID*, unsigned a_uIndex, bool a_bLoop, bool a_bRestart) override
    {
        // A request leaves a playing sound alone, as the live outlet does.
        if (!a_bRestart && m_aPlaying[a_uIndex])
        {
            // Returning before the log is what gives the sound counts their meaning: repeated
            // requests for a sound that is still playing add no event.
            return;
        }
        m_aPlaying[a_uIndex] = true;
        Log("sound " + std::to_string(a_uIndex) + (a_bLoop ? " looped" : ""));
    }
    // Stopping clears the flag silently. After it, a request without restart is logged again as a
    // new start.
    void StopSound(CKSoundDictionaryID*, unsigned a_uIndex) override { m_aPlaying[a_uIndex] = false; }
    void ChangePreset(uint8_t a_u8Preset, float a_fTime, IKSerializable const*) override
    {
        Log("preset " + std::to_string(a_u8Preset) + " in " + Short(a_fTime));
    }
    void StopPreset(uint8_t a_u8Preset, float a_fTime, IKSerializable const*) override
    {
        Log("preset " + std::to_string(a_u8Preset) + " out " + Short(a_fTime));
    }
    // The trigger is the observable sign that the potion ended, whether by time or by message;
    // tests count it for that.
    void ActivateTrigger(CTriggerStarter const&) override { Log("end trigger"); }

    // Potion time of the first event so named; -1 when there was none.
    float FirstAt(std::string const& a_sWhat) const
    {
        for (SEvent const& e : m_Events)
        {
            if (e.m_sWhat == a_sWhat)
            {
                return e.m_fTime;
            }
        }
        // Potion times are never below 0 here, so -1 cannot be taken for an event's time, and it
        // fails the lower bounds the tests set.
        return -1.0f;
    }
    // The first so named at or after a_fFrom; -1 when there was none.
    float FirstAfter(std::string const& a_sWhat, float a_fFrom) const
    {
        for (SEvent const& e : m_Events)
        {
            if (e.m_sWhat == a_sWhat && e.m_fTime >= a_fFrom)
            {
                return e.m_fTime;
            }
        }
        return -1.0f;
    }
    // Place of the first event so named; the count of events when none.
    size_t FirstIndex(std::string const& a_sWhat) const
    {
        // A missing event yields the size of the log, past every real index. In a check that A
        // comes before B, a missing A therefore fails; a missing B has to be caught by a count.
        return size_t(std::find_if(m_Events.begin(), m_Events.end(),
                                   [&](SEvent const& e) { return e.m_sWhat == a_sWhat; }) -
                      m_Events.begin());
    }
    size_t Count(std::string const& a_sWhat) const
    {
        return size_t(std::count_if(m_Events.begin(), m_Events.end(),
                                    [&](SEvent const& e) { return e.m_sWhat == a_sWhat; }));
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> v;
        for (SEvent const& e : m_Events)
        {
            v.push_back(e.m_sWhat);
        }
        return v;
    }

    // The group's pointers and descriptions are looked up at each call, so the fixture can assign
    // the emitters after this outlet is built.
    CKGrpR5LevelPotion& m_rGroup;
    std::vector<SEvent> m_Events;
    bool m_bDead = false, m_bCombo = false, m_bRefuse = false, m_bNoArc = false, m_bNoDistortion = false;
    bool m_bHeld = false, m_bShockAwake = false;
    // Half a second is long enough for Corlan to be still held at frame 40, which the second-drink
    // test relies on.
    float m_fAnimation = 0.0f, m_fAnimationLength = 0.5f;
    CVector3 m_vGround{1.0f, 0.0f, 2.0f};
    CVector3 m_vArcStart, m_vArcEnd;
    CRecordedFx m_aArcs[8];
    unsigned m_uArcs = 0;
    CRecordedFx m_Distortion;
    // Six slots: the five emitters of the group and a last one shared by any emitter it does not
    // know. m_aPlaces is laid out the same way.
    bool m_aOn[6] = {};
    CVector3 m_aPlaces[6];
    bool m_aPlaying[CKGrpR5LevelPotion::c_uSoundCount] = {};
    std::vector<float> m_afRadii;

private:
    void Log(std::string const& a_sWhat) { m_Events.push_back({a_sWhat, m_rGroup.fPotionTime}); }
    static std::string Short(float a_f)
    {
        char sz[32];
        // The %g form drops trailing zeros and rounds to six digits, so 1.05f reads "1.05" and
        // 0.0f reads "0", as the expected event names spell them.
        std::snprintf(sz, sizeof sz, "%g", double(a_f));
        return sz;
    }
    unsigned Index(CParticlesNodeFx const* a_pEmitter) const
    {
        CParticlesNodeFx const* const ap[6] = {m_rGroup.pHaloParticles,       m_rGroup.pSparkParticles,
                                               m_rGroup.pRingParticles,       m_rGroup.apPillarParticles[0],
                                               m_rGroup.apPillarParticles[1], nullptr};
        // Only the first five entries are searched. A miss returns ap + 5, hence index 5, the
        // unknown slot, and the null in the sixth entry is never compared.
        return unsigned(std::find(ap, ap + 5, a_pEmitter) - ap);
    }
    char const* Name(CParticlesNodeFx const* a_pEmitter) const
    {
        // The order must match the pointer table in Index, since the index found there selects the
        // name here.
        static char const* const s_aNames[6] = {"halo", "sparks", "ring", "pillar 0", "pillar 1", "?"};
        return s_aNames[Index(a_pEmitter)];
    }
    char const* Name(IKFxData const* a_pData) const
    {
        // The descriptions are embedded in the group, so their addresses identify them without
        // looking at their contents.
        return a_pData == &m_rGroup.StartFlash  ? "start flash"
               : a_pData == &m_rGroup.RingFlash ? "ring flash"
               : a_pData == &m_rGroup.ArcData   ? "arc"
               : a_pData == &m_rGroup.Distortion ? "distortion"
                                                 : "?";
    }
    char const* Name(IKFx const* a_pFx) const { return a_pFx == &m_Distortion ? "distortion" : "arc"; }
};

// A group with small effect data: a 6 s potion warned 1 s before its end,
// reusable 3 s after, the halo at amplitude 1 over base 0 (phase 1 ends once
// 1 - e^(-10t) > 0.98, t > ln 50 / 10), held 0.31 s, rings of 0.5 and 0.25 s,
// the shock 0.2 s after the first ring's end growing 6 per second up to 1.
class CPotionTest : public ::testing::Test
{
protected:
    CPotionTest() : m_Outlet(m_Group)
    {
        // The recording outlet goes in before Start, so that nothing the group does in the test
        // reaches the real services.
        m_Group.m_pOutlet = &m_Outlet;
        m_Group.fReuseDelay = 3.0f;
        m_Group.fWarningTime = 1.0f;
        m_Group.fDuration = 6.0f;
        // This order is not the outlet's: the sparks are emitter 0 here but index 1 in
        // CRecordingOutlet::Index, and the halo is the other way round. Use the outlet's indexes
        // for m_aOn and m_aPlaces.
        m_Group.pSparkParticles = &m_aEmitters[0];
        m_Group.pHaloParticles = &m_aEmitters[1];
        m_Group.pRingParticles = &m_aEmitters[2];
        m_Group.apPillarParticles[0] = &m_aEmitters[3];
        m_Group.apPillarParticles[1] = &m_aEmitters[4];
        m_Group.afPillarHeights[0] = 1.5f;
        m_Group.afPillarHeights[1] = 3.0f;
        m_Group.fArcTime = 0.1f;
        m_Group.fSparkPeriod = 0.25f;
        m_Group.fShockMaxRadius = 1.0f;
        m_Group.fShockGrowth = 6.0f;
        // The hold keeps halo phase 2 running from about 0.4 s to about 0.7 s of potion time;
        // tests that stop at frame 30 or 40 depend on that window.
        m_Group.fHaloHoldTime = 0.31f;
        m_Group.fHaloDecayRate = 10.0f;
        m_Group.fHaloAmplitude = 1.0f;
        m_Group.fHaloBase = 0.0f;
        m_Group.afRingDelays[0] = 0.5f;
        m_Group.afRingDelays[1] = 0.25f;
        m_Group.pShockVolume = &m_Shock;
        m_Group.fShockDelay = 0.2f;
        m_Group.fCrackleMaxInterval = 0.5f;
        m_Group.fKnockBack1 = 4.5f;
        m_Group.fKnockBack2 = 7.25f;
        m_Group.ui8WeatherPreset = 2;
        m_Group.Start();
        // Whatever Start did to the outlet is dropped, so each test's log begins with its own
        // first act.
        m_Outlet.m_Events.clear();
        // A fixed seed makes everything drawn from std::rand repeat from run to run.
        std::srand(171);
    }
    ~CPotionTest() override
    {
        // The outlet is declared after the group and so is destroyed first. Without this line the
        // group would reach its own destructor with a pointer to a dead outlet.
        m_Group.m_pOutlet = CKR5PotionOutlet::Services();
        m_Group.Destroy();
    }
    void Frames(unsigned a_uCount)
    {
        kgl::CTestAnimClock clock(c_fDt);
        for (unsigned i = 0; i < a_uCount; ++i)
        {
            m_Group.Update(&clock);
        }
    }
    // Runs to the potion's end; the frames it took.
    unsigned RunToEnd()
    {
        unsigned u = 0;
        // The cap turns a potion that never ends into a wrong frame count instead of a hang; 10000
        // frames are about 167 s, far beyond the 6 s potion.
        for (; m_Group.bActive && u < 10000; ++u)
        {
            Frames(1);
        }
        return u;
    }

    // Must stay ahead of m_Outlet, whose constructor binds a reference to it.
    CKGrpR5LevelPotion m_Group;
    CRecordingOutlet m_Outlet;
    CParticlesNodeFx m_aEmitters[5];
    CKBoundingSphere m_Shock;
};

TEST_F(CPotionTest, TheSequenceRunsInOrderAtItsTimes)
{
    ASSERT_TRUE(m_Group.IsAPotionActivable()) << "drinkable as soon as the level starts";
    ASSERT_TRUE(m_Group.ExtActivatePotion());
    // Drinking: flash, glow, arc, sound 0, halo phase 1, the sparks phase
    // until the first ring, the distortion, the sky 1.05 s in, the combos.
    EXPECT_EQ(m_Outlet.Names(),
              (std::vector<std::string>{"start start flash", "glow", "take arc", "sound 0", "halo on", "sound 3",
                                        "halo off", "sparks off", "take distortion", "distortion on corlan", "preset 2 in 1.05",
                                        "combos reset"}));
    // The mask leaves out eFxBit8 and compares the eight named flags: running 1 + arc 2 + halo
    // phase 1 4 + sparks 64 = 71.
    EXPECT_EQ(m_Group.ui32FxFlags & 0xFFu, CKGrpR5LevelPotion::eFxRunning | CKGrpR5LevelPotion::eFxArc |
                                              CKGrpR5LevelPotion::eFxHaloPhase1 | CKGrpR5LevelPotion::eFxSparks);
    // The arc goes from the head (1, 2, 2) up along (0.5w, 1, 0.5u) past the
    // camera's upper plane y = 20 by one step of that direction: y = 20 + 1.
    EXPECT_FLOAT_EQ(m_Outlet.m_vArcStart.y, 2.0f);
    // The direction has a y of 1, so the 18 from the head to the plane take 18 steps, and one more
    // gives 2 + 18 + 1 = 21.
    EXPECT_FLOAT_EQ(m_Outlet.m_vArcEnd.y, 21.0f);
    // The sideways part is random, but at most 0.5 per step over 19 steps, so x may stray from the
    // head's 1 by no more than 9.5.
    EXPECT_LE(std::fabs(m_Outlet.m_vArcEnd.x - 1.0f), 0.5f * 19.0f + 1e-4f);

    unsigned const uFrames = RunToEnd();
    // Solving 1 - e^(-10t) = 0.98 gives t = ln 50 / 10, about 0.391 s. The first frame beyond it
    // is the 24th, at 0.4 s.
    float const fHaloEnd = std::log(50.0f) / 10.0f;
    struct SAt
    {
        char const* m_szWhat;
        float m_fFrom;  // the potion time it must not come before
    };
    // Each step at most one frame after the time its rule gives.
    float const fTaken = m_Outlet.FirstAt("corlan taken");
    // The first ring flash marks the start of ring 0. The potion's end flashes the same effect,
    // but much later, so the first event is the right one.
    float const fRing0 = m_Outlet.FirstAt("start ring flash");
    // The ring emitter comes on at a ring's end, so its first event marks both the end of ring 0
    // and the start of ring 1's 0.25 s.
    float const fRing1 = m_Outlet.FirstAt("ring on");
    // Later rows count from the observed time of the step before, not from the drink, so the frame
    // lost at each step does not add up along the chain.
    SAt const aAt[] = {
        {"corlan taken", fHaloEnd},
        {"pillar 0 on", fHaloEnd},
        {"start ring flash", fTaken + 0.31f},
        {"quake", fTaken + 0.31f},
        {"ring on", fRing0 + 0.5f},
        {"shock awake", fRing1 + 0.2f},
        {"vibration", fRing1 + 0.2f},
        {"sound 5", 6.0f - 1.0f},
        {"end trigger", 6.0f},
    };
    for (SAt const& a : aAt)
    {
        float const fAt = m_Outlet.FirstAt(a.m_szWhat);
        // This bound also catches a step that never happened, because its time is then -1.
        EXPECT_GE(fAt, a.m_fFrom - 1e-4f) << a.m_szWhat;
        // Two frames, about 0.033 s, are allowed: a timer can only be seen to run out on a frame,
        // and the following step may start on the next one.
        EXPECT_LE(fAt, a.m_fFrom + 2.0f * c_fDt) << a.m_szWhat;
    }
    // Order as a whole: arc and halo, Corlan and the pillars, ring 0, the
    // shock sphere after its delay, ring 1's sound, the sparks, the warning, the end.
    std::vector<std::string> const order = {"take arc",     "corlan taken", "pillar 0 on", "start ring flash",
                                            "ring on",      "sound 4",      "shock awake",
                                            "sound 5",      "end trigger"};
    float fLast = -1.0f;
    for (std::string const& s : order)
    {
        // Equal times pass, since several steps may fall in one frame. The running maximum means a
        // later step cannot precede any earlier one in the list.
        EXPECT_GE(m_Outlet.FirstAt(s), fLast) << s;
        fLast = std::max(fLast, m_Outlet.FirstAt(s));
    }
    // Sparks from the drink until the first ring, then again once the second
    // ring has run out: its last frame steps the ring index, the next one
    // enters the sparks phase, the one after fires the emitter.
    EXPECT_LT(m_Outlet.FirstAt("sparks on"), fRing0);
    // The search starts at the first ring because the sparks already ran between the drink and
    // that ring; the plain first event would be one of those.
    float const fSparks = m_Outlet.FirstAfter("sparks on", fRing0);
    // Ring 1 lasts 0.25 s and two more frames pass before the emitter fires, so the sparks are due
    // between about 0.283 and 0.317 s after fRing1.
    EXPECT_GE(fSparks, fRing1 + 0.25f + 2.0f * c_fDt - 1e-4f);
    EXPECT_LE(fSparks, fRing1 + 0.25f + 4.0f * c_fDt);
    EXPECT_EQ(m_Outlet.Count("sound 5"), 1u) << "the warning is not restarted while it plays";
    EXPECT_EQ(m_Outlet.Count("ring on"), 2u) << "each ring's end switches the ring emitter on";
    EXPECT_EQ(m_Outlet.Count("sound 4"), 2u) << "one ring sound at each ring's end";
    EXPECT_EQ(m_Outlet.Count("corlan released"), 1u) << "once his animation ended";
    EXPECT_GT(m_Outlet.FirstAt("corlan released"), fTaken);
    EXPECT_EQ(m_Outlet.Count("sound 2 looped"), 1u) << "the sphere at its full radius";
    // The shock sphere grows from 0.05 to the radius, and sleeps again.
    ASSERT_FALSE(m_Outlet.m_afRadii.empty());
    // The first placing uses c_fShockStartRadius, before any growth is applied.
    EXPECT_FLOAT_EQ(m_Outlet.m_afRadii.front(), 0.05f);
    // Growth comes in frame steps, 6 / 60 = 0.1 each, so the last radius may step past the maximum
    // of 1 instead of hitting it.
    EXPECT_GE(m_Outlet.m_afRadii.back(), 1.0f);
    EXPECT_TRUE(std::is_sorted(m_Outlet.m_afRadii.begin(), m_Outlet.m_afRadii.end()));
    EXPECT_FALSE(m_Outlet.m_bShockAwake);
    // The ring at ground + 0.8, the pillars at their heights.
    EXPECT_FLOAT_EQ(m_Outlet.m_aPlaces[2].y, 0.8f);
    EXPECT_FLOAT_EQ(m_Outlet.m_aPlaces[3].y, 1.5f);
    EXPECT_FLOAT_EQ(m_Outlet.m_aPlaces[4].y, 3.0f);
    // The end: flash, sky 0.5 s out, no potion, the ratio full.
    EXPECT_EQ(m_Outlet.Count("preset 2 out 0.5"), 1u);
    EXPECT_FALSE(m_Group.bActive);
    // The comparison is exact: the ratio is fPotionTime / fDuration, so the time left after the
    // end has to be exactly the duration and not the sum that overshot it.
    EXPECT_EQ(m_Group.ExtGetPotionRatioTime(), 1.0f);
    EXPECT_EQ(uFrames, unsigned(std::ceil(6.0f / c_fDt)) + 0u) << "the frame whose time passes 6 s ends it";
    EXPECT_FALSE(m_Group.IsAPotionActivable()) << "the re-use delay has not passed";
    // 182 frames are 3.03 s, just over the re-use delay of 3 s; the two spare frames absorb
    // rounding in the summed time.
    Frames(182);  // 3 s and a little
    EXPECT_TRUE(m_Group.IsAPotionActivable()) << m_Group.fSincePotion;
}

TEST_F(CPotionTest, ASecondDrinkRestartsAtZeroWithAFreshSequence)
{
    ASSERT_TRUE(m_Group.ExtActivatePotion());
    // 40 frames are 0.667 s: after the take at about 0.4 s, before the first ring at about 0.71 s,
    // and before the 0.5 s animation can have ended.
    Frames(40);  // past Corlan's take, in halo phase 2
    ASSERT_TRUE(m_Outlet.m_bHeld);
    m_Outlet.m_Events.clear();
    ASSERT_TRUE(m_Group.ExtActivatePotion());
    EXPECT_EQ(m_Group.fPotionTime, 0.0f);
    EXPECT_FALSE(m_Outlet.m_bHeld);
    std::vector<std::string> const names = m_Outlet.Names();
    // The first four events show that the old drink is cleaned up before the new one starts
    // anything.
    std::vector<std::string> const head(names.begin(), names.begin() + 4);
    // The sky leaves in 0 s here, not in the usual 0.5 s, because the new drink brings the preset
    // in again at once.
    EXPECT_EQ(head, (std::vector<std::string>{"glow removed", "release distortion", "corlan released",
                                              "preset 2 out 0"}));
    EXPECT_EQ(m_Outlet.Count("release arc"), 1u) << "the first drink's arc is handed back, not lost";
    // Releasing must come first: the group has one pArcFx, and taking the new arc would overwrite
    // the only pointer to the old one.
    EXPECT_LT(m_Outlet.FirstIndex("release arc"), m_Outlet.FirstIndex("take arc"));
    EXPECT_EQ(m_Outlet.Count("take arc"), 1u);
    EXPECT_EQ(m_Outlet.Count("take distortion"), 1u);
    EXPECT_EQ(m_Group.ui32FxFlags & CKGrpR5LevelPotion::eFxHaloPhase2, 0u) << "the halo starts over";
    unsigned const uFrames = RunToEnd();
    EXPECT_EQ(uFrames, unsigned(std::ceil(6.0f / c_fDt))) << "a whole potion from the second drink";
}

TEST_F(CPotionTest, TheLockPausesTheTimeAndEndsTheEffectsTheUnlockResumesTheTimeOnly)
{
    ASSERT_TRUE(m_Group.ExtActivatePotion());
    // 30 frames are 0.5 s, before the first ring is due at about 0.71 s. Any ring flash seen after
    // the lock therefore comes from the ending of the effects.
    Frames(30);
    float const fBefore = m_Group.fPotionTime;
    m_Outlet.m_Events.clear();
    // The call itself only sets a flag; the effects are ended by the updates that follow. Running
    // 20 frames shows that this happens once and not on each of them.
    m_Group.PausePotion();
    Frames(20);
    EXPECT_EQ(m_Group.fPotionTime, fBefore);
    EXPECT_TRUE(m_Group.bActive);
    EXPECT_EQ(m_Outlet.Count("start ring flash"), 1u) << "the effects end once";
    EXPECT_EQ(m_Outlet.Count("release distortion"), 1u);
    EXPECT_EQ(m_Outlet.Count("preset 2 out 0.5"), 1u);
    EXPECT_FALSE(m_Outlet.m_bHeld) << "Corlan is let go";
    m_Outlet.m_Events.clear();
    m_Group.ResumePotion();
    Frames(10);
    // The time is a sum of float steps, hence the tolerance; the 20 locked frames must add nothing
    // to it.
    EXPECT_NEAR(m_Group.fPotionTime, fBefore + 10 * c_fDt, 1e-4f);
    for (char const* szNever : {"start start flash", "glow", "take arc", "take distortion", "preset 2 in 1.05"})
    {
        EXPECT_EQ(m_Outlet.Count(szNever), 0u) << szNever << ": the unlock brings no effect back";
    }
}

TEST_F(CPotionTest, MessagesEndThePotionAndAnswerTheHitRecord)
{
    struct SCase
    {
        unsigned short m_u16Message;
        bool m_bActive;
        unsigned m_uAnswer;
        bool m_bEnds;
    };
    // 0x0940 fires the end trigger even with no potion running, while 0x2601 does so only for an
    // active one. The last two rows are messages the group does not handle: they answer 1 and
    // leave the potion alone.
    SCase const aCases[] = {
        {0x0940, true, 0, true},  {0x0940, false, 0, true}, {0x2601, true, 0, true},
        {0x2601, false, 0, false}, {0x0900, true, 1, false}, {0x1303, true, 1, false},
    };
    for (SCase const& c : aCases)
    {
        if (c.m_bActive)
        {
            m_Group.ExtActivatePotion();
        }
        m_Outlet.m_Events.clear();
        EXPECT_EQ(m_Group.MessageProc(c.m_u16Message, nullptr), c.m_uAnswer) << std::hex << c.m_u16Message;
        EXPECT_EQ(m_Outlet.Count("end trigger"), c.m_bEnds ? 1u : 0u) << std::hex << c.m_u16Message;
        EXPECT_EQ(m_Group.bActive, c.m_bActive && !c.m_bEnds) << std::hex << c.m_u16Message;
        // The unhandled messages leave their potion running, so it is stopped here for the next
        // row to start without one.
        m_Group.ExtStopActivePotion();
    }
    SR5EnemyHitProperties hit;
    // A damage other than 0 beforehand proves that the message overwrites it with 0.
    hit.m_u8Damage = 9;
    EXPECT_EQ(m_Group.MessageProc(0x1304, &hit), 0u);
    EXPECT_EQ(hit.m_u8BreaksShields, 1);
    EXPECT_EQ(hit.m_u8PiercesShields, 1);
    EXPECT_EQ(hit.m_u8Damage, 0);
    EXPECT_EQ(hit.m_fKnockBack1, 4.5f);
    EXPECT_EQ(hit.m_fKnockBack2, 7.25f);
    EXPECT_EQ(m_Group.MessageProc(0x1304, nullptr), 1u) << "no record to fill";
}

TEST_F(CPotionTest, APotionIsOfferedOnlyWhenNoneRunsTheDelayPassedNoComboAndThePlayerLives)
{
    struct SCase
    {
        char const* m_szWhat;
        bool m_bActive, m_bCombo, m_bDead;
        float m_fSince;
        // The two answers differ on purpose: IsAPotionActivable tells whether to offer a potion,
        // while ExtActivatePotion refuses only a dead player and otherwise restarts or starts one
        // even inside the delay or a combo.
        bool m_bActivable, m_bDrinks;
    };
    // The delay is 3 s and counts as passed at exactly 3.0; 2.9 is still too early.
    SCase const aCases[] = {
        {"ready", false, false, false, 3.0f, true, true},
        {"delay not passed", false, false, false, 2.9f, false, true},
        {"one runs", true, false, false, 3.0f, false, true},
        {"under a combo", false, true, false, 3.0f, false, true},
        {"dead", false, false, true, 3.0f, false, false},
    };
    for (SCase const& c : aCases)
    {
        m_Group.ExtStopActivePotion();
        if (c.m_bActive)
        {
            m_Group.ExtActivatePotion();
        }
        // Set after the optional drink, so the value checked is the row's own whatever the drink
        // did to the counter.
        m_Group.fSincePotion = c.m_fSince;
        m_Outlet.m_bCombo = c.m_bCombo;
        m_Outlet.m_bDead = c.m_bDead;
        EXPECT_EQ(m_Group.IsAPotionActivable(), c.m_bActivable) << c.m_szWhat;
        m_Outlet.m_Events.clear();
        EXPECT_EQ(m_Group.ExtActivatePotion(), c.m_bDrinks) << c.m_szWhat;
        EXPECT_EQ(m_Outlet.m_Events.empty(), !c.m_bDrinks) << c.m_szWhat << ": a refused drink does nothing";
        // The next row may drink before it sets its own flags, and a player left dead would make
        // that drink fail.
        m_Outlet.m_bDead = false;
    }
}

TEST_F(CPotionTest, RatioOfTheGauge)
{
    struct SCase
    {
        float m_fDuration, m_fTime, m_fRatio;
    };
    // A duration of 0 answers 1, a full gauge, and avoids dividing by zero. The other rows give 0,
    // 1.5 / 6 = 0.25 and 1, all exact in binary, so equality is safe to ask for.
    for (SCase const& c : {SCase{0.0f, 0.0f, 1.0f}, SCase{6.0f, 0.0f, 0.0f}, SCase{6.0f, 1.5f, 0.25f},
                           SCase{6.0f, 6.0f, 1.0f}})
    {
        m_Group.fDuration = c.m_fDuration;
        m_Group.fPotionTime = c.m_fTime;
        EXPECT_EQ(m_Group.ExtGetPotionRatioTime(), c.m_fRatio) << c.m_fDuration << " " << c.m_fTime;
    }
    m_Group.fDuration = 0.0f;
    ASSERT_TRUE(m_Group.ExtActivatePotion());
    Frames(1);
    EXPECT_FALSE(m_Group.bActive) << "a potion of no duration ends at its first frame";
    EXPECT_EQ(m_Group.ExtGetPotionRatioTime(), 1.0f);
    // Every ordered comparison with NaN is false, so a test of the form "time >= duration" would
    // never end this potion. The end condition must be one that also holds when "time < duration"
    // fails.
    m_Group.fDuration = std::nanf("");
    ASSERT_TRUE(m_Group.ExtActivatePotion());
    Frames(1);
    EXPECT_FALSE(m_Group.bActive) << "a duration that is no number ends too, rather than never";
}

TEST_F(CPotionTest, MissingEffectsAndARefusingCorlanLeaveTheSequenceGoing)
{
    m_Outlet.m_bNoArc = true;
    m_Outlet.m_bNoDistortion = true;
    m_Outlet.m_bRefuse = true;
    ASSERT_TRUE(m_Group.ExtActivatePotion());
    // The arc flag stays clear when no effect was handed out, so later frames have no arc to move
    // or release.
    EXPECT_EQ(m_Group.ui32FxFlags & CKGrpR5LevelPotion::eFxArc, 0u);
    RunToEnd();
    // One refusal in a whole potion: the group does not ask again on the following frames.
    EXPECT_EQ(m_Outlet.Count("corlan refuses"), 1u);
    // Since the take failed, the group owns nothing and must not release a hero that something
    // else may be holding.
    EXPECT_EQ(m_Outlet.Count("corlan released"), 0u);
    for (char const* szStep : {"start ring flash", "ring on", "shock awake", "sparks on", "end trigger"})
    {
        EXPECT_EQ(m_Outlet.Count(szStep) > 0, true) << szStep;
    }
}

TEST_F(CPotionTest, TheTribalExplosionRestartsTheRingsOnlyOnceTheyAreOver)
{
    ASSERT_TRUE(m_Group.ExtActivatePotion());
    m_Group.ExtLaunchTribalExplosion();
    EXPECT_EQ(m_Outlet.Count("start ring flash"), 0u) << "the rings have not run yet";
    // The rings are over at about 0.4 + 0.31 + 0.5 + 0.25 = 1.46 s, so 2.5 s leaves ample margin
    // even if the conversion drops a frame.
    Frames(unsigned(2.5f / c_fDt));
    // The index has two rings to go through, 0 and 1; a value above 1 says both are finished,
    // which is the condition for the explosion.
    ASSERT_GT(m_Group.ui8Ring, 1);
    m_Outlet.m_Events.clear();
    m_Group.ExtLaunchTribalExplosion();
    EXPECT_EQ(m_Outlet.Names(), (std::vector<std::string>{"start ring flash"}));
    EXPECT_EQ(m_Group.ui8Ring, 0);
    // Ring 0 starts within the call, and its timer holds the full first delay because no frame has
    // counted it down yet.
    EXPECT_EQ(m_Group.fRingTimer, 0.5f);
}

TEST_F(CPotionTest, TheGamePauseHoldsEverything)
{
    ASSERT_TRUE(m_Group.ExtActivatePotion());
    m_Group.SetGamePaused(true);
    m_Outlet.m_Events.clear();
    // Unlike the lock through PausePotion, the game pause must not even end the effects: half a
    // second of frames leaves the log empty.
    Frames(30);
    EXPECT_EQ(m_Group.fPotionTime, 0.0f);
    EXPECT_TRUE(m_Outlet.m_Events.empty());
    m_Group.SetGamePaused(false);
    Frames(1);
    EXPECT_FLOAT_EQ(m_Group.fPotionTime, c_fDt);
}

TEST_F(CPotionTest, TheAccessorAnswersTheActiveFlag)
{
    SKAccessor accessor = KAskAccessor(&m_Group, CKGrpR5LevelPotion::c_u32AccessorIsActive);
    ASSERT_TRUE(accessor.IsValid());
    // The accessor is obtained once and read twice, so it has to give the current flag and not the
    // one at the time it was asked for.
    EXPECT_FALSE(accessor.Read(0).m_au8[0]);
    m_Group.ExtActivatePotion();
    EXPECT_TRUE(accessor.Read(0).m_au8[0]);
    EXPECT_FALSE(KAskAccessor(&m_Group, 1).IsValid());
}

TEST_F(CPotionTest, TheGameManagerDrinksAndReadsThePotionThroughItsGroup)
{
    CKR5GameManager manager;
    EXPECT_FALSE(manager.ExtPlayerTakePotion()) << "no potion group";
    EXPECT_FALSE(manager.IsPotionPowerOn());
    // A second manager serves as a reference of the wrong class, to show that the kind is checked
    // before the group is used as a potion.
    CKR5GameManager plain;
    manager.m_pLevelPotionGroup = &plain;
    EXPECT_FALSE(manager.ExtPlayerTakePotion()) << "a reference of another class";
    manager.m_pLevelPotionGroup = &m_Group;
    EXPECT_TRUE(manager.ExtPlayerTakePotion());
    EXPECT_TRUE(m_Group.bActive);
    EXPECT_TRUE(manager.IsPotionPowerOn());
    m_Group.ExtStopActivePotion();
    EXPECT_FALSE(manager.IsPotionPowerOn());
    m_Outlet.m_bDead = true;
    EXPECT_FALSE(manager.ExtPlayerTakePotion());
    EXPECT_FALSE(m_Group.bActive);
    // The manager is destroyed before the fixture's group; clearing the reference leaves it
    // nothing to reach on the way out.
    manager.m_pLevelPotionGroup = nullptr;
}

TEST(CKGrpR5LevelPotionTest, RegistrationRow)
{
    // The identifier combines the two numbers as 88 * 64 + 4 = 5636.
    EXPECT_EQ(CKGrpR5LevelPotion::c_uIdent, 5636u);
    IKBaseClass* pCreated = InternKCreateClassTI(4, 88);
    ASSERT_NE(pCreated, nullptr);
    // The last value is the class's own identifier; the others are answered by the base group's
    // IsKindOfClass, to which the override falls back.
    for (unsigned uKind : {4u, 12u, 382u, 766u, 1022u, 5636u})
    {
        EXPECT_TRUE(pCreated->IsKindOfClass(uKind)) << uKind;
    }
    auto* pGroup = static_cast<CKGrpR5LevelPotion*>(pCreated);
    EXPECT_EQ(pGroup->GetClassType(), 4u);
    EXPECT_EQ(pGroup->GetClassID(), 88u);
    EXPECT_EQ(pGroup->GetParentClassID(), 89);
    EXPECT_EQ(pGroup->GetGroupType(), 1);
    KDeleteClass(pCreated);
}

// A game manager whose player is dead or alive as the test says.
class CPlayerManager : public CKR5GameManager
{
public:
    // The services' outlet learns whether the player is dead from the game manager, so overriding
    // this one answer is enough to steer it.
    bool ExtPlayerIsDead() const override { return m_bDead; }
    bool m_bDead = false;
};

TEST(CKGrpR5LevelPotionTest, TheServicesOutletAsksTheGameManagerAndSkipsWhatIsMissing)
{
    CPlayerManager manager;
    // The yellow pages are global, so the previous manager is kept and put back at the end;
    // otherwise later tests would find a pointer to a dead local.
    IKGameManager* pSaved = g_pYellowPages->GetKGameManager();
    g_pYellowPages->SetKGameManager(&manager);
    CKGrpR5LevelPotion group;  // on the services' outlet: no hero, camera, pad or sky here
    group.fDuration = 0.5f;
    manager.m_pLevelPotionGroup = &group;
    EXPECT_EQ(CKGrpR5LevelPotion::GetLevelPotionGroup(), &group);
    group.Start();
    manager.m_bDead = true;
    EXPECT_FALSE(group.IsAPotionActivable());
    EXPECT_FALSE(group.ExtActivatePotion());
    EXPECT_FALSE(manager.ExtPlayerTakePotion());
    manager.m_bDead = false;
    EXPECT_TRUE(group.IsAPotionActivable());
    EXPECT_TRUE(manager.ExtPlayerTakePotion());
    kgl::CTestAnimClock clock(c_fDt);
    // 0.5 s are 30 frames; 40 leave room for rounding and still bound the loop if the potion does
    // not end.
    for (int i = 0; i < 40 && group.bActive; ++i)
    {
        group.Update(&clock);
    }
    EXPECT_FALSE(group.bActive) << "the sequence runs to its end with every service missing";
    manager.m_pLevelPotionGroup = nullptr;
    EXPECT_EQ(CKGrpR5LevelPotion::GetLevelPotionGroup(), nullptr);
    g_pYellowPages->SetKGameManager(pSaved);
    group.Destroy();
}

// Logs what the group registers for saving.
class CLoggingSaving : public CKTestSavingInterface
{
public:
    int RegisterSerializableObject(IKSerializable* a_pObject, IKSerializable*) override
    {
        m_Registered.push_back(a_pObject);
        return 1;
    }
    std::vector<IKSerializable*> m_Registered;
};

TEST(CKGrpR5LevelPotionTest, RegistrationNamesTheGroupOnce)
{
    CLoggingSaving saving;
    // The saving interface is global too and is restored below, before the local one goes out of
    // scope.
    IKSavingInterfaces* pSaved = g_pYellowPages->GetSavingInterface();
    g_pYellowPages->SetSavingInterface(&saving);
    CKGrpR5LevelPotion group;
    EXPECT_EQ(group.RecursiveRegistration(eSerializationLevel), 1);
    // Comparing the whole list requires exactly one entry, so neither a second registration of the
    // group nor one of another object passes.
    EXPECT_EQ(saving.m_Registered, std::vector<IKSerializable*>{&group});
    g_pYellowPages->SetSavingInterface(pSaved);
}

TEST(CKGrpR5LevelPotionTest, EachRecordFieldComesFromItsOwnPlace)
{
    // The group's own fields laid out by hand, one value a field (the
    // embedded descriptions through their own writers, each told apart), so
    // that two fields read in each other's place fail.
    CParticlesNodeFx aEmitters[5];
    CKBoundingSphere volume;
    CKSoundDictionaryID sounds;
    CAnimationDictionary anims;
    CKVibrationData vibration;
    CKHDRFxData glow;
    // This group only lends its embedded descriptions, whose own Save methods write them into the
    // hand-made record.
    CKGrpR5LevelPotion descriptions;
    descriptions.RingQuake.m_fAmplitudeScale = 2.5f;
    descriptions.RingFlash.m_fGrowthSpeed = 3.5f;
    descriptions.StartFlash.m_fGrowthSpeed = 4.5f;
    descriptions.ArcData.m_fLifetime = 5.5f;
    descriptions.Distortion.m_u8Variant = 7;
    CKTestMemFile file;
    ASSERT_TRUE(WriteGroupBasics(&file));
    // An ASSERT inside a lambda leaves the lambda and not the test, so after a failed write the
    // test goes on, marked as failed.
    auto const F = [&](float a_f) { ASSERT_TRUE(file.Write(&a_f, 4) == 4); };
    auto const R = [&](IKSerializable* a_p) { ASSERT_TRUE(KWriteReference(&file, a_p)); };
    // A count of 0 makes the end trigger's part of the record just these four bytes.
    uint32_t const u32NoTriggers = 0;
    // Float values rise by 1 in record order, starting with the re-use delay and the warning time,
    // so each value names its place.
    F(1.0f), F(2.0f);
    ASSERT_EQ(file.Write(&u32NoTriggers, 4), 4u);
    F(3.0f), R(&aEmitters[0]), R(&aEmitters[1]);
    ASSERT_TRUE(descriptions.RingQuake.Save(&file, eSerializationLevel) &&
                descriptions.RingFlash.Save(&file, eSerializationLevel) &&
                descriptions.StartFlash.Save(&file, eSerializationLevel) &&
                descriptions.ArcData.Save(&file, eSerializationLevel));
    // 4 to 13 run from the arc time to the second halo extra, ten floats with no reference between
    // them.
    F(4.0f), F(5.0f), F(6.0f), F(7.0f), F(8.0f), F(9.0f), F(10.0f), F(11.0f), F(12.0f), F(13.0f);
    // Both ring delays come together, then both pillar emitters, then both heights: the pillars
    // are not stored as emitter and height pairs.
    R(&aEmitters[2]), F(14.0f), F(15.0f), R(&aEmitters[3]), R(&aEmitters[4]), F(16.0f), F(17.0f);
    R(&volume), F(18.0f), R(&sounds), F(19.0f);
    // Four different bytes, so a read that is shifted or in the wrong byte order cannot give the
    // same value.
    uint32_t const u32Extra = 0xA1B2C3D4u;
    ASSERT_EQ(file.Write(&u32Extra, 4), 4u);
    F(20.0f), F(21.0f), R(&anims);
    ASSERT_TRUE(descriptions.Distortion.Save(&file, eSerializationLevel));
    // The preset takes a single byte, which leaves the two references after it unaligned in the
    // record.
    uint8_t const u8Preset = 22;
    ASSERT_EQ(file.Write(&u8Preset, 1), 1u);
    R(&vibration), R(&glow);

    CKTestMemFile in(file.m_Bytes);
    CKGrpR5LevelPotion read;
    ASSERT_EQ(read.Load(&in, eSerializationLevel), 1);
    // The whole record must be used up; matching fields alone would not reveal bytes left unread
    // at the end.
    EXPECT_EQ(in.m_uPosition, file.m_Bytes.size());
    // Listed in record order, so entry i must hold i + 1. A new float field has to be added here
    // at its place in the record and shifts the values after it.
    float const* const apfFloats[] = {
        &read.fReuseDelay,    &read.fWarningTime,      &read.fDuration,       &read.fArcTime,
        &read.fSparkPeriod,   &read.fShockMaxRadius,   &read.fShockGrowth,    &read.fHaloHoldTime,
        &read.fHaloDecayRate, &read.fHaloAmplitude,    &read.fHaloExtra1,     &read.fHaloBase,
        &read.fHaloExtra2,    &read.afRingDelays[0],   &read.afRingDelays[1], &read.afPillarHeights[0],
        &read.afPillarHeights[1], &read.fShockDelay,   &read.fCrackleMaxInterval, &read.fKnockBack1,
        &read.fKnockBack2,
    };
    for (size_t i = 0; i < std::size(apfFloats); ++i)
    {
        EXPECT_EQ(*apfFloats[i], float(i + 1)) << "float field " << i + 1;
    }
    EXPECT_EQ(read.EndTrigger.m_ui32Count, 0u);
    EXPECT_EQ(read.pSparkParticles, &aEmitters[0]);
    EXPECT_EQ(read.pHaloParticles, &aEmitters[1]);
    EXPECT_EQ(read.pRingParticles, &aEmitters[2]);
    EXPECT_EQ(read.apPillarParticles[0], &aEmitters[3]);
    EXPECT_EQ(read.apPillarParticles[1], &aEmitters[4]);
    EXPECT_EQ(read.pShockVolume, &volume);
    EXPECT_EQ(read.pSounds, &sounds);
    EXPECT_EQ(read.ui32Extra, 0xA1B2C3D4u);
    EXPECT_EQ(read.pCorlanAnims, &anims);
    EXPECT_EQ(read.ui8WeatherPreset, 22);
    EXPECT_EQ(read.pVibration, &vibration);
    EXPECT_EQ(read.pHdrData, &glow);
    EXPECT_EQ(read.RingQuake.m_fAmplitudeScale, 2.5f);
    EXPECT_EQ(read.RingFlash.m_fGrowthSpeed, 3.5f);
    EXPECT_EQ(read.StartFlash.m_fGrowthSpeed, 4.5f);
    EXPECT_EQ(read.ArcData.m_fLifetime, 5.5f);
    EXPECT_EQ(read.Distortion.m_u8Variant, 7);
    read.Destroy();
    descriptions.Destroy();
}

TEST(CKGrpR5LevelPotionTest, TheRecordRoundTripsAndEveryShortReadFails)
{
    CParticlesNodeFx spark;
    CKBoundingSphere volume;
    CKGrpR5LevelPotion written;
    written.fReuseDelay = 3.0f;
    written.fDuration = 6.0f;
    written.pSparkParticles = &spark;
    written.pShockVolume = &volume;
    // Only the second delay is set, so swapped array elements would show as 0 where 0.25 is
    // expected.
    written.afRingDelays[1] = 0.25f;
    written.fKnockBack2 = 7.25f;
    written.ui8WeatherPreset = 5;
    written.ArcData.m_fLifetime = 0.75f;
    written.ArcData.m_u8TextureBand = 2;
    written.ArcData.m_fFadeOutSpeed = 255.0f;
    CKTestMemFile file;
    // Load reads the base group's record first, so it is laid down by hand ahead of the fields
    // that Save writes.
    ASSERT_TRUE(WriteGroupBasics(&file));
    ASSERT_EQ(written.Save(&file, eSerializationLevel), 1);
    CKTestMemFile in(file.m_Bytes);
    CKGrpR5LevelPotion read;
    // Set beforehand so that the check below proves Load clears the flag.
    read.bActive = true;
    ASSERT_EQ(read.Load(&in, eSerializationLevel), 1);
    EXPECT_FALSE(read.bActive);
    EXPECT_EQ(read.fReuseDelay, 3.0f);
    EXPECT_EQ(read.fDuration, 6.0f);
    EXPECT_EQ(read.pSparkParticles, &spark);
    EXPECT_EQ(read.pShockVolume, &volume);
    EXPECT_EQ(read.afRingDelays[1], 0.25f);
    EXPECT_EQ(read.fKnockBack2, 7.25f);
    EXPECT_EQ(read.ui8WeatherPreset, 5);
    EXPECT_EQ(read.ArcData.m_fLifetime, 0.75f);
    EXPECT_EQ(read.ArcData.m_u8TextureBand, 2);
    EXPECT_EQ(read.ArcData.m_fFadeOutSpeed, 255.0f);
    // Every length from 0 to one byte short of the full record is tried, so a read whose result is
    // ignored anywhere, even at the last field, makes a cut load succeed and fails the test.
    for (size_t uCut = 0; uCut < file.m_Bytes.size(); ++uCut)
    {
        CKTestMemFile cut(std::vector<unsigned char>(file.m_Bytes.begin(), file.m_Bytes.begin() + long(uCut)));
        // A fresh group for each cut keeps fields of a longer read out of the next one, and
        // Destroy then has to cope with a group that is only partly loaded.
        CKGrpR5LevelPotion cutGroup;
        EXPECT_EQ(cutGroup.Load(&cut, eSerializationLevel), 0) << "cut at " << uCut;
        cutGroup.Destroy();
    }
    written.Destroy();
    read.Destroy();
}
}  // namespace
