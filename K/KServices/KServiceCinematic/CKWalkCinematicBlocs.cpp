/*
 * Two cinematic blocs that move an actor, either along a route handed out point by point by the
 * path-finding service or along a level path measured by distance. In both, StartElement puts the
 * actor into its starting state, UpdateElement advances one frame and EndElement closes the bloc
 * once the way is done or something it needs is missing. The first bloc holds a service slot
 * between frames, which has to be given back on end and on stop, and it can also wait and jump
 * straight to the beacon. The second runs a gait of standing, walking or running that sets speed
 * and animation and that messages may change. Both write the actor's local matrix directly and
 * then call FrameUpdateObjects, so that call has to follow the last matrix write.
 */
#include "K/KServices/KServiceCinematic/CKWalkCinematicBlocs.h"

#include <cmath>
#include <cstring>

#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KServices/KServiceCinematic/KCinematicBlocTools.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"

K_REGISTER_CLASS(CKPathFindingCinematicBloc, IKCinematicElement::c_uClassType, CKPathFindingCinematicBloc::c_uClassID,
                 1);
K_REGISTER_CLASS(CKFlaggedPathCinematicBloc, IKCinematicElement::c_uClassType, CKFlaggedPathCinematicBloc::c_uClassID,
                 1);

namespace
{
// Gives a plain bool so that field reads can be chained with && and stop at the first failure.
bool WalkRead(IKFile* a_pFile, void* a_p, unsigned a_uSize)
{
    return KFileReadExact(a_pFile, a_p, a_uSize);
}
// Counts a short write as a failure, so a chain of writes stops at the first field that did not
// fit.
bool WalkWrite(IKFile* a_pFile, void const* a_p, unsigned a_uSize)
{
    return a_pFile->Write(a_p, a_uSize) == a_uSize;
}
// Null while there are no yellow pages. The callers treat that as no route and do not fail on it.
CKSrvPathFinding* WalkPathFinding()
{
    return g_pYellowPages ? g_pYellowPages->GetServicePathFinding() : nullptr;
}
// Bits of the answer from GetNextPoint, kept in m_u32LastAnswer. The first says that a point was
// given, the second that this point ends the route.
constexpr uint32_t c_u32WalkPointGiven = 0x02;
constexpr uint32_t c_u32WalkLastPoint = 0x80;
const CVector3 c_vWalkUp(0.0f, 1.0f, 0.0f);
}  // namespace

// ---- Path finding ---------------------------------------------------------------------

int CKPathFindingCinematicBloc::RecursiveRegistration(ESerializationType a_eType)
{
    kbloc::RegisterBloc(this, a_eType);
    return BasicRecursiveRegistration(a_eType);
}

int CKPathFindingCinematicBloc::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    return BasicSaveCinematicElement(a_pFile, a_eType);
}

int CKPathFindingCinematicBloc::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // The base part comes first in the file. The fields below are read just for a level and just
    // when the base part loaded, in the order they are stored.
    int iResult = BasicLoadCinematicElement(a_pFile, a_eType);
    if (iResult == 1 && a_eType == eSerializationLevel)
    {
        bool const bOk = WalkRead(a_pFile, &m_fWalkSpeed, 4) && WalkRead(a_pFile, &m_fTurnSpeed, 4) &&
                         WalkRead(a_pFile, &m_fArrivalDistance, 4) && WalkRead(a_pFile, &m_fTeleportDelay, 4) &&
                         WalkRead(a_pFile, &m_u32WalkAnimation, 4) && WalkRead(a_pFile, &m_u8Options, 1) &&
                         WalkRead(a_pFile, m_au8Destination, 4);
        iResult = bOk ? 1 : 0;
    }
    // Runs after a failed read as well, so the running state is set whatever the result. It has to
    // come after the options are read, because it adds a bit to them.
    InitializeData();
    return iResult;
}

void CKPathFindingCinematicBloc::InitializeData()
{
    m_Contact = CGroundContactDatasInOut();
    m_vStart = m_vCurrent = m_vNextPoint = m_vPreviousPoint = m_vVelocity = CVector3();
    m_From = CPFPoint();
    m_To = CPFPoint();
    // Replaces the low ten bits by 9 and keeps the rest, so 0xFFFFFFFF would become 0xFFFFFC09.
    m_Character.m_u32Word = (m_Character.m_u32Word & ~0x3FFu) | 9u;
    m_Character.m_fSize = 0.1f;
    m_u8Slot = c_u8NoSlot;
    m_u8Options |= ePointAsked;
    m_RouteTurn = CSmoothedFloat32Angular();
    // -1 marks a teleport delay that has not begun. The first update in teleport mode puts the
    // game time here.
    m_fStartTime = -1.0f;
}

