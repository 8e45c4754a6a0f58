// qC2dElementDesc: a node of a stored 2D layout (where its element sits in its
// parent, its size, pivot, rotation, name, visibility) and qC2dElemCoord, the
// coordinate value descriptions and styles share. A description owns its
// children; stored values are read by position, guarded by the minor.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qString.h"
#include "Common/Math/qRect.h"
#include "Common/Math/qVec2.h"
#include "Common/Serialization/qSerializable.h"

// Layout rounding: t + 1 when v - t > 0.5, t being v truncated toward zero.
int qUiRound(float a_fValue);

class qC2dElementDesc;
class qC2dElementStyleMgr;
class qC2dElementAnimMgr;
class qCUIWindow;
class qIGoPtrOwner;
class qCImRenderer;
class qCDebugDrawInfo;
class qCImDrawOpt;
class qCColor;
struct qSTime;

// A behaviour given to a built element: it finds named children of the
// description, keeps their windows and wires their callbacks. Exists at run
// time only; the description (or an instance's root window) owns it.
class qI2dElementClass : public qISerializable
{
    qDECLARE_CLASS(qI2dElementClass, qISerializable, 127903693)

public:
    ~qI2dElementClass() override = 0;                       // abstract: only its kinds are made
    unsigned int GetClassId() const override { return c_uClassId; }
    virtual bool Attach(qC2dElementDesc& a_roDesc) = 0;     // false: the object is destroyed
    virtual void OnWindowReplaced() {}                      // after each relayout of its element
};

// What the element event callback receives: the element and where its
// window was pressed, as fractions of the window's size (0..1 across it).
class qC2dElementEvent
{
public:
    explicit qC2dElementEvent(qC2dElementDesc& a_roDesc, qCVec2 const& a_rvPosition = qCVec2(0.0f, 0.0f))
        : m_pDesc(&a_roDesc), m_vPosition(a_rvPosition)
    {
    }
    qCTString<char> const& GetId() const;                   // the description's name

    qC2dElementDesc* m_pDesc;
    qCVec2 m_vPosition;
};

class qC2dElemCoord
{
public:
    qDECLARE_CLASS(qC2dElemCoord, qCNullClass, 12343333)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);   // bool, bool, float, float

    void SetPosX(float a_f) { m_fPosX = a_f; }
    void SetPosY(float a_f) { m_fPosY = a_f; }
    // Multiples of the root height when absolute, else fractions of the parent.
    qCInt2 ComputeLocalCoord(qCIntRect const& a_roRoot, qCIntRect const& a_roParent) const;

    bool m_bFlag = false;                                   // stored only
    bool m_bAbsolute = false;
    float m_fPosX = 0.0f, m_fPosY = 0.0f;
};

class qC2dElementDesc : public qISerializable
{
    qDECLARE_CLASS(qC2dElementDesc, qISerializable, 126437069)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    static bool ms_bDefaultAbsPos, ms_bDefaultAbsSize;      // read by the constructor only

    qC2dElementDesc();
    ~qC2dElementDesc() override;                            // deletes the children
    qC2dElementDesc(qC2dElementDesc const&) = delete;
    qC2dElementDesc& operator=(qC2dElementDesc const&) = delete;

    unsigned int GetClassId() const override { return c_uClassId; }
    // Fails on the first value that fails; a child must be a description that
    // no other description holds, so loaded trees are never shared or cyclic.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnPostLoad(qISerializerPostLoad& a_roPostLoad) override;   // links the children's parent
    bool GetHasPostLoad() const override { return true; }
    void BuildShortName(qCTString<char>& a_rsOut) const override;
    virtual float GetDefaultAspectRatio() const { return 1.0f; }
    // The element's own preview in the editor view (world units: 0.02 a
    // pixel, y up); the base draws nothing.
    virtual void DebugDrawSelf(qCIntRect const&, qCIntRect const&, qCImRenderer const&, qCDebugDrawInfo const&) const {}
    virtual int AutoComputeWidth(qCIntRect const& a_roRect, int a_iHeight) const;
    virtual int AutoComputeHeight(qCIntRect const& a_roRect, int a_iWidth) const;

    static qC2dElementStyleMgr* GetStyleManager();
    static qC2dElementStyleMgr& GrabStyleManager();
    static qC2dElementAnimMgr* GetAnimManager();
    static qC2dElementAnimMgr& GrabAnimManager();

    // The first callback set on an element wins; a name other than this
    // one's passes the call to the children, and a recursive call fills every
    // descendant still without one.
    void SetCall(qCTCall1<qC2dElementEvent&, void> const& a_roCall, qCTStr<char> const& a_rsName, bool a_bRecursive);
    qC2dElementDesc* GetRootParent();
    qC2dElementDesc* FindChild(qCTStr<char> const& a_rsName) const;
    qC2dElementDesc* FindChildRec(qCTStr<char> const& a_rsName) const;   // direct children first
    // The rectangle relative to the parent window's origin. Factors that are
    // not finite count as 0; both 0 keep the size out holds on entry.
    void ComputeLocalRect(qCIntRect const& a_roRoot, qCIntRect const& a_roParent, qCIntRect& a_roOut) const;

