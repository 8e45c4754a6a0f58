// The editor adapters of qCLine3d: pick, draw and move the whole line; pick,
// draw, move, delete and duplicate one point or one segment (the subject's
// index). Each checks that the subject holds a qCLine3d and does nothing
// (an empty box, no drawing) when it does not or the index is out of range.
#pragma once

#include "Common/Math/qEditorAccess3d.h"
#include "Common/Math/qLine3d.h"

template <class Api>
class qCTLine3dAdapter : public qITMetaAdapterImpl<Api, Api>
{
public:
    void* GetApiPtr() const override { return static_cast<Api*>(const_cast<qCTLine3dAdapter*>(this)); }

protected:
    static qCLine3d* GetLine(qCSubject const& a_roSubject);   // null unless the subject holds a line
    // The line when it has point i (a_uNeeded = 1) or segment i (a_uNeeded = 2), else null.
    static qCLine3d* GetLineWith(qCSubject const& a_roSubject, unsigned int a_uNeeded);
};

class qCLine3dPick3dAdapter : public qCTLine3dAdapter<qIPick3dAccess>
{
public:
    bool GetBoundingBox(qCSubject const& a_roSubject, qCOBox3& a_roBox) const override;
};

class qCLine3dDraw3dAdapter : public qCTLine3dAdapter<qIDraw3dAccess>
{
public:
    void Draw(qCSubject const& a_roSubject, qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
};

class qCLine3dMove3dAdapter : public qCTLine3dAdapter<qIMove3dAccess>
{
public:
    void Move(qCSubject const& a_roSubject, qCVec3 const& a_vOffset) const override;
};

class qCLine3dPtPick3dAdapter : public qCTLine3dAdapter<qIPick3dAccess>
{
public:
    bool GetBoundingBox(qCSubject const& a_roSubject, qCOBox3& a_roBox) const override;   // point ± 0.2
};

class qCLine3dPtDraw3dAdapter : public qCTLine3dAdapter<qIDraw3dAccess>
{
public:
    void Draw(qCSubject const& a_roSubject, qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
};

class qCLine3dPtMove3dAdapter : public qCTLine3dAdapter<qIMove3dAccess>
{
public:
    void Move(qCSubject const& a_roSubject, qCVec3 const& a_vOffset) const override;
};

class qCLine3dPtDeleteAdapter : public qCTLine3dAdapter<qIDeleteAccess>
{
public:
    void Delete(qCSubject const& a_roSubject) const override;
};

class qCLine3dPtDuplicateAdapter : public qCTLine3dAdapter<qIDuplicateAccess>
{
public:
    qCSubject Duplicate(qCSubject const& a_roSubject) const override;   // designates the copy at i
};

class qCLine3dSegmentPick3dAdapter : public qCTLine3dAdapter<qIPick3dAccess>
{
public:
    bool GetBoundingBox(qCSubject const& a_roSubject, qCOBox3& a_roBox) const override;   // both ends, + 0.1
};

// Drawn only under the draw info's first or second emphasis.
class qCLine3dSegmentDraw3dAdapter : public qCTLine3dAdapter<qIDraw3dAccess>
{
public:
    void Draw(qCSubject const& a_roSubject, qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
};

class qCLine3dSegmentMove3dAdapter : public qCTLine3dAdapter<qIMove3dAccess>
{
public:
    void Move(qCSubject const& a_roSubject, qCVec3 const& a_vOffset) const override;
};

class qCLine3dSegmentDeleteAdapter : public qCTLine3dAdapter<qIDeleteAccess>
{
public:
    void Delete(qCSubject const& a_roSubject) const override;   // both ends of the segment
};

// Inserts copies of both ends after the segment and designates segment i + 1,
// the copy between two zero-length joints.
class qCLine3dSegmentDuplicateAdapter : public qCTLine3dAdapter<qIDuplicateAccess>
{
public:
    qCSubject Duplicate(qCSubject const& a_roSubject) const override;
};