bool CKPathFindingCinematicBloc::Destination(CVector3& a_rvPos, float& a_rfHeading) const
{
    return kbloc::Beacon(m_au8Destination, a_rvPos, a_rfHeading);
}

// Headings are in radians while SetLocalOrientation takes degrees about the up axis. The quarter
// turn is added first, so a heading of 0 is passed on as 90 degrees.
void CKPathFindingCinematicBloc::FaceHeading(float a_fHeading) const
{
    if (CAnimatedNode* pNode = kbloc::ActorNode(m_pActor))
    {
        pNode->SetLocalOrientation(c_vWalkUp, (a_fHeading + kbloc::c_fPi / 2.0f) * kbloc::c_fDegreesPerRadian);
    }
}

// The node index that the service also returns is dropped. Without a service the answer is 0,
// which lacks the point-given bit, so UpdatePathFinding asks again on the next frame.
void CKPathFindingCinematicBloc::AskNextPoint()
{
    CKSrvPathFinding* pService = WalkPathFinding();
    int16_t i16Node = -1;
    m_u32LastAnswer = pService ? pService->GetNextPoint(int8_t(m_u8Slot), i16Node, m_vNextPoint) : 0;
}

bool CKPathFindingCinematicBloc::AskRoute()
{
    CKSrvPathFinding* pService = WalkPathFinding();
    if (!pService)
    {
        return false;
    }
    // StartElement writes just the positions of the two ends, so their graph nodes have to be
    // brought up to date before the request uses them.
    pService->UpdateGraphNodeIndex(m_From);
    pService->UpdateGraphNodeIndex(m_To);
    // The result is narrowed to a byte, which turns -1 into 255, the value of c_u8NoSlot tested
    // next.
    m_u8Slot = uint8_t(pService->AskForPath(m_From, m_To, m_Character));
    if (m_u8Slot == c_u8NoSlot)
    {
        return false;
    }
    m_u8Options |= eHasRoute;
    // Asks for the first point at once, so the next update can already walk if the service has one
    // ready.
    AskNextPoint();
    return true;
}

// May be called repeatedly: the slot is forgotten after the first call, so it is not freed twice.
// It is forgotten even when the service is gone.
void CKPathFindingCinematicBloc::FreeRoute()
{
    if (m_u8Slot != c_u8NoSlot)
    {
        if (CKSrvPathFinding* pService = WalkPathFinding())
        {
            pService->FreeSlot(int8_t(m_u8Slot));
        }
        m_u8Slot = c_u8NoSlot;
    }
}

void CKPathFindingCinematicBloc::StartElement()
{
    BasicStartElement();
    m_Contact = CGroundContactDatasInOut();
    CAnimatedNode* pNode = kbloc::ActorNode(m_pActor);
    CVector3 vDestination;
    float fHeading = 0.0f;
    // No actor node, or a destination that names no beacon: nothing to walk.
    if (!pNode || !Destination(vDestination, fHeading))
    {
        EndElement();
        return;
    }
    // A teleport needs no route, animation or turn. The waiting and the jump are left to
    // UpdateElement.
    if (m_u8Options & eTeleportMode)
    {
        return;
    }
    LwMatrix const& rMatrix = pNode->LocalMatrix();
    m_vStart = m_vCurrent = m_vNextPoint = CVector3(rMatrix.pos);
    m_To.m_vPosition = vDestination;
    m_u8Options |= ePointAsked;
    m_u8Slot = c_u8NoSlot;
    m_From.m_vPosition = m_vStart;
    m_RouteTurn.m_fSpeed = m_fTurnSpeed;
    // Current and target start equal to the actor's own heading, so the turn begins from where the
    // actor faces and does not jump.
    m_fStartHeading = m_RouteTurn.m_fCurrent = m_RouteTurn.m_fTarget = kbloc::HeadingOf(CVector3(rMatrix.at));
    kbloc::SetAnimation(pNode, kbloc::ActorAnimation(m_pActor, m_u32WalkAnimation), m_fBlendDuration);
    if (m_u8Options & eTurnToBeacon)
    {
        // The beacon's heading becomes a direction, with 0 along +z, and goes back through
        // HeadingOf. That puts it in the same form as the headings taken from the actor's matrix,
        // with which the final turn compares it.
        m_fFinalHeading = kbloc::HeadingOf(CVector3(std::sin(fHeading), 0.0f, std::cos(fHeading)));
        m_u8Options &= uint8_t(~eFinalTurnSet);
    }
    m_u8Options &= uint8_t(~eArrived);
    // Kept for the whole walk, because UpdatePathFinding puts this up row back after every turn.
    m_vStartUp = CVector3(rMatrix.up);
    if (!AskRoute())
    {
        // Without this, a bit left from an earlier run would make UpdateElement walk with no slot.
        // The retry count is set here and counted down one per update.
        m_u8Options &= uint8_t(~eHasRoute);
        m_u8RetriesLeft = c_u8Retries;
    }
}