    // The element's outline for the editor view, in world units (0.02 a
    // pixel, y up), turned by the rotation about its centre. The unsigned
    // value is not used.
    void DebugDrawSelfLine(qCIntRect const& a_roRoot, qCIntRect const& a_roParent, unsigned int, qCColor const& a_roColor,
                           float a_fWidth, qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const;
    // The element's rectangle for the editor previews: its top-left and bottom-right corners
    // in world units, and the options' transform set to the turn about its centre.
    void ComputeDebugDrawRect(qCIntRect const& a_roRoot, qCIntRect const& a_roParent, qCVec2& a_rvA, qCVec2& a_rvB,
                              qCImDrawOpt& a_roOptions) const;

    // Building (q2dElementDesc_build.cpp). Build makes no rectangle: callers
    // follow it with UpdateWindowsRectRec.
    virtual qCUIWindow* Create2dElement(qCUIWindow& a_roParent);   // added last under the parent
    void Build(qCUIWindow& a_roParent);
    // A free window tree; the description stays unbuilt, and the element-class
    // objects of the build go to the returned window, which destroys them.
    qCUIWindow* BuildInstance(qCUIWindow& a_roParent, qCIntRect const& a_roRoot);
    void DetachWindowsRec();                                // forgets the windows, touches none
    void Destroy(bool a_bDelayed);                          // children first; delayed: the manager's queue
    virtual void UpdateWindowsRect(qCIntRect const& a_roRoot);
    void UpdateWindowsRectRec(qCIntRect const& a_roRoot);
    // A copy through the stored form, inserted just before the child; null
    // when the child is not this one's or the copy fails.
    qC2dElementDesc* DuplicateChild(qC2dElementDesc& a_roChild);
    virtual void OnGameRegister();
    virtual void OnGameUnregister();

    // Editing the tree (q2dElementDesc_edit.cpp).
    // A registered child of that description kind, appended; null for a
    // class that is not a constructible description.
    qC2dElementDesc* NewChild(qIMetaClass const& a_roClass);
    // Unregistered and deleted, its built windows destroyed with it (its
    // element class, which they call, goes); nothing for a non-child.
    void DeleteChild(qC2dElementDesc& a_roChild);
    bool CanReparentChild(qC2dElementDesc const& a_roChild) const;   // not this one nor an ancestor
    void ReparentChild(qC2dElementDesc& a_roChild);                  // nothing when it cannot
    // Same parent and not this one; before: this one comes first.
    bool CanDragMove(qC2dElementDesc const& a_roOther, bool& a_rbBefore) const;
    void DragMove(qC2dElementDesc& a_roOther);
    void DragMoveChild(qC2dElementDesc& a_roMoved, qC2dElementDesc const& a_roTarget);   // nothing for non-children
    void SetGameOwner(qIGoPtrOwner* a_pOwner);                       // the whole subtree
    void Update(qSTime const& a_roTime);                             // relayout from desktop 0
    virtual void Ui_OnModified();                                    // relayout from desktop 0, when built
    // Store the value, then relayout from desktop 0 when built.
    void SetRotation(float a_f);
    void SetPosX(float a_f);
    void SetPosY(float a_f);
    void SetSizeX(float a_f);
    void SetSizeY(float a_f);
    void SetPivotX(float a_f);
    void SetPivotY(float a_f);

    qCTVector<qC2dElementDesc*> m_vpChildren;
    // Run time, beside the children and the layout values a relayout reads.
    qCUIWindow* m_pWindow = nullptr;                        // null when not built
    qI2dElementClass* m_pElementClass = nullptr;            // owned
    float m_fRotation = 0.0f;                               // radians
    qC2dElemCoord m_oPos;
    bool m_bSizeFlag = false;                               // stored only (and the 1.6-1.7 conversion)
    bool m_bSizeAbsolute = false;
    bool m_bWidthFromHeight = false;
    float m_fSizeX = 0.5f, m_fSizeY = 0.5f;
    qC2dElemCoord m_oPivot;
    qCTString<char> m_sName;
    bool m_bVisible = true;
    bool m_bClipChildren = false;
    float m_fShowHideTime = 0.0f;                           // seconds
    qCTString<char> m_sDeferredRenderWindow;
    qCTString<char> m_sShowHideAnim;
    unsigned int m_uElementClassId = 0;
    qC2dElementDesc* m_pParent = nullptr;                   // run time
    qCTCall1<qC2dElementEvent&, void> m_oCall;              // run time
    bool m_bRegistered = false;                             // run time
    qIGoPtrOwner* m_pGameOwner = nullptr;                   // run time, not owned

private:
    bool _IsSelfOrAncestor(qC2dElementDesc const& a_roOther) const;
    void _DestroyElementClass();
    void _GiveElementClassesRec(qCUIWindow& a_roOwner);
    void _ReleaseCallsRec(void const* a_pObject);           // empties the calls bound to that object
    void _RelayoutFromDesktop();
    void _RelayoutWhenBuilt();
};