void CKPathFindingCinematicBloc::UpdateElement(IKTime* a_pTime)
{
    if (!BasicUpdateElement())
    {
        return;
    }
    CAnimatedNode* pNode = kbloc::ActorNode(m_pActor);
    if (!pNode)
    {
        EndElement();
        return;
    }
    bool bTeleport = false;
    if (m_u8Options & eTeleportMode)
    {
        // Example: a first update at 12.0 with a delay of 1.5 waits until the game time reaches
        // 13.5. A delay of 0 jumps in the first update.
        float const fNow = kbloc::GameTime(a_pTime);
        if (m_fStartTime == -1.0f)
        {
            m_fStartTime = fNow;
        }
        // A delay that is no number counts as none.
        bTeleport = !(fNow < m_fStartTime + m_fTeleportDelay);
        if (!bTeleport)
        {
            return;
        }
    }
    else if (!(m_u8Options & eHasRoute))
    {
        // The count drops before it is tested. Starting from 10, updates one to nine ask for a
        // route again and the tenth reaches 0 and teleports, so an actor that gets no route still
        // ends at the beacon.
        if (m_u8RetriesLeft > 0)
        {
            --m_u8RetriesLeft;
        }
        if (m_u8RetriesLeft == 0)
        {
            bTeleport = true;
        }
        else
        {
            FreeRoute();
            // When a retry succeeds, control goes on to UpdatePathFinding in the same frame.
            if (!AskRoute())
            {
                m_u8Slot = c_u8NoSlot;
                return;
            }
        }
    }
    if (bTeleport)
    {
        // The shadow is fed from m_vCurrent, which the teleport has just written, so the jump has
        // to come first.
        TeleportCharacter();
        kbloc::FeedShadowFromContact(m_pActor, m_vCurrent, &m_Contact);
        EndElement();
        return;
    }
    // False means that EndElement has already run, so the animation and shadow of an ended bloc
    // are left alone. While the bloc waits for a point the result is true and the animation goes
    // on.
    if (!UpdatePathFinding(a_pTime))
    {
        return;
    }
    pNode->m_fTime += kbloc::Delta(a_pTime);
    kbloc::FeedShadowFromContact(m_pActor, m_vCurrent, &m_Contact);
}

// One frame of walking: make sure there is a point, turn towards it, step along the facing, settle
// on the ground, then decide whether to go on to the next point.
bool CKPathFindingCinematicBloc::UpdatePathFinding(IKTime* a_pTime)
{
    CAnimatedNode* pNode = kbloc::ActorNode(m_pActor);
    if (!pNode)
    {
        EndElement();
        return false;
    }
    float const fDelta = kbloc::Delta(a_pTime);
    // Once arrived, the actor no longer walks. The bloc ends here at once, or after the turn to
    // the beacon's heading if that option is set.
    if (m_u8Options & eArrived)
    {
        if (!(m_u8Options & eTurnToBeacon) || GoToFinalOrientation(a_pTime))
        {
            EndElement();
            return false;
        }
        return true;
    }
    float fHeading = 0.0f;
    m_From.m_vPosition = m_vStart;
    Destination(m_To.m_vPosition, fHeading);
    if (!(m_u32LastAnswer & c_u32WalkPointGiven) || m_u8Slot == c_u8NoSlot || !(m_u8Options & ePointAsked))
    {
        m_vPreviousPoint = m_vNextPoint;
        AskNextPoint();
        m_u8Options |= ePointAsked;
        // The service has no point yet. The actor stays where it is for this frame and asks again
        // in the next.
        if (!(m_u32LastAnswer & c_u32WalkPointGiven))
        {
            return true;
        }
    }
    // The point takes the actor's height, so distance and direction are measured on the flat and a
    // point above or below does not tilt the walk.
    m_vNextPoint.y = m_vCurrent.y;
    CVector3 vDirection(m_vNextPoint.x - m_vCurrent.x, 0.0f, m_vNextPoint.z - m_vCurrent.z);
    // Measured before the direction is normalised and before the step is taken. The arrival tests
    // at the end therefore use the distance from before this frame's move.
    float const fLength = kbloc::Length(vDirection);
    vDirection = kbloc::Normalised(vDirection);
    m_RouteTurn.m_fTarget = kbloc::HeadingOf(vDirection);
    m_RouteTurn.UpdateCurrentValue(fDelta);
    // The heading has to be applied before the at row is read below, since the step follows where
    // the actor faces and not the straight line to the point. With a slow turn the actor walks a
    // curve.
    FaceHeading(m_RouteTurn.m_fCurrent);
    LwMatrix& rMatrix = pNode->LocalMatrix();
    CVector3 const vAt(rMatrix.at);
    m_vVelocity = CVector3(vAt.x * m_fWalkSpeed, vAt.y * m_fWalkSpeed, vAt.z * m_fWalkSpeed);
    m_vCurrent = CVector3(m_vCurrent.x + m_vVelocity.x * fDelta, m_vCurrent.y + m_vVelocity.y * fDelta,
                          m_vCurrent.z + m_vVelocity.z * fDelta);
    rMatrix.pos = m_vCurrent;
    // May replace both m_vCurrent and the matrix position by the ground point, so it comes after
    // the plain step has been written.
    UpdateGroundContact();
    rMatrix.up = m_vStartUp;
    CVector3 vAtOnPlane(rMatrix.at);
    // Takes out the part of at that lies along the up row so the two stay perpendicular. With up
    // (0, 1, 0) and at (0, 0.6, 0.8), the dot is 0.6, which leaves (0, 0, 0.8) and, normalised,
    // (0, 0, 1).
    float const fAlong = kbloc::Dot(vAtOnPlane, m_vStartUp);
    vAtOnPlane = kbloc::Normalised(CVector3(vAtOnPlane.x - m_vStartUp.x * fAlong, vAtOnPlane.y - m_vStartUp.y * fAlong,
                                            vAtOnPlane.z - m_vStartUp.z * fAlong));
    rMatrix.at = vAtOnPlane;
    FrameUpdateObjects(pNode->m_pFrame);
    // The last point needs a distance set by the level and the others just need to be within one
    // step. The test is strict, so an arrival distance of 0 cannot be met.
    if (m_u32LastAnswer & c_u32WalkLastPoint)
    {
        if (fLength < m_fArrivalDistance)
        {
            m_u8Options |= eArrived;
        }
    }
    else if (m_fWalkSpeed * fDelta > fLength)
    {
        m_vPreviousPoint = m_vNextPoint;
        AskNextPoint();
    }
    return true;
}

// Returns true when the turn is done or there is no actor to turn. The caller then ends the bloc.
bool CKPathFindingCinematicBloc::GoToFinalOrientation(IKTime* a_pTime)
{
    CAnimatedNode* pNode = kbloc::ActorNode(m_pActor);
    if (!pNode)
    {
        return true;
    }
    // Set up once per turn. Doing it on each call would take the current value from the matrix
    // again and restart the smoothing.
    if (!(m_u8Options & eFinalTurnSet))
    {
        m_FinalTurn.m_fSpeed = m_fTurnSpeed;
        m_fStartHeading = m_FinalTurn.m_fCurrent = kbloc::HeadingOf(CVector3(pNode->LocalMatrix().at));
        m_FinalTurn.m_fTarget = m_fFinalHeading;
        m_u8Options |= eFinalTurnSet;
    }
    m_FinalTurn.UpdateCurrentValue(kbloc::Delta(a_pTime));
    // The last step is applied too: the actor ends facing the beacon's heading.
    FaceHeading(m_FinalTurn.m_fCurrent);
    FrameUpdateObjects(pNode->m_pFrame);
    // An exact comparison, which relies on the smoothed value taking on the target itself at the
    // end of the turn.
    return m_FinalTurn.m_fCurrent == m_fFinalHeading;
}

// The contact is stored even if it is not usable, since the shadow is fed from it. Actor and
// matrix move just for a usable one, so over a gap the actor keeps its height.
void CKPathFindingCinematicBloc::UpdateGroundContact()
{
    CAnimatedNode* pNode = kbloc::ActorNode(m_pActor);
    m_Contact = kbloc::GroundContactAt(m_vCurrent);
    if (pNode && kbloc::IsUsableContact(m_Contact))
    {
        m_vCurrent = m_Contact.m_v3Projection;
        pNode->LocalMatrix().pos = m_vCurrent;
    }
}

// Puts the actor on the beacon without a route. If the actor or the beacon is missing, the matrix
// stays as it was and the caller still ends the bloc.
void CKPathFindingCinematicBloc::TeleportCharacter()
{
    CAnimatedNode* pNode = kbloc::ActorNode(m_pActor);
    float fHeading = 0.0f;
    if (!pNode || !Destination(m_vCurrent, fHeading))
    {
        return;
    }
    pNode->LocalMatrix().pos = m_vCurrent;
    // Grounding is a choice here, while the walk settles on the ground in each step.
    if (m_u8Options & eOnGround)
    {
        UpdateGroundContact();
    }
    if (m_u8Options & eTurnToBeacon)
    {
        // Builds all three rows anew. A heading of 0 gives at (0, 0, 1) and right (1, 0, 0), with
        // up straight.
        CVector3 const vAt = kbloc::Normalised(CVector3(std::sin(fHeading), 0.0f, std::cos(fHeading)));
        LwMatrix& rMatrix = pNode->LocalMatrix();
        rMatrix.at = vAt;
        rMatrix.up = c_vWalkUp;
        rMatrix.right = kbloc::Normalised(kbloc::Cross(c_vWalkUp, vAt));
    }
    FrameUpdateObjects(pNode->m_pFrame);
}

void CKPathFindingCinematicBloc::EndElement()
{
    // The slot belongs to this bloc until it is freed, so a bloc that ended without this would
    // keep it taken in the service.
    FreeRoute();
    if (m_u8Options & eTeleportMode)
    {
        // Lets a later run wait its full delay again and not measure from the old start.
        m_fStartTime = -1.0f;
    }
    BasicEndElement();
}

void CKPathFindingCinematicBloc::InterruptElement()
{
    BasicEndElement();
    EndElement();
}

// Stops without the base's end handling, but still gives the slot back.
void CKPathFindingCinematicBloc::Stop()
{
    m_u32Flags &= ~uint32_t(eActive);
    FreeRoute();
}

// ---- Flagged path ---------------------------------------------------------------------

void CKFlaggedPathCinematicBloc::Destroy()
{
    // With a count of 0, SetGait still records a state but no longer enters it, so neither speed
    // nor animation changes.
    m_u8StateCount = 0;
    m_u8State = c_u8NoState;
}

int CKFlaggedPathCinematicBloc::RecursiveRegistration(ESerializationType a_eType)
{
    kbloc::RegisterBloc(this, a_eType);
    BasicRecursiveRegistration(a_eType);
    if (m_pPath)
    {
        m_pPath->RecursiveRegistration(a_eType);
    }
    return 1;
}

int CKFlaggedPathCinematicBloc::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (BasicSaveCinematicElement(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    // Other kinds of serialization hold just the base part, and that counts as success.
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The order and sizes must stay the same as in Load, as nothing in the data marks the fields.
    // The blocks of 12 bytes are three 4-byte entries, one for each gait.
    bool const bOk = WalkWrite(a_pFile, &m_fRunSpeed, 4) && WalkWrite(a_pFile, &m_fWalkSpeed, 4) &&
                     WalkWrite(a_pFile, &m_fStandingWait, 4) && WalkWrite(a_pFile, &m_fLookSmoothing, 4) &&
                     KWriteReference(a_pFile, m_pPath) && WalkWrite(a_pFile, m_au32Animations, 12) &&
                     WalkWrite(a_pFile, &m_u8KeepOnGround, 1) && WalkWrite(a_pFile, m_afTargetSpeeds, 12) &&
                     WalkWrite(a_pFile, m_afSpeedRates, 12) && WalkWrite(a_pFile, &m_fRoll, 4);
    return bOk ? 1 : 0;
}

int CKFlaggedPathCinematicBloc::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    int iResult = BasicLoadCinematicElement(a_pFile, a_eType);
    if (iResult == 1 && a_eType == eSerializationLevel)
    {
        bool const bOk = WalkRead(a_pFile, &m_fRunSpeed, 4) && WalkRead(a_pFile, &m_fWalkSpeed, 4) &&
                         WalkRead(a_pFile, &m_fStandingWait, 4) && WalkRead(a_pFile, &m_fLookSmoothing, 4) &&
                         KReadTypedReference(a_pFile, m_pPath, CKFlaggedPath::c_uIdent) &&
                         WalkRead(a_pFile, m_au32Animations, 12) && WalkRead(a_pFile, &m_u8KeepOnGround, 1) &&
                         WalkRead(a_pFile, m_afTargetSpeeds, 12) && WalkRead(a_pFile, m_afSpeedRates, 12) &&
                         WalkRead(a_pFile, &m_fRoll, 4);
        iResult = bOk ? 1 : 0;
    }
    // Also runs after a failed read. It sets the state count, without which no gait could be
    // entered.
    InitializeData();
    return iResult;
}

void CKFlaggedPathCinematicBloc::InitializeData()
{
    m_Contact = CGroundContactDatasInOut();
    m_u8StateCount = 3;
    m_fDistance = 0.0f;
    m_fStandingStart = -1.0f;
    m_pFrameTime = nullptr;
}

// 0 without a path, which the end test in UpdateElement takes as a way already walked.
float CKFlaggedPathCinematicBloc::PathLength() const
{
    return m_pPath && m_pPath->m_pPath ? m_pPath->m_pPath->GetTotalLenght() : 0.0f;
}

// Gives the gait that should follow. Standing alone runs out by itself: begun at 20 with a wait of
// 3, it lasts up to and including 23 and then becomes walking. Walking and running stay until a
// message changes them.
uint8_t CKFlaggedPathCinematicBloc::Evaluate(uint8_t a_u8State) const
{
    switch (a_u8State)
    {
    case eStanding:
        // A wait that is no number counts as run out.
        return !(kbloc::GameTime(m_pFrameTime) <= m_fStandingStart + m_fStandingWait) ? eWalking : eStanding;
    case eWalking:
        return eWalking;
    default:
        return eRunning;
    }
}

void CKFlaggedPathCinematicBloc::Enter(uint8_t a_u8State)
{
    CAnimatedNode* pNode = kbloc::ActorNode(m_pActor);
    float const afSpeeds[3] = {0.0f, m_fWalkSpeed, m_fRunSpeed};
    // Both tables hold three entries, so a state above running must leave before it is used as an
    // index.
    if (a_u8State > eRunning)
    {
        return;
    }
    kbloc::SetAnimation(pNode, kbloc::ActorAnimation(m_pActor, m_au32Animations[a_u8State]), m_fBlendDuration);
    // Current, target and rate take the same value, so the new speed applies at once with no ramp.
    // This also overrides what earlier speed messages had set.
    m_Speed.m_fTarget = m_Speed.m_fSpeed = m_Speed.m_fCurrent = afSpeeds[a_u8State];
}

void CKFlaggedPathCinematicBloc::SetGait(uint8_t a_u8State)
{
    // Exits do nothing; only the entry acts.
    m_u8State = a_u8State;
    if (a_u8State != c_u8NoState && m_u8StateCount)
    {
        Enter(a_u8State);
    }
}

void CKFlaggedPathCinematicBloc::StartElement()
{
    BasicStartElement();
    m_Contact = CGroundContactDatasInOut();
    CAnimatedNode* pNode = kbloc::ActorNode(m_pActor);
    if (!m_pPath || !m_pPath->m_pPath || !pNode)
    {
        EndElement();
        return;
    }
    m_fDistance = 0.0f;
    // Begins at walking speed at distance 0. The position found below is written to the matrix by
    // the first update, not here.
    m_Speed.m_fTarget = m_Speed.m_fSpeed = m_Speed.m_fCurrent = m_fWalkSpeed;
    CVector3 vDirection;
    m_pPath->ComputeResetPos(&m_vPosition, 0.0f, &vDirection);
    // Smoothing starts from the actor's present facing, so it turns gradually into the path's
    // direction.
    m_vLookCurrent = CVector3(pNode->LocalMatrix().at);
    SetGait(eWalking);
}

// The base sees every message first and its result stands for those not handled here. For the
// three handled here, 0 means accepted and 1 refused.
unsigned CKFlaggedPathCinematicBloc::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    unsigned const uBase = IKCinematicBloc::MessageProc(a_usMessage, a_pData);
    if (a_usMessage != c_usGait && a_usMessage != c_usSpeedTarget && a_usMessage != c_usSpeedRate)
    {
        return uBase;
    }
    if (!a_pData)
    {
        return 1;
    }
    uint32_t u32K = 0;
    // The payload must hold at least 4 bytes. Copying it makes no demand on its alignment.
    std::memcpy(&u32K, a_pData, 4);
    if (a_usMessage == c_usGait)
    {
        uint8_t const u8State = uint8_t(u32K);
        // Only the three gaits and none: another state would index past the table.
        if (u8State > eRunning && u8State != c_u8NoState)
        {
            return 1;
        }
        SetGait(u8State);
        return 0;
    }
    // The value picks an entry in a table of three, so anything above 2 is refused.
    if (u32K > eRunning)
    {
        return 1;
    }
    // Changes just the target or just the rate, so the speed moves on from its current value over
    // the next frames. Entering a gait resets both.
    if (a_usMessage == c_usSpeedTarget)
    {
        m_Speed.m_fTarget = m_afTargetSpeeds[u32K];
    }
    else
    {
        m_Speed.m_fSpeed = m_afSpeedRates[u32K];
    }
    return 0;
}

void CKFlaggedPathCinematicBloc::UpdateElement(IKTime* a_pTime)
{
    if (!BasicUpdateElement())
    {
        return;
    }
    // Stored before anything else because UpdatePosition, Evaluate and UpdateAnimation read the
    // time from here and not from a parameter.
    m_pFrameTime = a_pTime;
    if (!m_pPath || !m_pPath->m_pPath || !kbloc::ActorNode(m_pActor))
    {
        EndElement();
        return;
    }
    // Tested before the move, so the step that passes the end is still shown. With length 10 and
    // distance 9.95, a step of 0.1 gives 10.05 and the next update ends. The negated form also
    // ends on a distance that is no number.
    if (!(m_fDistance < PathLength()))
    {
        EndElement();
        return;
    }
    UpdatePosition();
    // The first stand's start is taken before its first evaluation: taken
    // after it, the evaluation would compare with no start and end the stand
    // at once.
    if (m_u8State == eStanding && m_fStandingStart == -1.0f)
    {
        m_fStandingStart = kbloc::GameTime(a_pTime);
    }
    UpdateAnimation();
}

void CKFlaggedPathCinematicBloc::UpdatePosition()
{
    CAnimatedNode* pNode = kbloc::ActorNode(m_pActor);
    float const fDelta = kbloc::Delta(m_pFrameTime);
    m_Speed.UpdateCurrentValue(fDelta);
    // While standing, the direction stays equal to the current facing, so the difference below is
    // zero and the actor does not turn.
    CVector3 vDirection(m_vLookCurrent);
    if (m_u8State != eStanding)
    {
        m_fDistance += m_Speed.m_fCurrent * fDelta;
        m_pPath->ComputeNewPos(&m_vPosition, m_fDistance, &vDirection);
    }
    bool bUsable = false;
    if (m_u8KeepOnGround)
    {
        // The ground is looked up from the path position and replaces it if usable. Otherwise the
        // actor stays at the path's height.
        m_Contact = kbloc::GroundContactAt(m_vPosition);
        bUsable = kbloc::IsUsableContact(m_Contact);
        if (bUsable)
        {
            m_vPosition = m_Contact.m_v3Projection;
        }
    }
    if (m_u8KeepOnGround && bUsable)
    {
        kbloc::FeedShadow(m_pActor, m_vPosition, m_Contact.m_v3Normal, m_Contact.m_fDistance);
    }
    else if (m_u32Flags & c_u32ShadowOnGround)
    {
        CGroundContactDatasInOut const below = kbloc::GroundContactAt(m_vPosition);
        if (kbloc::IsUsableContact(below))
        {
            kbloc::FeedShadow(m_pActor, below.m_v3Projection, below.m_v3Normal, below.m_fDistance);
        }
        else
        {
            kbloc::FeedShadowFromContact(m_pActor, m_vPosition, nullptr);
        }
    }
    else
    {
        kbloc::FeedShadowFromContact(m_pActor, m_vPosition, nullptr);
    }
    LwMatrix& rMatrix = pNode->LocalMatrix();
    rMatrix.pos = m_vPosition;

    // The facing smoothed towards the path's direction.
    m_fLookRate = m_fLookSmoothing;
    m_vLookTarget = vDirection;
    CVector3 const vDiff(m_vLookTarget.x - m_vLookCurrent.x, m_vLookTarget.y - m_vLookCurrent.y,
                         m_vLookTarget.z - m_vLookCurrent.z);
    float const fSquared = kbloc::Dot(vDiff, vDiff);
    // With no difference there is nothing to turn, and the division by the length below would be
    // by zero.
    if (fSquared != 0.0f)
    {
        float const fStep = m_fLookRate * fDelta;
        // Compares squares and so needs the root just for a partial step. With a step of 0.2, a
        // difference of length 1 (0.04 against 1) moves a fifth of the way, while one of length
        // 0.1 (0.04 against 0.01) goes straight to the target.
        if (!(fStep * fStep <= fSquared))
        {
            m_vLookCurrent = m_vLookTarget;
        }
        else
        {
            float const fScale = fStep / std::sqrt(fSquared);
            m_vLookCurrent = CVector3(m_vLookCurrent.x + vDiff.x * fScale, m_vLookCurrent.y + vDiff.y * fScale,
                                      m_vLookCurrent.z + vDiff.z * fScale);
        }
    }
    // Stepping straight between two directions shortens the vector, so a unit copy is used for the
    // matrix while m_vLookCurrent keeps its raw value for the next frame.
    vDirection = kbloc::Normalised(m_vLookCurrent);

    // Without full orientation the actor keeps its own up row and just turns within the plane
    // across it, so a steep path does not tilt it.
    if (!(m_u32Flags & c_u32FullOrientation))
    {
        CVector3 const vUp(rMatrix.up);
        float const fAlong = kbloc::Dot(vDirection, vUp);
        CVector3 const vAt = kbloc::Normalised(
            CVector3(vDirection.x - vUp.x * fAlong, vDirection.y - vUp.y * fAlong, vDirection.z - vUp.z * fAlong));
        rMatrix.at = vAt;
        rMatrix.right = kbloc::Cross(vUp, vAt);
    }
    else
    {
        // Here the actor pitches with the path. This vector points opposite to right: for
        // direction (0, 0, 1) it is (-1, 0, 0), which gives up (0, 1, 0) and, negated, right (1,
        // 0, 0).
        CVector3 const vR = kbloc::Cross(vDirection, c_vWalkUp);
        rMatrix.up = kbloc::Normalised(kbloc::Cross(vR, vDirection));
        rMatrix.right = kbloc::Normalised(CVector3(-vR.x, -vR.y, -vR.z));
        rMatrix.at = vDirection;
        if ((m_u32Flags & c_u32Roll) && m_fRoll != 0.0f)
        {
            CMatrix34 rolled(rMatrix);
            rolled.flags = 0;  // rows just written: no type the rotation may take for granted
            rolled.RotateAroundAt(m_fRoll * kbloc::c_fDegreesPerRadian);
            // Just the three direction rows are taken back, so the position stays as written
            // above.
            rMatrix.right = rolled.right;
            rMatrix.up = rolled.up;
            rMatrix.at = rolled.at;
        }
    }
    FrameUpdateObjects(pNode->m_pFrame);
}

void CKFlaggedPathCinematicBloc::UpdateAnimation()
{
    if (m_u8State != c_u8NoState && m_u8State <= eRunning)
    {
        uint8_t const u8Wanted = Evaluate(m_u8State);
        // Set just on a change, since entering the same gait again each frame would set its
        // animation and speed anew.
        if (u8Wanted != m_u8State)
        {
            SetGait(u8Wanted);
        }
    }
    if (CAnimatedNode* pNode = kbloc::ActorNode(m_pActor))
    {
        pNode->m_fTime += kbloc::Delta(m_pFrameTime);
    }
}

void CKFlaggedPathCinematicBloc::EndElement()
{
    BasicEndElement();
}

void CKFlaggedPathCinematicBloc::InterruptElement()
{
    BasicEndElement();
    EndElement();
}

// Clears the active flag and nothing more. Unlike the path-finding bloc, this one holds no slot to
// give back.
void CKFlaggedPathCinematicBloc::Stop()
{
    m_u32Flags &= ~uint32_t(eActive);
}
